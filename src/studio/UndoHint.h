#pragma once
// Status messages of undoable edits end with the shortcut that undoes them.
#include <string>

namespace kelmo {

inline constexpr const char* kUndoHint = " · Ctrl+Z to undo";

inline std::string withUndoHint(const std::string& message) { return message + kUndoHint; }

}  // namespace kelmo

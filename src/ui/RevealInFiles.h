#pragma once
// Show in Files: the one way the program shows files in the file manager.
#include "platform/core/Url.h"

#include <cstddef>
#include <vector>

class QDBusConnection;

namespace kelmo {

// The most files one reveal selects; the rest are left out.
inline constexpr std::size_t kRevealLimit = 100;

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show
// the files selected, at most the first kRevealLimit of them; when no file manager
// answers, opens the folder that holds the first. The files go as arguments of the
// call, never through a shell. Returns at once; nothing for an empty list.
void revealInFiles(const std::vector<Url>& files);
void revealInFiles(const Url& file);
// The same over a bus of the caller's (the session bus above).
void revealInFiles(const std::vector<Url>& files, const QDBusConnection& bus);

}  // namespace kelmo

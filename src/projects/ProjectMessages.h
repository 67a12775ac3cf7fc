/*
 * Holds fixed sentences as compile-time views of string literals, so a view stays valid for the
 * whole run and can be passed around without copying.
 */
#pragma once
// The sentences with which project files are refused, as the user reads them.
#include <string_view>

namespace kelmo::messages {

inline constexpr std::string_view kProjectMoved =
    "The project moved or is unavailable. Save a copy to keep your edits.";
inline constexpr std::string_view kChooseLocalProject = "Choose a local Kelmo project.";
inline constexpr std::string_view kChooseNewProjectFile = "Choose a new Kelmo project file.";
inline constexpr std::string_view kTooLargeToSave = "This shoot is too large to save.";
inline constexpr std::string_view kChangedOutside =
    "The project changed outside Kelmo. Save a copy to keep both versions.";
// The accepted extensions are spelled out in the text, so it has to change along with them.
inline constexpr std::string_view kChooseValidProject = "Choose a valid .kelmo or .kelmo.json project.";

// From here on the sentences concern what a project contains rather than where its file is. This
// one gives no figures, so a changed limit leaves it true.
inline constexpr std::string_view kTooMuch =
    "This project has too many shots, edits, audio tracks, masks or linked LUTs.";
inline constexpr std::string_view kInvalidFileLink = "A saved file link is invalid. Choose another shoot.";
inline constexpr std::string_view kInvalidShot = "Invalid or duplicate shot in saved shoot.";
inline constexpr std::string_view kInvalidTimeline =
    "This timeline contains an invalid edit or references a missing clip.";
inline constexpr std::string_view kInvalidCanvas = "This project has an invalid canvas or video layer.";
inline constexpr std::string_view kInvalidMix = "This project has an invalid timeline mix.";
inline constexpr std::string_view kReservedLUTName = "A saved LUT uses an invalid or reserved name.";
// Covers two causes, so the text alone doesn't tell a bad grade from an absent LUT.
inline constexpr std::string_view kInvalidGrade = "This shoot contains an invalid grade or a missing LUT.";
inline constexpr std::string_view kInvalidCrop = "Invalid crop in saved shoot.";

}  // namespace kelmo::messages

#pragma once
// Loading the welcome painting away from the main thread: LastLight.webp from the
// resource folder, decoded by the program's still reader into an image. A missing or
// unreadable file gives none, without a message; the screen then shows its navy.
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace kelmo {

// The decoded painting at `path`, or none. Runs on any thread.
std::optional<QImage> loadWelcomeArt(const std::string& path);

// Starts the load on the shared thread pool and hands the result to `done` on the
// main thread, unless the receiver is gone by then.
void loadWelcomeArtAsync(const std::string& path, QObject* receiver,
                         std::function<void(std::optional<QImage>)> done);

}  // namespace kelmo

/*
 * Decodes a picture file into an 8-bit RGBA image, on a pool thread if asked. The worker calls the
 * blocking loader, then queues the result to the application object's thread, where the receiver
 * is checked before the callback runs. Failures travel as an empty optional, so no exception
 * leaves the worker's task.
 */
#include "app/WelcomeArt.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "platform/core/Problem.h"
#include "platform/core/Url.h"
#include "platform/stills/StillFile.h"

namespace kelmo {

std::optional<QImage> loadWelcomeArt(const std::string& path) {
    try {
        const StillPixels pixels = decodeStill(Url::fromFilePath(path));
        if (pixels.empty()) return std::nullopt;
        QImage image(pixels.width, pixels.height, QImage::Format_RGBA8888);
        if (image.isNull()) return std::nullopt;
        const std::size_t count = std::size_t(pixels.width) * 4;
        // The source rows are packed with no padding, while QImage may pad its rows, so each row's
        // start is worked out separately for the two.
        for (int y = 0; y < pixels.height; ++y) {
            uchar* row = image.scanLine(y);
            const std::size_t start = std::size_t(y) * count;
            switch (pixels.layout()) {
                case PixelLayout::rgba8: {
                    const auto& samples = pixels.as<std::uint8_t>();
                    std::copy_n(samples.data() + start, count, row);
                    break;
                }
                case PixelLayout::rgba16: {
                    const auto& samples = pixels.as<std::uint16_t>();
                    // Dividing by 257 maps 65535 to exactly 255, and adding 128 first rounds to
                    // nearest: 128 gives 0, 129 gives 1.
                    for (std::size_t i = 0; i < count; ++i) row[i] = uchar((samples[start + i] + 128) / 257);
                    break;
                }
                case PixelLayout::rgbaFloat: {
                    const auto& samples = pixels.as<float>();
                    // Values outside 0 to 1 must be clamped before the narrowing, or they would
                    // wrap in a byte; 0.5 becomes 128.
                    for (std::size_t i = 0; i < count; ++i)
                        row[i] = uchar(std::lround(std::clamp(samples[start + i], 0.0f, 1.0f) * 255));
                    break;
                }
            }
        }
        return image;
    } catch (const Problem&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void loadWelcomeArtAsync(const std::string& path, QObject* receiver, std::function<void(std::optional<QImage>)> done) {
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([path, guard, done = std::move(done)]() mutable {
        std::optional<QImage> art = loadWelcomeArt(path);
        // Back through the application object, which outlives the screens: whether the
        // receiver still exists is asked on its own thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [guard, done = std::move(done), art = std::move(art)]() mutable {
                if (guard) done(std::move(art));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kelmo

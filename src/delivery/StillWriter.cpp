#include "delivery/StillWriter.h"

#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/WorkerEnd.h"
#include "platform/files/FileDescriptor.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillEncoder.h"
#include "platform/stills/StillFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace kelmo::Engine {

namespace {

const std::vector<std::uint8_t>& sRGBProfile() {
    static const std::vector<std::uint8_t> profile = standardProfile(StandardProfile::sRGB);
    return profile;
}

// One strip rendered on the pool while the caller encodes the previous one. Whoever
// comes first runs it: a pool worker, or the caller itself when no worker has taken
// it by the time the caller needs it, so a busy pool never makes the caller wait.
class StripRender {
public:
    StripRender(const pixel::Image& image, pixel::Rect bounds, pixel::Bitmap& into)
        : image_(image), bounds_(bounds), into_(into) {}

    void start(const std::shared_ptr<StripRender>& self) {
        ThreadPool::shared().submit([self] { self->runOnce(); });
    }

    // The strip, rendered; rethrows what the render threw.
    void finish() {
        runOnce();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return end_.ended(); });
        end_.rethrow();
    }

private:
    void runOnce() {
        if (claimed_.exchange(true)) return;
        end_.run(mutex_, done_, [this] {
            rasterContext().render(image_, bounds_, into_.data(), into_.rowBytes(), into_.format(),
                                   pixel::ColorSpace::sRGB());
        });
    }

    pixel::Image image_;
    pixel::Rect bounds_;
    pixel::Bitmap& into_;
    std::atomic<bool> claimed_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    WorkerEnd end_;
};

// The rows [top, top + rows) counted from the top of a picture `height` high, in
// picture space (y grows upwards).
pixel::Rect stripBounds(int width, int height, int top, int rows) {
    return {0, double(height - top - rows), double(width), double(rows)};
}

// Tells the source, as the strips go down the picture, which of its rows the strips
// still to come read no more, so that only a window of a streamed source is held;
// and, however the writing ends, that none is read any more.
class SourceRelease {
public:
    SourceRelease(const pixel::Image& image, const ExportSource& source) : image_(image), source_(source) {}
    ~SourceRelease() { source_.release(sourceHeight(), kStillStripRows); }
    SourceRelease(const SourceRelease&) = delete;
    SourceRelease& operator=(const SourceRelease&) = delete;

    // Every strip from `bounds` down is still to be drawn; nothing above it is.
    void before(const pixel::Rect& bounds) const {
        const std::optional<pixel::Rect> read = image_.regionRead(source_.source.image, bounds);
        // A recipe that reads the source where the plan cannot see keeps every row.
        if (!read) return;
        // The rows from the source's top down to the top edge of what is still read
        // (picture space grows upwards).
        const pixel::Rect extent = source_.source.image.extent();
        const int done = read->isEmpty() ? sourceHeight()
                                         : int(std::floor(extent.y + extent.height - (read->y + read->height)));
        // The decode may run two strips ahead of the strip in flight.
        source_.release(done, 3 * kStillStripRows);
    }

private:
    int sourceHeight() const {
        const pixel::Rect extent = source_.source.image.extent();
        return extent.isInfinite() ? 0 : int(extent.height);
    }
    const pixel::Image& image_;
    const ExportSource& source_;
};

// `source.finished` says, after the last strip, whether the source's pixels were whole.
void encodeInStrips(const pixel::Image& image, int width, int height, StillFileType type, const StillEncoding& encoding,
                    int fd, Heartbeat& heartbeat, const CancellationToken& cancel, const ExportSource& source) {
    const SourceRelease release(image, source);
    const pixel::PixelFormat format = type == StillFileType::tiff ? pixel::PixelFormat::RGBA16 : pixel::PixelFormat::RGBA8;
    const std::unique_ptr<StillEncoder> encoder = makeStillEncoder(type);
    const std::unique_ptr<StillSink> sink = encoder->start(fd, {width, height, format}, encoding);
    if (!sink) throw Problem(kCouldNotSaveImageMessage);

    const int stripRows = std::min(kStillStripRows, height);
    pixel::Bitmap strips[2] = {pixel::Bitmap(width, stripRows, format), pixel::Bitmap(width, stripRows, format)};
    const auto render = [&](int top, pixel::Bitmap& into) {
        auto job = std::make_shared<StripRender>(image, stripBounds(width, height, top, std::min(stripRows, height - top)),
                                                 into);
        job->start(job);
        return job;
    };
    std::shared_ptr<StripRender> next = render(0, strips[0]);
    for (int top = 0, index = 0; top < height; top += stripRows, index ^= 1) {
        const std::shared_ptr<StripRender> current = std::move(next);
        current->finish();
        throwIfCancelled(cancel);
        const int rows = std::min(stripRows, height - top);
        release.before(stripBounds(width, height, top + rows, height - top - rows));
        if (top + rows < height) next = render(top + rows, strips[index ^ 1]);
        if (!sink->write(strips[index].data(), strips[index].rowBytes(), rows)) {
            if (next) next->finish();
            throw Problem(kCouldNotSaveImageMessage);
        }
        heartbeat.keepAlive();
    }
    throwIfCancelled(cancel);
    source.finished();
    if (!sink->finish() || ::fsync(fd) != 0) throw Problem(kCouldNotSaveImageMessage);
}

}  // namespace

StillFileType stillFileType(std::string_view extension) {
    return extension.starts_with("tif") ? StillFileType::tiff : StillFileType::jpeg;
}

void verifyWrittenStill(const std::string& path, int width, int height, StillFileType type) {
    StillInfo info;
    try {
        info = readStillInfo(Url::fromFilePath(path));
    } catch (const Problem&) {
        throw Problem(kFailedCheckMessage);
    }
    const int depth = type == StillFileType::tiff ? 16 : 8;
    if (info.format != type || info.width != width || info.height != height || info.bitsPerSample != depth)
        throw Problem(kFailedCheckMessage);
}

void writeStill(const Frame& item, const CubeLibrary& library, LongEdge longEdge, std::string_view extension,
                const StagedFile& file, Heartbeat& heartbeat, const std::function<void(double)>& progress,
                const CancellationToken& cancel) {
    const ExportSource loaded = loadExportSource(item, cancel, [&heartbeat] { heartbeat.keepAlive(); });
    const Source& source = loaded.source;
    throwIfCancelled(cancel);
    heartbeat.beat(kStillLoadedProgress, progress);

    const pixel::Image developed = develop(source.image, item.grade, library, {}, std::nullopt, 0);
    const pixel::Rect extent = developed.extent();
    const PixelSize size = extent.isInfinite() ? PixelSize{0, 0} : stillOutputSize(extent.width, extent.height, longEdge);
    if (!(size.width >= 1 && size.height >= 1)) throw Problem(kCannotCreateImageMessage);
    const int width = int(size.width), height = int(size.height);
    const pixel::Image image = resizeImage(developed, width, height);

    const StillFileType type = stillFileType(extension);
    const FileDescriptor fd(
        ::openat(file.folder, file.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) throw Problem(kCannotCreateImageMessage);
    const StillEncoding encoding{type, sRGBProfile(), source.dates};
    encodeInStrips(image, width, height, type, encoding, fd.get(), heartbeat, cancel, loaded);
    throwIfCancelled(cancel);
    verifyWrittenStill(file.path, width, height, type);
}

}  // namespace kelmo::Engine

/*
 * Plays an AudioFeed through a QAudioSink that pulls from a QIODevice wrapped round the feed. The
 * sink, its device and the polling timer are created, used and destroyed on one dedicated thread,
 * and the public methods reach them by invoking lambdas there. Starting and stopping block until
 * the lambda has run, so calling them from that thread would deadlock; a volume change is only
 * queued. The played position takes no such trip: a timer copies it into atomics, which any thread
 * reads and carries forward by the steady clock.
 */
#include "platform/qt/audio/QtAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

QAudioFormat feedFormat() {
    QAudioFormat format;
    format.setSampleRate(AudioFeed::kSampleRate);
    format.setChannelCount(AudioFeed::kChannels);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

// What the sink pulls: the feed's samples, silence where it has none.
class FeedDevice final : public QIODevice {
public:
    explicit FeedDevice(std::shared_ptr<AudioFeed> feed) : feed_(std::move(feed)) {}
    bool isSequential() const override { return true; }
    // There is no end to report, so this claims at least one second of sound, 48,000 × 8 = 384,000
    // bytes, whatever the feed holds.
    qint64 bytesAvailable() const override { return qint64(AudioFeed::kSampleRate) * kFrameBytes + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 size) override {
        // Only whole frames are delivered: a request for 20 bytes yields 2 frames, 16 bytes. The
        // count returned does not depend on what the feed had, so the feed must fill every frame,
        // or old samples in scratch_ would be heard again.
        const auto frames = static_cast<std::size_t>(size / kFrameBytes);
        scratch_.resize(frames * AudioFeed::kChannels);
        feed_->read(scratch_.data(), frames);
        std::memcpy(data, scratch_.data(), frames * kFrameBytes);
        return static_cast<qint64>(frames * kFrameBytes);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kFrameBytes = AudioFeed::kChannels * sizeof(float);
    std::shared_ptr<AudioFeed> feed_;
    std::vector<float> scratch_;
};

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Everything that touches the sink runs on the output's thread.
class QtAudioOutput::Stream final : public QObject {
public:
    bool deviceReady() const {
        // Asks for the default device anew at each call, so one plugged in or removed since the
        // last call is noticed.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        return !device.isNull() && device.isFormatSupported(feedFormat());
    }

    bool start(std::shared_ptr<AudioFeed> feed, double volume) {
        // The old sink has to go first, because replacing device_ below would destroy the object
        // it is still pulling from.
        stop();
        if (!deviceReady()) return false;
        device_ = std::make_unique<FeedDevice>(std::move(feed));
        device_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), feedFormat());
        sink_->setVolume(volume);
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, this, [this] {
            // sink_ is already null when its reset destroys the sink, hence the check for a state
            // change arriving then. An underrun is not among the errors that count as failure.
            const QAudio::Error error = sink_ ? sink_->error() : QAudio::NoError;
            if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError) failed = true;
        });
        // Cleared before running is set, so the position does not begin with an earlier run's
        // values, and before the sink starts, so an error raised by starting is kept.
        failed = false;
        played = 0;
        sampledAt = steadyNanoseconds();
        sink_->start(device_.get());
        if (sink_->error() != QAudio::NoError) {
            stop();
            return false;
        }
        running = true;
        if (!poll_) {
            // Made here, not with the Stream, because a QTimer belongs to the thread that creates
            // it and the Stream is constructed on another.
            poll_ = std::make_unique<QTimer>();
            poll_->setTimerType(Qt::PreciseTimer);
            QObject::connect(poll_.get(), &QTimer::timeout, this, [this] { sample(); });
        }
        poll_->start(5);
        return true;
    }

    void stop() {
        running = false;
        if (poll_) poll_->stop();
        // The sink goes before the device it reads from. The null checks let this run when nothing
        // was started, as start does.
        if (sink_) sink_->stop();
        sink_.reset();
        device_.reset();
    }

    void setVolume(double volume) {
        if (sink_) sink_->setVolume(volume);
    }

    // Read from any thread.
    std::atomic<bool> running{false}, failed{false};
    std::atomic<std::int64_t> played{0};     // microseconds
    std::atomic<std::int64_t> sampledAt{0};  // steady nanoseconds

private:
    void sample() {
        if (!sink_) return;
        played = sink_->processedUSecs();
        sampledAt = steadyNanoseconds();
    }

    std::unique_ptr<FeedDevice> device_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QTimer> poll_;
};

QtAudioOutput::QtAudioOutput() {
    thread_.setObjectName("Kelmo.sound");
    stream_ = new Stream;
    stream_->moveToThread(&thread_);
    thread_.start(QThread::TimeCriticalPriority);
    bool ready = false;
    // Blocking makes the captured reference valid and lets available() answer correctly as soon as
    // the constructor returns.
    QMetaObject::invokeMethod(stream_, [&] { ready = stream_->deviceReady(); }, Qt::BlockingQueuedConnection);
    available_ = ready;
}

QtAudioOutput::~QtAudioOutput() {
    // The sink and timer must die on their own thread while its event loop still runs, so this
    // comes before quit.
    QMetaObject::invokeMethod(stream_, [this] { stream_->stop(); delete stream_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool QtAudioOutput::start(std::shared_ptr<AudioFeed> feed) {
    bool started = false, ready = false;
    QMetaObject::invokeMethod(
        stream_,
        [&] {
            started = stream_->start(std::move(feed), volume_.load());
            // After a failed start the device is asked about again: it may have vanished, or be
            // present but refuse to open.
            ready = started || stream_->deviceReady();
        },
        Qt::BlockingQueuedConnection);
    available_ = ready;
    return started;
}

void QtAudioOutput::stop() {
    QMetaObject::invokeMethod(stream_, [this] { stream_->stop(); }, Qt::BlockingQueuedConnection);
}

void QtAudioOutput::setVolume(double volume) {
    // Stored first, so a volume set while nothing plays is picked up by the next start. The queued
    // lambda takes a copy, as it runs after this returns.
    volume_ = std::clamp(volume, 0.0, 1.0);
    QMetaObject::invokeMethod(stream_, [this, v = volume_.load()] { stream_->setVolume(v); }, Qt::QueuedConnection);
}

std::optional<double> QtAudioOutput::playedSeconds() const {
    if (!stream_->running || stream_->failed) return std::nullopt;
    // The sink's position is sampled every 5 ms; between samples it moves with time.
    const double since = double(steadyNanoseconds() - stream_->sampledAt) / 1e9;
    // With 1,500,000 µs sampled 3 ms ago the answer is 1.503 s. The cap lets a late timer advance
    // the position by 20 ms at most, after which it holds still.
    return double(stream_->played) / 1e6 + std::clamp(since, 0.0, 0.02);
}

}  // namespace kelmo

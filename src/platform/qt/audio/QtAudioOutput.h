#pragma once
// The machine's sound device as an AudioOutput: a Qt Multimedia QAudioSink on a thread
// of its own pulls 48 kHz stereo float samples from the feed, and its processed time
// is the played position the player's clock follows. Without a device (a server
// without sound, Xvfb) nothing starts and the clock runs alone; after a device error
// the position is gone, so the clock runs alone from there.
//
// Needs the Qt application object; made and destroyed on the main thread, used from any.
#include "platform/media/AudioOutput.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace kelmo {

class QtAudioOutput final : public AudioOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    bool available() const override { return available_.load(); }
    bool start(std::shared_ptr<AudioFeed> feed) override;
    void stop() override;
    void setVolume(double volume) override;
    std::optional<double> playedSeconds() const override;

    class Stream;

private:
    QThread thread_;
    Stream* stream_ = nullptr;  // lives on thread_
    std::atomic<bool> available_{false};
    std::atomic<double> volume_{1.0};
};

}  // namespace kelmo

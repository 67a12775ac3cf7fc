#pragma once
// The capsule bar the canvas shows under a clip whose picture is decoded: play and
// pause, the trim sheet, the elapsed and total time of the clip or its trimmed range,
// the playhead, the preview sound and the picture's pixel size. It keeps no state of
// its own: it reads the studio and its clip player on every change and acts only
// through them. A drag on the playhead stops playback at once, moves only the
// studio's published cursor while the pointer moves, and commits the position once
// on release. The keys Space and T in its help texts belong to the menu commands.
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QSlider;
class QToolButton;
class QFrame;

namespace kelmo {

class Playback;
class Studio;

class Transport : public QWidget {
    Q_OBJECT

public:
    // The playhead's integer steps per clip: fine enough that a step is a small part
    // of a frame on any clip of a day or less.
    static constexpr int kSteps = 1'000'000;
    static constexpr int kHeight = 39;

    // `duration` is the clip's, from the studio's source; `trim` asks for the trim sheet.
    Transport(Studio& studio, Playback& playback, double duration, std::function<void()> trim,
              QWidget* parent = nullptr);

    // The bar's time text for a number of seconds (see TransportState.h).
    static std::string timecode(double seconds);

    // The parts, for the window and for tests.
    QToolButton* playButton() const { return play_; }
    QToolButton* trimButton() const { return trimButton_; }
    QToolButton* soundButton() const { return sound_; }
    QSlider* playhead() const { return slider_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* sizeLabel() const { return size_; }

    // Reads everything it shows again (the bar does so on every change it observes).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double sliderFraction(int value) const;
    void pressed();
    void moved(int value);
    void released();
    void stepped(int action);

    Studio& studio_;
    Playback& playback_;
    const double duration_;
    std::function<void()> trim_;
    QToolButton* play_;
    QToolButton* trimButton_;
    QLabel* elapsed_;
    QSlider* slider_;
    QLabel* total_;
    QToolButton* sound_;
    QFrame* divider_;
    QLabel* size_;
};

}  // namespace kelmo

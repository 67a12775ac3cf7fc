#pragma once
// Draws a sound inside its lane clip: the peaks of its file scaled by its volume
// envelope, the envelope line, and for music the beat ticks. Only the part inside the
// layout's window is drawn, one column every max(W / 6000, 2) points.
#include <QColor>

#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineSound.h"
#include "timeline/strip/TimelineLayout.h"

class QPainter;

namespace kelmo {

// `painter` draws in strip x (0 = the first cell's left edge) and row y (0 = the
// lane's top; the lane is 42 points high). `length` is how much of the sound lies
// inside the timeline.
void paintSoundWave(QPainter& painter, const TimelineSound& sound, const AudioAnalysis* analysis,
                    const TimelineLayout& layout, double length);

// The colour a sound is drawn in: its role's, grey when muted.
QColor soundColor(const TimelineSound& sound);

}  // namespace kelmo

/*
 * Shows one sound as a clip and turns mouse input on it into selection, seeking and edits.
 * refresh() copies the sound and layout from the context and feeds lane_; mouse reports go from
 * pointer_ to lane_, whose callbacks lead back to the context's functions. Painting and
 * offTimeline() read lane_.shown(), while the menu and button actions start from sound_, which
 * changes only in refresh(). Those actions therefore send out a changed copy, and the row shows it
 * once a new context arrives. The waveform is cached in wave_ between paints.
 */
#include "timeline/strip/views/TimelineSoundRow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/views/SoundWavePainter.h"
#include "timeline/strip/views/StripColors.h"
#include "timeline/strip/views/TimelinePointer.h"

namespace kelmo {
namespace {

const char* roleName(TimelineRole role) {
    switch (role) {
    case TimelineRole::music: return "Music";
    case TimelineRole::voice: return "Voice";
    case TimelineRole::effect: return "Effects";
    }
    return "";
}

const char* roleSymbol(TimelineRole role) {
    switch (role) {
    case TimelineRole::music: return "music.note";
    case TimelineRole::voice: return "mic.fill";
    case TimelineRole::effect: return "waveform";
    }
    return "";
}

QString timecode(double seconds) { return QString::fromStdString(TimelineDraft::timecode(seconds, true)); }

}  // namespace

// pointer_ and moveButton_ are children of the row, so Qt deletes them with it. The button stays
// hidden until refresh() finds the off-timeline form.
TimelineSoundRow::TimelineSoundRow(const Uuid& id, QWidget* parent)
    : TimelineRow(parent), id_(id), pointer_(new TimelinePointer(this)), moveButton_(new LensButton("Move to start", this)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setToolTip(kHelp);
    moveButton_->setFramed(true);
    moveButton_->setControlSize(ControlSize::small);
    moveButton_->hide();
    connect(moveButton_, &QAbstractButton::clicked, this, [this] { moveToStart(); });
    pointer_->setSend([this](const TimelinePointerEvent& event) {
        // The off-timeline form has no gestures: a press only selects the sound.
        if (offTimeline()) {
            if (event.phase == TimelinePointerPhase::began) select();
            return;
        }
        lane_.handlePointer(event);
        update();
    });
    pointer_->setLost([this] {
        lane_.endGesture();
        update();
    });
}

// index must be valid in the draft's sounds. analysis_ points into the context's table, so it is
// looked up again on each refresh, while the sound and the callbacks are copied.
void TimelineSoundRow::refresh(const TimelineRowContext& context, std::size_t index) {
    const TimelineDraft& draft = *context.layout.draft;
    sound_ = draft.sounds[index];
    analysis_ = context.analysis(sound_.source);
    layout_ = context.layout;
    selected_ = context.selectedSound == sound_.id;
    onSelect_ = context.selectSound;
    onSeek_ = context.seek;
    onEdit_ = context.soundChange;
    lane_.setSound(sound_, analysis_, *layout_, selected_);
    lane_.setCallbacks({[this] { select(); }, [this](double t) { if (onSeek_) onSeek_(t); },
                        [this](const TimelineSound& s) { if (onEdit_) onEdit_(s); }});
    // Has to follow setSound(), because offTimeline() measures lane_.shown().
    const bool off = offTimeline();
    moveButton_->setVisible(off);
    if (off) {
        // After the symbol, the name and, past the end, "Outside movie", 10 points apart.
        const QFontMetrics metrics(textFont(TextStyle::caption));
        const QString name = metrics.elidedText(QString::fromStdString(sound_.source.lastPathComponent()), Qt::ElideMiddle, 240);
        // Mirrors paintEvent(), where the name also starts at 30 and is elided to 240, so both
        // must change together. A name 100 wide puts the button at 140, or at 230 when an 80-wide
        // "Outside movie" follows.
        int x = 30 + metrics.horizontalAdvance(name) + 10;
        if (sound_.offset >= draft.duration) x += metrics.horizontalAdvance("Outside movie") + 10;
        moveButton_->resize(moveButton_->sizeHint());
        moveButton_->move(x, (kHeight - moveButton_->height()) / 2);
    }
    setToolTip(off ? QString() : QString(kHelp));
    setAccessibleName(accessibleLabel());
    setAccessibleDescription(accessibleValue());
    update();
}

// True for a sound that starts at or after the movie's end, or whose clip is under one point wide.
// The clip runs for end - start from offset: offset 5 with a source range of 2 to 10 covers 5 to
// 13. While the lane has a preview, narrowness alone does not count, so trimming a clip down does
// not switch the form mid-drag.
bool TimelineSoundRow::offTimeline() const {
    if (!layout_) return false;
    const TimelineSound& shown = lane_.shown();
    const double left = layout_->xPosition(shown.offset);
    const double right = layout_->xPosition(shown.offset + shown.end - shown.start);
    return shown.offset >= layout_->draft->duration || (right - left < 1 && !lane_.preview());
}

void TimelineSoundRow::select() {
    if (onSelect_) onSelect_(sound_.id);
}

void TimelineSoundRow::toggleMute() {
    select();
    TimelineSound s = sound_;
    s.muted = !s.muted;
    if (onEdit_) onEdit_(s);
}

void TimelineSoundRow::moveToStart() {
    select();
    // A sound already at 0 sends no edit, but the seek to 0 still happens.
    if (sound_.offset != 0) {
        TimelineSound s = sound_;
        s.offset = 0;
        if (onEdit_) onEdit_(s);
    }
    if (onSeek_) onSeek_(0);
}

void TimelineSoundRow::activate() {
    select();
    if (onSeek_) onSeek_(sound_.offset);
}

QString TimelineSoundRow::accessibleLabel() const {
    return QString(roleName(sound_.role)) + ", " + QString::fromStdString(sound_.source.lastPathComponent());
}

// The length is end - start, so it also counts any part past the movie's end.
QString TimelineSoundRow::accessibleValue() const {
    const TimelineSound& shown = lane_.shown();
    return timecode(shown.offset) + ", " + timecode(shown.end - shown.start) + " long, " +
           (shown.muted ? "muted" : "audible");
}

void TimelineSoundRow::mousePressEvent(QMouseEvent* event) {
    // Left presses go to the pointer; nothing else of the press reaches the rows below.
    event->accept();
}

// Also reached by Ctrl+click, for which TimelinePointer sends this event itself. exec() returns
// only after the menu closes, so the local menu lives long enough.
void TimelineSoundRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(sound_.muted ? "Unmute" : "Mute", this, [this] { toggleMute(); });
    QAction* start = menu.addAction("Move to start", this, [this] { moveToStart(); });
    start->setEnabled(sound_.offset != 0);
    menu.exec(event->globalPos());
}

void TimelineSoundRow::paintEvent(QPaintEvent*) {
    if (!layout_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF lane(0, 0, width(), kHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StripColors::withAlpha(Qt::white, 0.025));
    painter.drawRoundedRect(lane, 6, 6);

    const TimelineSound& shown = lane_.shown();
    const QColor roleColor = StripColors::role(shown.role);
    if (offTimeline()) {
        painter.setBrush(StripColors::withAlpha(roleColor, selected_ ? 0.18 : 0.08));
        painter.drawRoundedRect(lane, 6, 6);
        painter.setFont(textFont(TextStyle::caption));
        const QPixmap symbol = symbolPixmap(roleSymbol(shown.role), QSize(14, 14), roleColor, devicePixelRatioF());
        painter.drawPixmap(QPointF(10, (kHeight - 14) / 2.0), symbol);
        double x = 30;
        const QString name = QString::fromStdString(shown.source.lastPathComponent());
        painter.setPen(Qt::white);
        const QString elided = painter.fontMetrics().elidedText(name, Qt::ElideMiddle, 240);
        painter.drawText(QRectF(x, 0, 240, kHeight), Qt::AlignVCenter | Qt::AlignLeft, elided);
        x += painter.fontMetrics().horizontalAdvance(elided) + 10;
        if (shown.offset >= layout_->draft->duration) {
            painter.setPen(secondaryText());
            painter.drawText(QRectF(x, 0, 120, kHeight), Qt::AlignVCenter | Qt::AlignLeft, "Outside movie");
        }
        return;
    }
    const double left = layout_->xPosition(shown.offset);
    const double right = layout_->xPosition(shown.offset + shown.end - shown.start);
    paintClip(painter, shown, left, right - left);
}

void TimelineSoundRow::paintClip(QPainter& painter, const TimelineSound& s, double left, double w) {
    const QColor color = soundColor(s);
    // The length that falls before the movie's end; the clip itself keeps its full width w.
    const double visible = soundLengthInside(s, layout_->draft->duration);
    // At least 2 wide, so a clip trimmed to almost nothing stays visible during a drag.
    const QRectF clip(left, 0, std::max(w, 2.0), kHeight);
    QPainterPath shape;
    shape.addRoundedRect(clip, 6, 6);
    painter.save();
    // Holds the wave, label and handles inside the rounded corners until restore().
    painter.setClipPath(shape);
    painter.fillPath(shape, StripColors::withAlpha(color, selected_ ? 0.26 : 0.16));
    painter.setOpacity(s.muted ? 0.35 : 1);
    {
        const qreal ratio = painter.device()->devicePixelRatioF();
        // Compared by content, because analysis_ may be a new pointer to equal data after a
        // refresh. The has_value() test comes before the dereferences, which rely on both sides
        // having an analysis. Selection is not in the key, since paintSoundWave() is not given it.
        const bool same = waveKey_ && waveKey_->sound == s && waveKey_->length == visible &&
                          waveKey_->spacing == layout_->spacing.get() && waveKey_->window == layout_->window &&
                          waveKey_->ratio == ratio && waveKey_->analysis.has_value() == (analysis_ != nullptr) &&
                          (!analysis_ || (waveKey_->analysis->duration == analysis_->duration &&
                                          waveKey_->analysis->peaks == analysis_->peaks &&
                                          waveKey_->analysis->hits == analysis_->hits));
        if (!same) {
            const double origin = layout_->xPosition(s.offset);
            // Only the part inside the layout's window is drawn, which bounds the pixmap for long
            // sounds. With the clip from 100 to 1000, a window of 300 to 900 and a ratio of 2,
            // waveLeft_ is 300 and the pixmap is 600 * 2 + 2 = 1202 pixels wide.
            waveLeft_ = std::max(origin, layout_->window.start);
            const double right = std::min(layout_->window.end, layout_->xPosition(s.offset + visible));
            // The lower bound of 0 covers a clip outside the window, which gives a 2-pixel pixmap
            // instead of a negative width.
            const int w = int(std::ceil(std::max(right - waveLeft_, 0.0) * ratio)) + 2;
            wave_ = clearDevicePixmap(QSize(w, int(std::ceil(kHeight * ratio))), ratio);
            QPainter p(&wave_);
            p.translate(-waveLeft_, 0);
            paintSoundWave(p, s, analysis_, *layout_, visible);
            WaveKey key{s, visible, layout_->spacing.get(), layout_->window, std::nullopt, ratio};
            if (analysis_) {
                // A copy, as analysis_ may no longer be valid at the next comparison. The tempo is
                // not compared, so it is not kept.
                key.analysis = *analysis_;
                key.analysis->tempo.reset();
            }
            waveKey_ = std::move(key);
        }
        painter.drawPixmap(QPointF(waveLeft_, 0), wave_);
    }
    painter.setOpacity(1);

    // The label grows with the width: a symbol above 36, the name above 58, the past-the-end mark
    // above 96, then the time range above 185 during a preview, or tempo and length above 195
    // otherwise.
    if (w > 36) {
        // The wider inset keeps the label clear of the selected clip's handles, which are up to 9
        // wide.
        const double inset = selected_ ? 14 : 7;
        QFont font = systemFont(10, QFont::Medium);
        painter.setFont(font);
        painter.setPen(Qt::white);
        double x = left + inset;
        const double rowTop = 0, rowHeight = 18;
        const QString symbolName = s.muted ? "speaker.slash.fill" : roleSymbol(s.role);
        painter.drawPixmap(QPointF(x, rowTop + 3), symbolPixmap(symbolName, QSize(12, 12), s.muted ? Qt::white : color,
                                                                 painter.device()->devicePixelRatioF()));
        x += 12 + 5;
        if (w > 58) {
            const double end = left + w - inset;
            QString trailing;
            QString tempo;
            if (lane_.preview() && w > 185) {
                trailing = timecode(s.offset) + " – " + timecode(s.offset + visible);
            } else if (w > 195) {
                if (!s.muted && analysis_ && analysis_->tempo) tempo = QString::asprintf("%.0f", *analysis_->tempo) + " BPM";
                trailing = timecode(visible);
            }
            // The 0.001 absorbs rounding, so a sound ending exactly at the movie's end gets no
            // mark.
            const bool runsPast = s.end - s.start > visible + 0.001 && w > 96;
            // Unselected, with left = 0 and w = 200, x is 24 and end is 193, leaving 169, or 152
            // beside the mark and its gap. The name gets what the tempo and trailing text leave of
            // that, down to 0.
            double room = end - x - (runsPast ? 17 : 0);
            const QFontMetricsF metrics(font);
            const double trailingWidth = trailing.isEmpty() ? 0 : metrics.horizontalAdvance(trailing) + 5;
            const double tempoWidth = tempo.isEmpty() ? 0 : metrics.horizontalAdvance(tempo) + 5;
            const QString name = metrics.elidedText(QString::fromStdString(s.source.lastPathComponent()), Qt::ElideMiddle,
                                                    std::max(room - trailingWidth - tempoWidth, 0.0));
            painter.drawText(QRectF(x, rowTop, room, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, name);
            x += metrics.horizontalAdvance(name) + 5;
            if (!tempo.isEmpty()) {
                painter.setPen(color);
                painter.drawText(QRectF(x, rowTop, tempoWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, tempo);
                x += tempoWidth;
            }
            if (!trailing.isEmpty()) {
                painter.setPen(StripColors::withAlpha(Qt::white, lane_.preview() ? 1.0 : 0.76));
                painter.drawText(QRectF(x, rowTop, trailingWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, trailing);
            }
            if (runsPast) {
                painter.drawPixmap(QPointF(end - 12, rowTop + 3),
                                   symbolPixmap("chevron.right.2", QSize(12, 12), color, painter.device()->devicePixelRatioF()));
            }
        }
    }
    if (w >= 15 && selected_) {
        // At most a third of the width each, so the middle third stays uncovered: a clip 15 wide
        // gets handles of 5, one of 27 or more gets 9.
        const double hw = std::min(w / 3, 9.0);
        for (double x : {left, left + w - hw}) {
            painter.fillRect(QRectF(x, 0, hw, kHeight), color);
            painter.setPen(Qt::NoPen);
            painter.setBrush(StripColors::withAlpha(Qt::black, 0.72));
            painter.drawRoundedRect(QRectF(x + hw / 2 - 1, (kHeight - 15) / 2.0, 2, 15), 1, 1);
        }
    }
    painter.restore();
    const double line = selected_ ? 2 : 1;
    painter.setPen(QPen(StripColors::withAlpha(color, selected_ ? 1.0 : 0.4), line));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the line width, because a stroke is centred on its path: a line of 2 moves in
    // by 1 and stays within the clip's edges.
    painter.drawRoundedRect(clip.adjusted(line / 2, line / 2, -line / 2, -line / 2), 6, 6);
}

}  // namespace kelmo

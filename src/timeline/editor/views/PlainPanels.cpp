/*
 * Draws a simple strip, a canvas size picker and a clip list over one TimelineStudio, which holds
 * the state they show. The strip reads the draft while painting and turns mouse positions back
 * into times with the same scale, so both directions must change together. The picker writes a
 * canvas through the editor and is brought up to date by refresh(). The clip list reports its
 * choice, and its own hiding, to the editor.
 */
#include "timeline/editor/views/PlainPanels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Appearance.h"
#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

namespace {
QString qs(const std::string& text) { return QString::fromStdString(text); }
// Heights in pixels. With the gaps added below, the ruler ends at 18, the cuts fill 22 to 78 and
// the first sound lane starts at 84.
constexpr int kRuler = 18, kCutRow = 56, kLane = 22;
}  // namespace

// --- Strip ----------------------------------------------------------------------------------

PlainStrip::PlainStrip(TimelineStudio& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("strip"));
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Pixels per second, with a 6 px margin at both sides: a width of 612 at zoom 1 over 60 s gives
// 600 / 60 = 10. It is 0 without a draft or with an empty one, which callers must check before
// dividing.
double PlainStrip::scale() const {
    const double duration = editor_.draft() ? editor_.draft()->duration : 0;
    const double span = std::max(1.0, double(width() - 12)) * editor_.zoom();
    return duration > 0 ? span / duration : 0;
}

// The inverse of the painted x = 6 + t * scale: at 10 px per second, x = 106 is 10 s. Positions in
// the left margin give 0; the far end is not limited here.
double PlainStrip::timeAt(double x) const {
    const double s = scale();
    return s > 0 ? std::max(0.0, (x - 6) / s) : 0;
}

void PlainStrip::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(24, 24, 27));
    const auto& draft = editor_.draft();
    if (!draft) return;
    const double s = scale();
    p.setPen(secondaryText());
    p.setFont(textFont(TextStyle::caption2));
    // Ruler: a tick every whole number of seconds that leaves 60 px between labels.
    if (s > 0) {
        // Doubling keeps the step a whole number: at 10 px per second it goes 1, 2, 4, 8 and stops
        // there, with labels 80 px apart. The check for a positive scale above also keeps this
        // loop from running forever.
        double step = 1;
        while (step * s < 60) step *= 2;
        for (double t = 0; t <= draft->duration; t += step) {
            const double x = 6 + t * s;
            p.drawLine(QPointF(x, kRuler - 5), QPointF(x, kRuler));
            p.drawText(QPointF(x + 3, kRuler - 6), qs(TimelineDraft::timecode(t, false)));
        }
    }
    // Only the cuts in the part being painted; a name only where it can be read.
    const QRect dirty = event->rect();
    for (std::size_t i = 0; i < draft->cuts.size(); ++i) {
        const TimelineCut& cut = draft->cuts[i];
        const double x = 6 + draft->starts[i] * s, w = (cut.end - cut.start) * s;
        // Leaving the loop here relies on the starts being in ascending order; a cut that ends
        // before the painted part is merely skipped. The one pixel of slack allows for rounding at
        // the edges.
        if (x > dirty.right() + 1) break;
        if (x + w < dirty.left() - 1) continue;
        const QRectF box(x + 1, kRuler + 4, std::max(1.0, w - 2), kCutRow);
        const QColor fill = cut.muted ? QColor(60, 60, 66) : QColor(52, 78, 110);
        // Below 8 px a cut is a flat box without rounded corners, and below 30 px it has no name,
        // which keeps a long timeline cheap to paint.
        if (w < 8) {
            p.fillRect(box, fill);
            continue;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 5, 5);
        if (w < 30) continue;
        p.setPen(Qt::white);
        p.drawText(box.adjusted(6, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(p.font()).elidedText(qs(cut.source.lastPathComponent()), Qt::ElideMiddle,
                                                     int(std::max(0.0, box.width() - 10))));
    }
    // This offset is computed again in mousePressEvent() to find the lane under the pointer, so
    // the two must stay equal.
    double y = kRuler + 4 + kCutRow + 6;
    for (const TimelineSound& sound : draft->sounds) {
        const double x = 6 + sound.offset * s, w = (sound.end - sound.start) * s;
        const QRectF box(x, y, std::max(2.0, w), kLane - 4);
        const bool selected = editor_.selectedSound() == sound.id;
        p.setPen(selected ? QPen(lensCyan(), 1.5) : Qt::NoPen);
        p.setBrush(sound.muted ? QColor(60, 60, 66) : QColor(40, 110, 90));
        p.drawRoundedRect(box, 4, 4);
        p.setPen(Qt::white);
        p.drawText(box.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(qs(sound.source.lastPathComponent()), Qt::ElideMiddle,
                                                     int(std::max(0.0, box.width() - 10))));
        y += kLane;
    }
    const double playhead = 6 + editor_.player().time() * s;
    p.setPen(QPen(QColor(255, 214, 10), 2));
    p.drawLine(QPointF(playhead, 2), QPointF(playhead, height() - 2));
}

void PlainStrip::mousePressEvent(QMouseEvent* event) {
    const auto& draft = editor_.draft();
    if (!draft) return;
    const double y = event->position().y();
    const double first = kRuler + 4 + kCutRow + 6;
    if (y >= first) {
        // Each sound has a lane of its own, in the draft's order: y = 110 gives (110 - 84) / 22,
        // which is lane 1. A press below the last lane falls through and moves the playhead.
        const std::size_t lane = std::size_t((y - first) / kLane);
        if (lane < draft->sounds.size()) {
            editor_.selectSound(draft->sounds[lane].id);
            return;
        }
    }
    editor_.selectSound(std::nullopt);
    // The player is moved directly, so the editor has to be told afterwards with playerChanged().
    editor_.player().seek(timeAt(event->position().x()));
    editor_.playerChanged();
}

void PlainStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !editor_.draft()) return;
    editor_.player().seek(timeAt(event->position().x()));
    editor_.playerChanged();
}

// --- Inspector ------------------------------------------------------------------------------

PlainInspector::PlainInspector(TimelineStudio& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("inspector"));
    setFixedWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Canvas"), this);
    title->setFont(textFont(TextStyle::headline));
    layout->addWidget(title);
    size_ = new QComboBox(this);
    // The size travels as item data, so the labels can change freely. 0 by 0 is the value written
    // to the canvas for the first entry.
    size_->addItem(QStringLiteral("First clip"), QSize(0, 0));
    size_->addItem(QStringLiteral("1920 \u00d7 1080"), QSize(1920, 1080));
    size_->addItem(QStringLiteral("1080 \u00d7 1920"), QSize(1080, 1920));
    size_->addItem(QStringLiteral("1080 \u00d7 1080"), QSize(1080, 1080));
    layout->addWidget(size_);
    target_ = new QLabel(this);
    target_->setWordWrap(true);
    target_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
    layout->addWidget(target_);
    layout->addStretch();
    // activated comes from a choice by the user, not from setCurrentIndex(), so refresh() cannot
    // write a canvas back to the editor.
    connect(size_, &QComboBox::activated, this, [this](int index) {
        if (!editor_.draft()) return;
        // A copy of the whole canvas is edited, so its other settings survive a change of size.
        TimelineCanvas canvas = editor_.draft()->canvas;
        const QSize size = size_->itemData(index).toSize();
        canvas.width = size.width();
        canvas.height = size.height();
        editor_.setCanvas(canvas, true);
    });
    refresh();
}

void PlainInspector::refresh() {
    const auto& draft = editor_.draft();
    if (!draft) return;
    const QSize now(int(draft->canvas.width), int(draft->canvas.height));
    const QSignalBlocker block(size_);
    for (int i = 0; i < size_->count(); ++i)
        if (size_->itemData(i).toSize() == now) size_->setCurrentIndex(i);
    const VideoLayer* layer = editor_.currentLayer();
    target_->setText(layer ? qs("Layer · " + layer->source.lastPathComponent())
                           : QStringLiteral("The cut under the playhead"));
}

// --- Clip chooser ---------------------------------------------------------------------------

ClipChooserPopup::ClipChooserPopup(TimelineStudio& editor, QWidget* parent)
    : QFrame(parent, Qt::Popup), editor_(editor) {
    setObjectName(QStringLiteral("clipChooser"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(QStringLiteral("Project clips"), this);
    title->setFont(textFont(TextStyle::headline));
    layout->addWidget(title);
    list_ = new QListWidget(this);
    list_->setMinimumHeight(180);
    layout->addWidget(list_);
    // The row is checked against the clips as they are now, since the list was filled when the
    // popup opened. The clip is copied before hide(), because hiding calls into the editor through
    // hideEvent().
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        const auto& clips = editor_.projectClips();
        if (row < 0 || std::size_t(row) >= clips.size()) return;
        const Frame clip = clips[std::size_t(row)];
        hide();
        editor_.chooseClip(clip);
    });
    // Forwards a single click as an activation, so a click chooses a clip as the keyboard does.
    connect(list_, &QListWidget::itemClicked, list_, &QListWidget::itemActivated);
}

void ClipChooserPopup::popUp(QWidget* anchor) {
    // The list is filled anew at each opening, so that a row number is also an index into
    // projectClips().
    list_->clear();
    for (const Frame& clip : editor_.projectClips()) list_->addItem(qs(clip.url.lastPathComponent()));
    adjustSize();
    // A popup is a window of its own, so its position is in screen coordinates: 4 px under the
    // anchor's lower left corner.
    move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
    list_->setFocus();
}

// Qt hides a popup by itself on a click outside it. Reporting from here covers that case as well
// as hide() after a choice, and keeps the editor's flag in step.
void ClipChooserPopup::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    editor_.closeClipChooser();
}

}  // namespace kelmo

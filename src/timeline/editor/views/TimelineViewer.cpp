/*
 * Paints the canvas with its picture and lays the empty state, the issue panel, the source time
 * and the spinner over it. refresh() reads the editor and its player, decides which of these are
 * visible, places them and schedules a repaint. paintEvent() then fetches the poster or the
 * current frame itself, so no picture is stored here. Painting and outside overlays both take
 * their geometry from canvasRect(), which keeps them aligned.
 */
#include "timeline/editor/views/TimelineViewer.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

namespace {
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The QImage wraps the bitmap's pixels without copying them, so it must not outlive the bitmap.
// The row length is passed explicitly because rows may be wider than the visible pixels.
QImage bitmapImage(const pixel::Bitmap& bitmap) {
    return QImage(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.width(), bitmap.height(),
                  bitmap.rowBytes(), QImage::Format_RGBA8888);
}

// A panel of glass behind its children.
class GlassPanel : public QWidget {
public:
    explicit GlassPanel(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlass(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, true);
    }

private:
    qreal radius_;
};
}  // namespace

TimelineViewer::TimelineViewer(TimelineStudio& editor, std::function<QImage()> picture, QWidget* parent)
    : QWidget(parent), editor_(editor), picture_(std::move(picture)) {
    setMinimumHeight(150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setSpacing(8);
    auto* symbol = new QLabel(empty_);
    symbol->setPixmap(symbolPixmap(QStringLiteral("film.stack"), QSize(40, 40), secondaryText(), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Your timeline is empty"), empty_);
    title->setFont(textFont(TextStyle::title3));
    title->setAlignment(Qt::AlignCenter);
    auto* description = new QLabel(QStringLiteral("Add clips from this project to start a new cut."), empty_);
    description->setAlignment(Qt::AlignCenter);
    description->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
    auto* add = new QPushButton(QStringLiteral("Add clips\u2026"), empty_);
    add->setObjectName(QStringLiteral("addClips"));
    connect(add, &QPushButton::clicked, this, [this] { editor_.openClipChooser(); });
    emptyLayout->addWidget(symbol);
    emptyLayout->addWidget(title);
    emptyLayout->addWidget(description);
    emptyLayout->addWidget(add, 0, Qt::AlignHCenter);

    issue_ = new GlassPanel(13, this);
    auto* issueLayout = new QVBoxLayout(issue_);
    issueLayout->setContentsMargins(18, 18, 18, 18);
    issueLayout->setSpacing(10);
    issueText_ = new QLabel(issue_);
    issueText_->setWordWrap(true);
    issueText_->setAlignment(Qt::AlignCenter);
    issueButton_ = new QPushButton(issue_);
    issueButton_->setObjectName(QStringLiteral("issueButton"));
    issueLayout->addWidget(issueText_);
    issueLayout->addWidget(issueButton_, 0, Qt::AlignHCenter);
    // One button serves both recoveries. The choice is made at the click from the same editor
    // state that refresh() uses for the label; locating is left to whoever receives the signal.
    connect(issueButton_, &QPushButton::clicked, this, [this] {
        if (editor_.recordingToLocate())
            emit locateRequested();
        else
            editor_.retryPlayback();
    });

    source_ = new QLabel(this);
    source_->setFont(textFont(TextStyle::headline));
    source_->setAlignment(Qt::AlignCenter);
    source_->setContentsMargins(10, 10, 10, 10);
    source_->setStyleSheet(QStringLiteral("background: rgba(40,40,44,220); border-radius: 19px;"));

    spinner_ = new Spinner(16, this);
    // This already calls the picture function, so that function must be usable when the viewer is
    // constructed.
    refresh();
}

QRectF TimelineViewer::canvasRect() const {
    const TimelineMedia* first = editor_.firstMedia();
    if (!first || !editor_.draft()) return {};
    const TimelineCanvas& canvas = editor_.draft()->canvas;
    double w = first->size.width, h = first->size.height;
    // The canvas's own size wins; if either side is zero, the first clip's size gives the shape.
    if (canvas.width > 0 && canvas.height > 0) {
        w = double(canvas.width);
        h = double(canvas.height);
    }
    const double aspect = w / std::max(h, 1.0);
    const QRectF bounds(rect());
    // Fits by width first, then by height if that is too tall. A 1920 x 1080 canvas in an 800 x
    // 400 viewer would first be 800 x 450, so it becomes about 711 x 400, centred with some 44
    // pixels free on each side.
    QSizeF size(bounds.width(), bounds.width() / aspect);
    if (size.height() > bounds.height()) size = QSizeF(bounds.height() * aspect, bounds.height());
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void TimelineViewer::refresh() {
    const bool empty = editor_.firstMedia() == nullptr;
    empty_->setVisible(empty);
    const std::optional<std::string> issue = editor_.player().issue();
    issue_->setVisible(issue.has_value());
    if (issue) {
        issueText_->setText(qs(*issue));
        if (const auto recording = editor_.recordingToLocate()) {
            issueButton_->setText(qs("Locate " + recording->lastPathComponent() + "\u2026"));
            issueButton_->setEnabled(editor_.canReconnect());
        } else {
            issueButton_->setText(QStringLiteral("Retry"));
            // The button is shared with the locate case, which may have left it disabled, so it is
            // enabled explicitly here.
            issueButton_->setEnabled(true);
        }
    }
    const auto& peek = editor_.peek();
    // An issue takes precedence over the source time of a trimmed edge.
    source_->setVisible(!issue && peek.has_value());
    if (peek)
        source_->setText(qs(std::string(peek->isStart ? "Source in   " : "Source out   ") +
                            TimelineDraft::timecode(peek->time, true)));
    // The spinner means that a picture is expected but has not arrived: there is a clip, no issue,
    // and neither a poster nor a player frame.
    const bool hasPicture = editor_.poster().has_value() || !picture_().isNull();
    spinner_->setVisible(!empty && !issue && !hasPicture);
    // Placing follows the text changes because the sizes of the panels and the label depend on
    // their text.
    placeChildren();
    update();
}

// The signal is sent after the children are placed, when canvasRect() already gives the new
// geometry to its receivers.
void TimelineViewer::resizeEvent(QResizeEvent*) {
    placeChildren();
    emit resized();
}

void TimelineViewer::placeChildren() {
    const QRect r = rect();
    auto centre = [&](QWidget* w, int maxWidth) {
        // Leaves 12 pixels on each side and never goes negative: a viewer 300 wide gives 276, one
        // 10 wide gives 0.
        const int width = std::min(maxWidth, std::max(0, r.width() - 24));
        // Wrapped text grows taller as it gets narrower, so the height is asked for at the width
        // just chosen; sizeHint() alone could cut the text off.
        const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        w->setGeometry(r.center().x() - width / 2, r.center().y() - height / 2, width, height);
    };
    centre(empty_, 420);
    centre(issue_, 360);
    const QSize label = source_->sizeHint() + QSize(8, 0);
    source_->setGeometry(r.center().x() - label.width() / 2, r.bottom() - label.height() - 16, label.width(),
                         label.height());
    const QSize spin = spinner_->sizeHint();
    spinner_->setGeometry(QRect(r.center() - QPoint(spin.width() / 2, spin.height() / 2), spin));
}

void TimelineViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.055f, 0.055f, 0.055f));
    const QRectF canvas = canvasRect();
    // Without a clip the canvas is empty, and only the dark background stays behind the empty
    // state.
    if (canvas.isEmpty()) return;
    p.fillRect(canvas, Qt::black);
    QImage image;
    // The poster comes before the player's frame, so a trimmed edge stays visible whatever the
    // player holds.
    if (editor_.poster())
        image = bitmapImage(*editor_.poster());
    else
        image = picture_();
    if (image.isNull()) return;
    p.setClipRect(canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture keeps its own aspect. A square one in a 711 x 400 canvas is drawn at 400 x 400,
    // and the black fill shows on both sides.
    QSizeF size = QSizeF(image.size()).scaled(canvas.size(), Qt::KeepAspectRatio);
    const QRectF target(canvas.center() - QPointF(size.width() / 2, size.height() / 2), size);
    p.drawImage(target, image);
}

}  // namespace kelmo

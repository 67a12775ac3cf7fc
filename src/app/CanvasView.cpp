/*
 * Builds the picture area with its overlays and the control row, and keeps them in step with the
 * studio. Signals lead to refresh(), which gathers a fresh CanvasInputs, asks the CanvasState
 * functions what to show and then places the transport bar and overlays. The picture itself is
 * drawn by CanvasViewer, which reads the same inputs() and shownPicture(). The zoom and measured
 * size live here, so a change of either has to be followed by a refresh of the viewer.
 */
#include "app/CanvasView.h"
#include "app/CanvasViewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/Spinner.h"
#include "records/FileKinds.h"
#include "studio/Playback.h"
#include "studio/Studio.h"
#include "viewer/views/InspectableFrame.h"
#include "viewer/views/Transport.h"
#include "viewer/views/ViewerZoomControls.h"

namespace kelmo {

// The picture area: measures itself; the viewer inside it draws the picture.
class PictureArea : public QWidget {
public:
    PictureArea(CanvasView& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Stored before the viewer refreshes, because the viewer gets its view size from measured_
        // through inputs().
        canvas_.measured_ = {double(event->size().width()), double(event->size().height())};
        canvas_.placeOverlays();
        // viewer_ stays null until late in the constructor, after this area exists.
        if (canvas_.viewer_) canvas_.viewer_->refresh();
    }

private:
    CanvasView& canvas_;
};

namespace {
// The camera preview label, drawn as an icon and text on a glass capsule.
class CapsuleBadge : public QWidget {
public:
    explicit CapsuleBadge(QWidget* parent) : QWidget(parent) {
        // Mouse events pass through, so the badge does not block the viewer beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(6);
        auto* icon = new QLabel(this);
        icon->setPixmap(symbolPixmap(QStringLiteral("camera"), QSize(14, 14), Qt::white, devicePixelRatioF()));
        auto* text = new QLabel(QStringLiteral("Camera preview"), this);
        text->setFont(textFont(TextStyle::caption, QFont::Medium));
        row->addWidget(icon);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height makes the ends full half circles, whatever the text height.
        paintGlass(painter, QRectF(rect()), height() / 2.0);
    }
};
}  // namespace

// The order of construction matters: the overlays need area_ as their parent, and the viewer needs
// both area_ and this canvas. The signals are connected after the widgets exist, because refresh()
// uses the badge, spinner, unavailable screen and control row without null checks.
CanvasView::CanvasView(Studio& studio, QWidget* parent, ViewerReader::Loader detailLoader)
    : QWidget(parent), studio_(studio) {
    auto* column = column_ = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    area_ = new PictureArea(*this, this);
    pictureRow_ = new QHBoxLayout;
    pictureRow_->setSpacing(12);
    pictureRow_->addWidget(area_, 1);
    column->addLayout(pictureRow_, 1);

    badge_ = new CapsuleBadge(area_);
    spinner_ = new Spinner(16, area_);
    unavailable_ = new QWidget(area_);
    auto* screen = new QVBoxLayout(unavailable_);
    screen->setSpacing(10);
    screen->addStretch(1);
    auto* symbol = new QLabel(unavailable_);
    symbol->setPixmap(symbolPixmap(QStringLiteral("photo.badge.exclamationmark"), QSize(44, 44), secondaryText(),
                                   devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Preview unavailable"), unavailable_);
    title->setFont(textFont(TextStyle::title3, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    reason_ = new QLabel(unavailable_);
    reason_->setWordWrap(true);
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setStyleSheet(QStringLiteral("color: %1").arg(secondaryText().name()));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* retry = new LensButton(QStringLiteral("Retry"), unavailable_);
    auto* remove = new LensButton(QStringLiteral("Remove from set"), unavailable_);
    for (auto* button : {retry, remove}) {
        button->setFramed(true);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(symbol), static_cast<QWidget*>(title), static_cast<QWidget*>(reason_)})
        screen->addWidget(w);
    screen->addLayout(buttons);
    screen->addStretch(1);
    connect(retry, &QAbstractButton::clicked, this, [this] { studio_.reconcilePreviews(); });
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (auto frame = studio_.currentFrame()) studio_.removeAllShots(frame->url);
    });

    controls_ = new QWidget(this);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->addStretch(1);
    pin_ = new LensButton(QStringLiteral("Pin"), controls_);
    pin_->setSymbol(QStringLiteral("pin"));
    pin_->setFramed(true);
    pin_->setAccessibleName(QStringLiteral("Pin Preview"));
    pin_->setToolTip(QStringLiteral("Keep this graded frame beside other shots  P"));
    pin_->setEnabled(false);  // the canvas tools enable it as the pin allows
    row->addWidget(pin_);
    // Building the viewer does not refresh it; that waits for the call at the end of this
    // constructor.
    viewer_ = new CanvasViewer(studio_, *this, area_, std::move(detailLoader));
    row->addWidget(viewer_->controls());
    row->addStretch(1);
    column->addWidget(controls_);

    // Kept only to compare addresses; it is never dereferenced and owns nothing.
    zoomProject_ = studio_.project().get();
    connect(&studio_, &Studio::changed, this, [this](Studio::Property p) {
        using P = Studio::Property;
        // The studio announces the project after every save and autosave too; only
        // another project file object (opened, created or closed) goes back to fit.
        if (p == P::project && studio_.project().get() != zoomProject_) {
            // Recorded before the zoom is reset, so the next announcement of the same project
            // leaves the user's zoom alone.
            zoomProject_ = studio_.project().get();
            setZoom({});
        }
        // These are the properties that can change the overlay, the unavailable screen or the
        // transport bar. CanvasViewer listens to the studio itself, so the picture is not
        // refreshed from here.
        if (p == P::album || p == P::preview || p == P::cameraPreview || p == P::source || p == P::loading ||
            p == P::failures)
            refresh();
    });
    connect(&studio_.view(), &ViewState::changed, this, [this](ViewState::Property p) {
        // Starting playback drops the stored zoom, so the canvas is still at fit when playback
        // stops.
        if (p == ViewState::Property::playing && studio_.view().playing()) setZoom({});
    });
    connect(&studio_.filmstrip(), &Filmstrip::itemChanged, this, [this](const Url& url) {
        // Thumbnails arriving for other shots do not affect the canvas.
        if (studio_.album().selected == url) refresh();
    });
    if (Playback* feed = studio_.feed())
        connect(feed, &Playback::changed, this, [this](Playback::Property p) {
            if (p == Playback::Property::display) refresh();
        });
    // This sets up overlays and the transport bar; the viewer has its own refresh, called next.
    refresh();
    viewer_->refresh();
}

// Dereferences without checks because canvasPicture() picks a case only when inputs() has just
// found that picture. The result points at a picture held elsewhere, so use it at once and do not
// store it across studio changes.
const Picture* CanvasView::shownPicture() const {
    switch (canvasPicture(inputs())) {
        case CanvasPicture::playback: return &*studio_.feed()->display().image;
        case CanvasPicture::preview: return &*studio_.preview();
        case CanvasPicture::thumb: return &studio_.filmstrip().thumbs().at(*studio_.album().selected);
        case CanvasPicture::cameraPreview: return &*studio_.cameraPreview();
        case CanvasPicture::none: break;
    }
    return nullptr;
}

// Takes a new reading on each call, so callers see the studio as it is now. While the pictures are
// looked up, `shown` is overwritten in an order that must match canvasPicture(); otherwise
// pictureSize would describe a different picture from the one drawn.
CanvasInputs CanvasView::inputs() const {
    CanvasInputs in;
    in.playing = studio_.view().playing();
    in.loading = studio_.loading();
    in.hasPreview = studio_.preview().has_value();
    in.hasCameraPreview = studio_.cameraPreview().has_value();
    const auto& selected = studio_.album().selected;
    const Picture* shown = nullptr;
    // Without a selection, hasThumb and failed stay false, which lets other methods dereference
    // the selection once either flag is set.
    if (selected) {
        auto thumb = studio_.filmstrip().thumbs().find(*selected);
        in.hasThumb = thumb != studio_.filmstrip().thumbs().end();
        in.failed = studio_.failures().contains(*selected);
        if (in.hasThumb) shown = &thumb->second;
    }
    // A preview replaces the thumbnail chosen above, while the camera preview counts only when
    // there is no thumbnail.
    if (in.hasPreview) shown = &*studio_.preview();
    else if (!in.hasThumb && in.hasCameraPreview) shown = &*studio_.cameraPreview();
    // A played frame comes last here because it wins over every other picture.
    if (const Playback* feed = studio_.feed(); feed && feed->display().image) {
        in.hasPlaybackPicture = true;
        shown = &*feed->display().image;
    }
    if (shown) in.pictureSize = ViewSize{double(shown->width()), double(shown->height())};
    if (const auto& source = studio_.source()) in.sourceSize = ViewSize{source->size.x, source->size.y};
    if (auto frame = studio_.currentFrame()) in.crop = frame->grade.crop;
    in.view = measured_;
    in.displayScale = devicePixelRatioF();
    in.zoom = zoom_;
    return in;
}

void CanvasView::setZoom(const ViewerZoom& zoom) {
    // An equal zoom ends here, so a viewer or control reporting the value it was given causes no
    // further refresh.
    if (zoom_ == zoom) return;
    zoom_ = zoom;
    if (viewer_) viewer_->refresh();
}

void CanvasView::setPinnedView(QWidget* view) {
    // Deleting the old widget also takes it out of the row, and deleting null does nothing. The
    // canvas therefore owns whatever it is passed, and the caller must not delete it.
    delete pinned_;
    pinned_ = view;
    // Index 0 puts it left of the picture area, and the equal stretch of 1 shares the spare width
    // between them.
    if (pinned_) pictureRow_->insertWidget(0, pinned_, 1);
}

void CanvasView::refresh() {
    const CanvasInputs in = inputs();
    const CanvasOverlay overlay = canvasOverlay(in);
    badge_->setVisible(overlay == CanvasOverlay::cameraBadge);
    spinner_->setVisible(overlay == CanvasOverlay::spinner);
    const bool unavailable = showsUnavailable(in);
    unavailable_->setVisible(unavailable);
    // Looking up the failure is valid here: showsUnavailable() needs `failed`, which inputs() sets
    // only for a selected shot with an entry in failures().
    if (unavailable) reason_->setText(QString::fromStdString(studio_.failures().at(*studio_.album().selected)));
    placeTransport();
    placeOverlays();
}

// Compares the bar that is wanted with the one in place and acts only on a difference, since
// refresh() calls this for many unrelated changes.
void CanvasView::placeTransport() {
    Playback* feed = studio_.feed();
    const std::optional<Frame> frame = studio_.currentFrame();
    const std::optional<Source>& source = studio_.source();
    std::optional<std::pair<Url, double>> wanted;
    // All four are needed: a feed, a current shot, a loaded source and a clip file. If one is
    // missing, `wanted` stays empty and an existing bar is removed.
    if (feed && frame && source && isClipFile(frame->url.path())) wanted.emplace(frame->url, source->duration);
    // Two empty values are equal as well, so a still photo following another does nothing. The
    // same clip with its duration going from 10 to 12 seconds differs and gets a new bar.
    if (wanted == transportFor_) return;
    transportFor_ = wanted;
    if (transport_) {
        // Possibly inside one of the bar's own signals: it goes once they return.
        transport_->hide();
        transport_->deleteLater();
        transport_ = nullptr;
    }
    if (!wanted) return;
    // The lambda reads openTrim_ when the action fires, so setOpenTrim() may be called after the
    // bar is made.
    transport_ = new Transport(studio_, *feed, wanted->second, [this] {
        if (openTrim_) openTrim_();
    });
    // Looking up the index of controls_ puts the bar directly above the control row.
    column_->insertWidget(column_->indexOf(controls_), transport_);
}

// The overlays are in no layout, so their geometry and stacking are set by hand. This runs after
// each resize of the area and after each refresh.
void CanvasView::placeOverlays() {
    const QRect r = area_->rect();
    if (viewer_) viewer_->frame()->setGeometry(r);
    // With no layout to size it, the badge has to be fitted to its contents explicitly.
    badge_->adjustSize();
    badge_->move(12, 12);
    // Subtracting half the spinner centres it: in a 720 × 480 area the centre is (359, 239), so a
    // 16 × 16 spinner goes to (351, 231).
    spinner_->move(r.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
    unavailable_->setGeometry(r);
    // The viewer goes to the bottom and the unavailable screen is raised last, so that screen lies
    // above the badge and spinner.
    if (viewer_) viewer_->frame()->lower();
    badge_->raise();
    spinner_->raise();
    unavailable_->raise();
}

}  // namespace kelmo

/*
 * Turns the state of the studio and canvas into one ViewerFrameState for the frame and one set of
 * inputs for the zoom controls. Change signals end in refresh(), which rebuilds both from scratch
 * instead of patching them. User actions travel the other way through callbacks: zoom goes to the
 * canvas, which calls refresh() again, while the divider and white balance pick go to the studio.
 */
#include "app/CanvasViewer.h"

#include <QBoxLayout>

#include "app/CanvasView.h"
#include "ui/PictureImage.h"
#include "studio/Playback.h"
#include "studio/Studio.h"
#include "viewer/views/ClippingStripes.h"
#include "viewer/views/InspectableFrame.h"
#include "viewer/views/ViewerZoomControls.h"

namespace kelmo {

ViewerSnapshot viewerSnapshot(const GradeSnapshot& s) {
    return {s.frame, s.image, s.time, s.library, s.libraryRevision};
}

CanvasViewer::CanvasViewer(Studio& studio, CanvasView& canvas, QWidget* area, ViewerReader::Loader detailLoader)
    : QObject(&canvas), studio_(studio), canvas_(canvas) {
    // The detail task calls this to learn which detail is current, so it reads the studio at that
    // moment. No value means there is no shot to grade.
    ViewerDetailTask::Host host{[this]() -> std::optional<ViewerDetailID> {
                                    auto snapshot = studio_.currentGradeSnapshot();
                                    if (!snapshot) return std::nullopt;
                                    return ViewerDetailID::make(viewerSnapshot(*snapshot), studio_.view().comparing());
                                },
                                {}};
    InspectableFrame::Callbacks callbacks{
        [this](const ViewerZoom& zoom) { canvas_.setZoom(zoom); },
        [this](double split) { studio_.view().setSplit(split); },
        [this](ViewPoint unit) { studio_.sampleWhiteBalance(unit.x, unit.y); },
    };
    // A null reader tells the frame that no custom loader was given.
    auto reader = detailLoader ? std::make_shared<ViewerReader>(std::move(detailLoader)) : nullptr;
    frame_ = new InspectableFrame(studio_.main(), std::move(host), std::move(callbacks), area, std::move(reader));
    // Made without a parent; adding it to the canvas's control row gives it one.
    controls_ = new ViewerZoomControls([this](const ViewerZoom& zoom) { canvas_.setZoom(zoom); });

    connect(&studio_, &Studio::changed, this, [this](Studio::Property p) {
        using P = Studio::Property;
        // Status texts and export progress change nothing the viewer shows.
        if (p == P::message || p == P::fileProgress || p == P::activeName || p == P::receipt) return;
        refresh();
    });
    connect(&studio_.view(), &ViewState::changed, this, [this](ViewState::Property p) {
        using P = ViewState::Property;
        if (p == P::playing || p == P::comparing || p == P::split || p == P::picking || p == P::showClipping)
            refresh();
    });
    if (Playback* feed = studio_.feed())
        connect(feed, &Playback::changed, this, [this](Playback::Property p) {
            if (p == Playback::Property::display) refresh();
        });
}

// Converts a picture only when its storage or data pointer differs from the cached one. The
// returned reference is to the cache entry and is overwritten by the next different picture.
const QImage& CanvasViewer::imageOf(const Picture& picture, Cached& cache) {
    // The held picture keeps its memory, so another picture never shares its address.
    if (picture.storage() != cache.picture.storage() || picture.data() != cache.picture.data()) {
        cache.picture = picture;
        cache.image = pictureImage(picture);
    }
    return cache.image;
}

// Called by the canvas after a zoom or size change and by the signals connected above. It reads
// the canvas's inputs once, so the frame and the controls are given matching values.
void CanvasViewer::refresh() {
    const CanvasInputs in = canvas_.inputs();
    const bool playing = in.playing;
    const Picture* shown = canvas_.shownPicture();
    const Playback* feed = studio_.feed();
    const Picture* before = nullptr;
    if (playing) {
        // During playback the before picture comes from the feed alone. If the feed has none, it
        // stays empty instead of falling back to the still one, which would not match the moving
        // frame.
        if (feed && feed->display().before) before = &*feed->display().before;
    } else if (studio_.before()) {
        before = &*studio_.before();
    }

    ViewerFrameState state;
    // The shown and before pictures have separate caches; with one between them, each would evict
    // the other on every refresh.
    if (shown) state.image = imageOf(*shown, shown_);
    if (before) state.before = imageOf(*before, before_);
    state.layout = canvasLayout(in);
    state.zoom = playing ? ViewerZoom::fit() : in.zoom;
    state.playing = playing;
    state.loading = in.loading;
    state.hasSource = in.sourceSize.has_value();
    state.comparing = studio_.view().comparing();
    state.split = studio_.view().split();
    state.picking = studio_.view().picking();
    state.stripes = clippingStripes(studio_);
    if (auto frame = studio_.currentFrame()) state.shot = frame->url;
    // The snapshot copies the look library's table: taken only when a detail is wanted.
    if (!state.zoom.isFit() && !playing)
        if (auto snapshot = studio_.currentGradeSnapshot())
            state.snapshot = std::make_shared<const ViewerSnapshot>(viewerSnapshot(*snapshot));
    // With no picture the frame is hidden, but it still receives the new state, so nothing from
    // the previous shot lingers in it.
    frame_->setVisible(shown != nullptr);
    frame_->setState(std::move(state));

    CanvasInputs controlsIn = in;
    controlsIn.pictureSize.reset();  // the controls measure the source alone, else 1 × 1
    // The last value is true only when loading has finished and both a preview and a source size
    // exist. The camera preview alone does not satisfy it.
    controls_->setInputs({canvasLayout(controlsIn), in.zoom, !in.loading && in.hasPreview && in.sourceSize});
    controls_->setVisible(!playing);
}

}  // namespace kelmo

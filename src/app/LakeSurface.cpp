/*
 * Puts the animated painting on screen in one of two ways, chosen once when a LakeSurface is
 * constructed. With a graphics card, a child LakeView draws whole frames in paintGL; otherwise
 * paintEvent lays the images from renderMoving over a scaled still pixmap. In both cases the timer
 * merely asks for a repaint, and the clock advances when a frame is really drawn. Everything that
 * affects visibility or power leads to updateRunning, which sets the clock, the frame rate and the
 * timer together. lakePipelineAvailable has to run before a surface is constructed, since it finds
 * out which way applies.
 */
#include "app/LakeSurface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/BoatShape.h"
#include "app/LakeRenderer.h"
#include "app/PowerProfile.h"

namespace kelmo {

namespace {

// A file that cannot be opened gives an empty string, which LakeShaders::empty counts as a missing
// shader.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QSurfaceFormat coreFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

// Creating a context can succeed with a lower version than requested, so the result is checked.
// Pairs compare major first: (4, 1) passes, (3, 2) does not.
bool isCore33(const QSurfaceFormat& format) { return format.version() >= qMakePair(3, 3); }

// The process-wide result of the one check: written by lakePipelineAvailable, read by
// lakeRendersInSoftware.
struct PipelineCheck {
    bool done = false, available = false, software = false;
};
PipelineCheck& pipelineCheck() {
    static PipelineCheck check;
    return check;
}

// What shows without a painting, or around a scaled one.
constexpr float kClear[] = {0.03f, 0.11f, 0.22f, 1};

// The whole frame drawn by the graphics card, into the widget's own framebuffer (or,
// for a view wider than the painting, apart and scaled up).
class LakeView : public QOpenGLWidget {
public:
    LakeView(const LakeShaders& shaders, std::function<double()> frameTime, QWidget* parent)
        : QOpenGLWidget(parent), shaders_(shaders), frameTime_(std::move(frameTime)) {
        setFormat(coreFormat());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // GL objects can only be deleted with their context current, so they are dropped here, before
    // the base class gives the context up.
    ~LakeView() override {
        if (!context()) return;
        makeCurrent();
        drop();
        doneCurrent();
    }
    void setPainting(const QImage& painting) {
        renderer_.setPainting(painting);
        update();
    }

protected:
    void initializeGL() override {
        renderer_.initialize(shaders_);
        // The context goes when the widget moves to another window: its objects go with
        // it and are made again in the next one.
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            drop();
            doneCurrent();
        });
    }
    void paintGL() override {
        QOpenGLExtraFunctions* gl = context()->extraFunctions();
        gl->glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // Returning here leaves the clear colour on screen and does not advance the clock.
        if (!renderer_.ready() || !renderer_.hasPainting()) return;
        const auto size = lakeDrawableSize(width(), devicePixelRatioF());
        if (!size) return;
        // The widget's true size in device pixels, without the painting's limits. At ratio 2, a
        // view 800 points wide and 450 high is 1600 × 900, which equals its drawable, so it is
        // drawn directly. At 1000 points the width is 2000, the drawable stops at 1672 × 941, and
        // the frame is scaled up.
        const int w = int(std::lround(width() * devicePixelRatioF()));
        const int h = int(std::lround(height() * devicePixelRatioF()));
        // A drawable of the widget's own size is the widget's framebuffer itself; a
        // smaller one (a view wider than the painting) is drawn apart and scaled up.
        const bool direct = size->width == w && size->height == h;
        if (direct) {
            drawable_.reset();
        } else if (!drawable_ || drawable_->width() != size->width || drawable_->height() != size->height) {
            drawable_ = std::make_unique<QOpenGLFramebufferObject>(size->width, size->height);
        }
        // frameTime_ moves the clock on, so it must be called just once per frame.
        renderer_.draw(direct ? defaultFramebufferObject() : drawable_->handle(), 0, 0, size->width, size->height,
                       frameTime_());
        if (direct) return;
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, drawable_->handle());
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        gl->glBlitFramebuffer(0, 0, size->width, size->height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The blit needed separate read and draw bindings; this points both back at the widget's
        // framebuffer.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }

private:
    void drop() {
        drawable_.reset();
        renderer_.release();
    }

    // Kept for the widget's lifetime, because initializeGL needs the sources again for each new
    // context.
    LakeShaders shaders_;
    std::function<double()> frameTime_;
    LakeRenderer renderer_;
    std::unique_ptr<QOpenGLFramebufferObject> drawable_;
};

}  // namespace

LakeShaders LakeShaders::read(const std::string& resources) {
    LakeShaders shaders{readText(resources + "/LastLight.vert"), readText(resources + "/LastLight.frag")};
    // One source without the other is useless, so a half-read pair is returned as wholly empty.
    if (shaders.empty()) return {};
    return shaders;
}

// Needs a current context. A compile or link failure gives null, which both callers take as "no
// animation".
std::unique_ptr<QOpenGLShaderProgram> linkLakeProgram(const LakeShaders& shaders) {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray::fromStdString(shaders.vertex)) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray::fromStdString(shaders.fragment)) ||
        !program->link())
        return nullptr;
    return program;
}

bool lakePipelineAvailable(const LakeShaders& shaders) {
    PipelineCheck& check = pipelineCheck();
    if (check.done) return check.available;
    // Set before the work starts, so every early return below fixes the answer at false. Later
    // calls get the stored answer whatever shaders they pass.
    check.done = true;
    if (shaders.empty() || !QGuiApplication::instance()) return false;
    QOpenGLContext context;
    context.setFormat(coreFormat());
    if (!context.create() || !isCore33(context.format())) return false;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, not the one requested, so that the two
    // are compatible in makeCurrent.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    check.available = linkLakeProgram(shaders) != nullptr;
    // glGetString may return null, hence the test before the name is examined.
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    check.software = renderer && isSoftwareRenderer(renderer);
    context.doneCurrent();
    return check.available;
}

bool lakeRendersInSoftware() { return pipelineCheck().software; }

LakeSurface::LakeSurface(LakeShaders shaders, Clock& clock, QWidget* parent)
    : QWidget(parent), shaders_(std::move(shaders)), clock_source_(clock), power_(new PowerProfile(this)),
      software_(lakeRendersInSoftware()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The view gets its time through this callback, so both drawing paths share one clock.
    if (!software_) view_ = new LakeView(shaders_, [this] { return clock_.frame(clock_source_.now()); }, this);
    // Qt's default coarse timers may be off by about 5 percent, which would show as uneven motion.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LakeSurface::tick);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LakeSurface::updateRunning);
    connect(power_, &PowerProfile::changed, this, &LakeSurface::updateRunning);
    updateRunning();
}

LakeSurface::~LakeSurface() {
    timer_.stop();
    clock_.setPaused(true);
    // context_, offscreen_ and renderer_ are created together, so finding the first two means
    // renderer_ is there as well. The framebuffers and the renderer's objects must go while the
    // context is current.
    if (!context_ || !offscreen_) return;
    context_->makeCurrent(offscreen_.get());
    waterBuffer_.reset();
    boatBuffer_.reset();
    renderer_->release();
    context_->doneCurrent();
}

// This overload hides QWidget::show() for calls made through LakeSurface; setVisible(true) still
// shows the widget.
void LakeSurface::show(const QImage& painting) {
    const bool fits = painting.width() == kPaintingWidth && painting.height() == kPaintingHeight;
    painting_ = fits ? painting.convertToFormat(QImage::Format_RGBA8888) : QImage();
    // The pixmap is rebuilt only when its size differs, so a new painting of the same size would
    // otherwise leave the old picture showing.
    still_ = {};
    frameDue_ = true;
    // Before the first software frame there is no renderer yet; renderMoving hands the painting
    // over when it makes one.
    if (renderer_) renderer_->setPainting(painting_);
    if (view_) static_cast<LakeView*>(view_)->setPainting(painting_);
    updateRunning();
    update();
}

// Follows the surface to the top-level widget that holds it. State changes reach that widget while
// exposure reaches its QWindow, so the filter goes on both when the latter exists by then.
void LakeSurface::watchWindow() {
    QWidget* top = window();
    if (top == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = top;
    if (top) top->installEventFilter(this);
    if (top && top->windowHandle()) top->windowHandle()->installEventFilter(this);
}

bool LakeSurface::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            watchWindow();
            // Deferred to the event loop, because the event is still being delivered and
            // visibility and exposure may not have settled. With this as the receiver, the call is
            // dropped if the surface is destroyed first.
            QTimer::singleShot(0, this, &LakeSurface::updateRunning);
            break;
        default: break;
    }
    return QWidget::event(event);
}

bool LakeSurface::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ActivationChange:
        case QEvent::WinIdChange:
            if (event->type() == QEvent::WinIdChange) watchWindow();
            QTimer::singleShot(0, this, &LakeSurface::updateRunning);
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Works everything out afresh from the current state, so it can be called at any time and any
// number of times.
void LakeSurface::updateRunning() {
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    LakeConditions conditions;
    conditions.painting = !painting_.isNull();
    conditions.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    conditions.exposed = isVisible() && handle && handle->isExposed();
    conditions.minimised = top && top->isMinimized();
    const bool paused = lakePaused(conditions);
    clock_.setPaused(paused);
    frameRate_ = lakeFrameRate(power_->active().toStdString());
    // Integer division gives 33 ms for 30 frames a second and 66 ms for 15.
    timer_.setInterval(1000 / frameRate_);
    if (paused) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void LakeSurface::tick() {
    if (view_) {
        view_->update();
        return;
    }
    frameDue_ = true;
    update(movingRect());
}

void LakeSurface::resizeEvent(QResizeEvent*) {
    if (view_) view_->setGeometry(rect());
}

QRect LakeSurface::movingRect() const {
    if (!drawnFor_) return rect();
    const double y = height() * double(plan_.moving.y) / plan_.water.height;
    return QRect(0, int(std::floor(y)), width(), height() - int(std::floor(y)));
}

// Fills water_ and boat_ for one frame. Both are emptied first, so after any failure paintEvent
// finds null images and shows the still picture alone.
void LakeSurface::renderMoving(DrawableSize size) {
    plan_ = softwareLakePlan(size);
    drawnFor_ = size;
    frameDue_ = false;
    water_ = boat_ = {};
    const double time = clock_.frame(clock_source_.now());
    // A failed setup is not tried again for the life of this surface.
    if (contextFailed_) return;
    if (!context_) {
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(coreFormat());
        offscreen_ = std::make_unique<QOffscreenSurface>();
        renderer_ = std::make_unique<LakeRenderer>();
        bool made = context_->create();
        if (made) {
            offscreen_->setFormat(context_->format());
            offscreen_->create();
            // The order matters: initialize makes GL calls and so may run only after makeCurrent
            // has succeeded.
            made = offscreen_->isValid() && context_->makeCurrent(offscreen_.get()) && renderer_->initialize(shaders_);
        }
        if (!made) {
            contextFailed_ = true;  // the still picture stays
            return;
        }
        renderer_->setPainting(painting_);
    } else if (!context_->makeCurrent(offscreen_.get())) {
        return;
    }
    // Keeps a framebuffer from frame to frame and replaces it only when the wanted size changes.
    const auto buffer = [](std::unique_ptr<QOpenGLFramebufferObject>& fbo, int width, int height) {
        if (!fbo || fbo->width() != width || fbo->height() != height)
            fbo = std::make_unique<QOpenGLFramebufferObject>(width, height);
        return fbo->handle();
    };
    // The water: the whole painting over its own size, of which the framebuffer holds
    // the bottom rows (the viewport's origin is its bottom left).
    if (plan_.moving.width > 0 && plan_.moving.height > 0) {
        // For a 1672 × 941 drawable the water's full size is 1003 × 565 and moving starts at row
        // 336. The viewport is then 1003 × 565 over a framebuffer of 1003 × 229, and the upper 336
        // rows fall outside it.
        renderer_->draw(buffer(waterBuffer_, plan_.moving.width, plan_.moving.height), 0, 0, plan_.water.width,
                        plan_.water.height, time);
        water_ = waterBuffer_->toImage();
    }
    // The boat: the whole painting at the drawable's size, moved so that its box lands
    // on the framebuffer.
    const PixelBox& boat = plan_.boat;
    if (boat.width > 0 && boat.height > 0) {
        // PixelBox counts from the top and GL from the bottom, so the vertical shift is the number
        // of rows below the box. At 1672 × 941 the box is 180 × 220 at (1140, 458), and the
        // viewport's origin becomes (-1140, -263).
        renderer_->draw(buffer(boatBuffer_, boat.width, boat.height), -boat.x, -(size.height - boat.y - boat.height),
                        size.width, size.height, time);
        boat_ = boatBuffer_->toImage();
    }
    context_->doneCurrent();
}

void LakeSurface::paintEvent(QPaintEvent*) {
    if (view_) return;  // the OpenGL widget draws
    QPainter painter(this);
    if (painting_.isNull()) {
        painter.fillRect(rect(), QColor::fromRgbF(kClear[0], kClear[1], kClear[2]));
        return;
    }
    const auto size = lakeDrawableSize(width(), devicePixelRatioF());
    if (!size) return;
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(this->size()) * ratio).toSize();
    // Smooth scaling of the whole painting is costly, so the result is kept until the size in
    // device pixels changes.
    if (still_.size() != pixels) {
        still_ = QPixmap::fromImage(painting_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        still_.setDevicePixelRatio(ratio);
    }
    // A repaint for another reason, such as a window uncovering this one, reuses the last images
    // and leaves the clock alone.
    if (frameDue_ || drawnFor_ != size) renderMoving(*size);
    painter.drawPixmap(0, 0, still_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Widget units per water pixel; these stretch the reduced water back over the full width.
    const double waterX = width() / double(plan_.water.width), waterY = height() / double(plan_.water.height);
    if (!water_.isNull())
        painter.drawImage(QRectF(0, plan_.moving.y * waterY, width(), plan_.moving.height * waterY), water_);
    const double x = width() / double(size->width), y = height() / double(size->height);
    const PixelBox& boat = plan_.boat;
    // Drawn last because its box overlaps the water and holds the sharper pixels.
    if (!boat_.isNull()) painter.drawImage(QRectF(boat.x * x, boat.y * y, boat.width * x, boat.height * y), boat_);
}

}  // namespace kelmo

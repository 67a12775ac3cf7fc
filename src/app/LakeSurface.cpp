#include "app/LakeSurface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QWindow>

#include <fstream>
#include <sstream>

#include "app/BoatShape.h"
#include "app/LakeMask.h"
#include "app/PowerProfile.h"

namespace kelmo {

namespace {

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

std::unique_ptr<QOpenGLShaderProgram> linkProgram(const LakeShaders& shaders) {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray::fromStdString(shaders.vertex)) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray::fromStdString(shaders.fragment)) ||
        !program->link())
        return nullptr;
    return program;
}

bool isCore33(const QSurfaceFormat& format) { return format.version() >= qMakePair(3, 3); }

}  // namespace

LakeShaders LakeShaders::read(const std::string& resources) {
    LakeShaders shaders{readText(resources + "/LastLight.vert"), readText(resources + "/LastLight.frag")};
    if (shaders.empty()) return {};
    return shaders;
}

bool lakePipelineAvailable(const LakeShaders& shaders) {
    static const bool available = [&] {
        if (shaders.empty() || !QGuiApplication::instance()) return false;
        QOpenGLContext context;
        context.setFormat(coreFormat());
        if (!context.create() || !isCore33(context.format())) return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
        const bool linked = linkProgram(shaders) != nullptr;
        context.doneCurrent();
        return linked;
    }();
    return available;
}

LakeSurface::LakeSurface(LakeShaders shaders, Clock& clock, QWidget* parent)
    : QOpenGLWidget(parent), shaders_(std::move(shaders)), clock_source_(clock), power_(new PowerProfile(this)) {
    setFormat(coreFormat());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LakeSurface::updateRunning);
    connect(power_, &PowerProfile::changed, this, &LakeSurface::updateRunning);
    updateRunning();
}

LakeSurface::~LakeSurface() { release(); }

void LakeSurface::release() {
    timer_.stop();
    clock_.setPaused(true);
    if (!context()) return;
    makeCurrent();
    dropResources();
    doneCurrent();
}

void LakeSurface::dropResources() {
    drawable_.reset();
    paintingTexture_.reset();
    maskTexture_.reset();
    vao_.reset();
    program_.reset();
    ready_ = false;
}

void LakeSurface::show(const QImage& painting) {
    const bool fits = painting.width() == kPaintingWidth && painting.height() == kPaintingHeight;
    painting_ = fits ? painting.convertToFormat(QImage::Format_RGBA8888) : QImage();
    uploaded_ = false;
    updateRunning();
    update();
}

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
            QTimer::singleShot(0, this, &LakeSurface::updateRunning);
            break;
        default: break;
    }
    return QOpenGLWidget::event(event);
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
    return QOpenGLWidget::eventFilter(watched, event);
}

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
    timer_.setInterval(1000 / frameRate_);
    if (paused) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void LakeSurface::initializeGL() {
    ready_ = false;
    if (!initializeOpenGLFunctions()) return;
    program_ = linkProgram(shaders_);
    if (!program_) return;
    vao_ = std::make_unique<QOpenGLVertexArrayObject>();
    if (!vao_->create()) return;
    const LakeMask mask = makeLakeMask();
    const std::vector<std::uint8_t> rg = mask.interleaved();
    if (rg.empty()) return;
    maskTexture_ = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    maskTexture_->setSize(LakeMask::kWidth, LakeMask::kHeight);
    maskTexture_->setFormat(QOpenGLTexture::RG8_UNorm);
    maskTexture_->setMipLevels(1);
    maskTexture_->allocateStorage(QOpenGLTexture::RG, QOpenGLTexture::UInt8);
    QOpenGLPixelTransferOptions packed;
    packed.setAlignment(1);
    maskTexture_->setData(QOpenGLTexture::RG, QOpenGLTexture::UInt8, rg.data(), &packed);
    maskTexture_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    maskTexture_->setWrapMode(QOpenGLTexture::ClampToEdge);
    uploaded_ = false;
    ready_ = true;
    // The context goes when the widget moves to another window: its objects go with it
    // and are made again in the next one.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        dropResources();
        doneCurrent();
    });
}

void LakeSurface::paintGL() {
    glClearColor(0.03f, 0.11f, 0.22f, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // what shows without a painting, or around a scaled one
    if (!ready_ || painting_.isNull()) return;
    if (!uploaded_) {
        paintingTexture_ = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
        paintingTexture_->setSize(painting_.width(), painting_.height());
        paintingTexture_->setFormat(QOpenGLTexture::RGBA8_UNorm);
        paintingTexture_->setMipLevels(1);
        paintingTexture_->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
        paintingTexture_->setData(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8, painting_.constBits());
        paintingTexture_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
        paintingTexture_->setWrapMode(QOpenGLTexture::ClampToEdge);
        uploaded_ = true;
    }
    const auto size = lakeDrawableSize(width(), devicePixelRatioF());
    if (!size) return;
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
    const double time = clock_.frame(clock_source_.now());

    glBindFramebuffer(GL_FRAMEBUFFER, direct ? defaultFramebufferObject() : drawable_->handle());
    glViewport(0, 0, size->width, size->height);
    program_->bind();
    paintingTexture_->bind(0);
    maskTexture_->bind(1);
    program_->setUniformValue("paintingTexture", 0);
    program_->setUniformValue("maskTexture", 1);
    program_->setUniformValue("elapsed", GLfloat(time));
    vao_->bind();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    vao_->release();
    program_->release();
    if (direct) return;

    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawable_->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    glBlitFramebuffer(0, 0, size->width, size->height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

}  // namespace kelmo

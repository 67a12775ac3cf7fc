#pragma once
// The welcome painting in motion: the painting, the boat's mask and the animation
// time drawn through the LastLight shaders into a drawable of at most the painting's
// own size, scaled to the widget. On a graphics card an OpenGL widget draws the whole
// frame; on a software renderer only what moves is drawn, off screen, and laid over
// the still picture (see softwareLakePlan), because such a renderer would spend
// several processors on the frames and on composing the window. It runs only while it
// can be seen (a painting, the application active, the window exposed and not
// minimised), at 30 frames a second, 15 under the "power-saver" power profile; while
// paused it keeps its last picture and its clock stands still.
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

#include "app/LakeTiming.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace kelmo {

class LakeRenderer;
class PowerProfile;

// The shaders' sources from the resource folder; empty when either is missing.
struct LakeShaders {
    std::string vertex, fragment;
    static LakeShaders read(const std::string& resources);
    bool empty() const { return vertex.empty() || fragment.empty(); }
};

// Whether this machine can run the animation: an OpenGL 3.3 core context can be made
// and the shaders compile and link in it. Checked once per process.
bool lakePipelineAvailable(const LakeShaders& shaders);
// Whether that context's renderer draws on the processor (false before the check).
bool lakeRendersInSoftware();

// The program linked from the shaders in the current context, or none.
std::unique_ptr<QOpenGLShaderProgram> linkLakeProgram(const LakeShaders& shaders);

class LakeSurface : public QWidget {
    Q_OBJECT

public:
    LakeSurface(LakeShaders shaders, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~LakeSurface() override;

    // Hands over the painting (1672 × 941; any other size draws nothing).
    void show(const QImage& painting);
    bool paused() const { return clock_.paused(); }
    int frameRate() const { return frameRate_; }
    double elapsed() const { return clock_.elapsed(); }
    bool software() const { return software_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRunning();
    void watchWindow();
    void tick();
    // The software renderer's frame: what moves, drawn off screen at `size`.
    void renderMoving(DrawableSize size);
    QRect movingRect() const;

    LakeShaders shaders_;
    Clock& clock_source_;
    LakeClock clock_;
    QImage painting_;
    int frameRate_ = 30;
    QTimer timer_;
    PowerProfile* power_;
    QWidget* watchedWindow_ = nullptr;
    const bool software_;
    QWidget* view_ = nullptr;  // the OpenGL widget, on a graphics card

    // The software renderer's context and what it drew last.
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    std::unique_ptr<LakeRenderer> renderer_;
    std::unique_ptr<QOpenGLFramebufferObject> waterBuffer_, boatBuffer_;
    bool contextFailed_ = false;
    bool frameDue_ = true;
    std::optional<DrawableSize> drawnFor_;
    SoftwareLakePlan plan_;
    QImage water_, boat_;
    QPixmap still_;
};

}  // namespace kelmo

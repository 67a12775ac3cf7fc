#pragma once
// The welcome painting in motion: an OpenGL widget that draws the painting, the boat's
// mask and the animation time through the LastLight shaders into a drawable of at
// most the painting's own size, scaled to the widget. It runs only while it can be
// seen (a painting, the application active, the window exposed and not minimised),
// at 30 frames a second, 15 under the "power-saver" power profile; while paused it
// keeps its last picture and its clock stands still.
#include <QImage>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <QTimer>

#include <memory>
#include <string>

#include "app/LakeTiming.h"

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QOpenGLTexture;
class QOpenGLVertexArrayObject;

namespace kelmo {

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

class LakeSurface : public QOpenGLWidget, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT

public:
    LakeSurface(LakeShaders shaders, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~LakeSurface() override;

    // Hands over the painting (1672 × 941; any other size draws nothing).
    void show(const QImage& painting);
    bool paused() const { return clock_.paused(); }
    int frameRate() const { return frameRate_; }
    double elapsed() const { return clock_.elapsed(); }

protected:
    void initializeGL() override;
    void paintGL() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateRunning();
    void watchWindow();
    void release();
    void dropResources();  // with the context current

    LakeShaders shaders_;
    Clock& clock_source_;
    LakeClock clock_;
    QImage painting_;
    bool uploaded_ = false;
    int frameRate_ = 30;
    QTimer timer_;
    PowerProfile* power_;
    QWidget* watchedWindow_ = nullptr;
    bool ready_ = false;  // the program linked and the mask uploaded
    std::unique_ptr<QOpenGLShaderProgram> program_;
    std::unique_ptr<QOpenGLVertexArrayObject> vao_;
    std::unique_ptr<QOpenGLTexture> paintingTexture_, maskTexture_;
    std::unique_ptr<QOpenGLFramebufferObject> drawable_;
};

}  // namespace kelmo

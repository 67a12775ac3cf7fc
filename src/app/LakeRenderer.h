#pragma once
// The welcome painting's OpenGL objects and one frame of it: the LastLight program,
// the boat's mask and the painting as textures, drawn as one triangle into whatever
// framebuffer and viewport the caller gives. Every call needs the context it was
// made in to be current.
#include <QImage>
#include <QOpenGLFunctions_3_3_Core>

#include <memory>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class QOpenGLVertexArrayObject;

namespace kelmo {

struct LakeShaders;

class LakeRenderer : protected QOpenGLFunctions_3_3_Core {
public:
    LakeRenderer();
    ~LakeRenderer();

    // Links the program and uploads the mask; false when any step fails.
    bool initialize(const LakeShaders& shaders);
    bool ready() const { return ready_; }
    // The painting (RGBA8888, 1672 × 941), uploaded on the next draw.
    void setPainting(const QImage& painting);
    bool hasPainting() const { return !painting_.isNull(); }
    // Draws the painting at `elapsed` seconds into `framebuffer`, the whole painting
    // over the viewport (which may reach beyond the framebuffer's edges).
    void draw(GLuint framebuffer, int x, int y, int width, int height, double elapsed);
    // Drops the objects (before the context goes).
    void release();

private:
    bool ready_ = false;
    QImage painting_;
    bool uploaded_ = false;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    std::unique_ptr<QOpenGLVertexArrayObject> vao_;
    std::unique_ptr<QOpenGLTexture> paintingTexture_, maskTexture_;
};

}  // namespace kelmo

/*
 * Owns the GL objects for one context and draws a frame with them. initialize builds the program,
 * vertex array and mask texture; the painting is kept as a QImage and becomes a texture inside
 * draw. release gives up the GL objects but keeps that image, so initialize can be called again in
 * another context and the next draw uploads it afresh.
 */
#include "app/LakeRenderer.h"

#include <QOpenGLPixelTransferOptions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>

#include "app/LakeMask.h"
#include "app/LakeSurface.h"

namespace kelmo {

LakeRenderer::LakeRenderer() = default;
LakeRenderer::~LakeRenderer() = default;

bool LakeRenderer::initialize(const LakeShaders& shaders) {
    // Cleared first, so that a failure at any step below leaves draw doing nothing.
    ready_ = false;
    if (!initializeOpenGLFunctions()) return false;
    program_ = linkLakeProgram(shaders);
    if (!program_) return false;
    vao_ = std::make_unique<QOpenGLVertexArrayObject>();
    if (!vao_->create()) return false;
    const LakeMask mask = makeLakeMask();
    const std::vector<std::uint8_t> rg = mask.interleaved();
    if (rg.empty()) return false;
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
    return true;
}

void LakeRenderer::setPainting(const QImage& painting) {
    painting_ = painting;
    uploaded_ = false;
}

void LakeRenderer::draw(GLuint framebuffer, int x, int y, int width, int height, double elapsed) {
    if (!ready_ || painting_.isNull()) return;
    // The upload waits until here because setPainting only stores the image and so needs no
    // current context; a draw has one.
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
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(x, y, width, height);
    program_->bind();
    paintingTexture_->bind(0);
    maskTexture_->bind(1);
    // The sampler values are texture unit numbers and must agree with the bind calls above.
    program_->setUniformValue("paintingTexture", 0);
    program_->setUniformValue("maskTexture", 1);
    program_->setUniformValue("elapsed", GLfloat(elapsed));
    vao_->bind();
    // No vertex buffer is attached, so the vertex shader has to produce the three corners itself.
    // A core profile still demands a bound vertex array object.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    vao_->release();
    program_->release();
}

void LakeRenderer::release() {
    paintingTexture_.reset();
    maskTexture_.reset();
    vao_.reset();
    program_.reset();
    ready_ = false;
    uploaded_ = false;
}

}  // namespace kelmo

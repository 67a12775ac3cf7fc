/*
 * Holds one FFmpeg frame in a move-only handle: PictureAccess::adopt puts the frame and its depth
 * into a State, the accessors read through it, and destroying the State frees the frame.
 */
#include "platform/media/VideoPicture.h"

#include "platform/media/PictureAccess.h"

namespace kelmo {

struct VideoPicture::State {
    AVFrame* frame = nullptr;
    int bitDepth = 8;
    ~State() { av_frame_free(&frame); }
};

// Defaulted here, where State is complete, since unique_ptr needs the full type to delete it.
VideoPicture::VideoPicture() = default;
VideoPicture::~VideoPicture() = default;
VideoPicture::VideoPicture(VideoPicture&&) noexcept = default;
VideoPicture& VideoPicture::operator=(VideoPicture&&) noexcept = default;

bool VideoPicture::empty() const { return !state_ || !state_->frame; }
int VideoPicture::width() const { return empty() ? 0 : state_->frame->width; }
int VideoPicture::height() const { return empty() ? 0 : state_->frame->height; }
int VideoPicture::bitDepth() const { return empty() ? 0 : state_->bitDepth; }
// Needs a non-empty picture: unlike the sizes above, planes and strides are read without a check.
std::uint8_t* VideoPicture::plane(int index) { return state_->frame->data[index]; }
const std::uint8_t* VideoPicture::plane(int index) const { return state_->frame->data[index]; }
int VideoPicture::bytesPerRow(int index) const { return state_->frame->linesize[index]; }

namespace media {

// Takes ownership of `frame`, so the caller must not free it.
VideoPicture PictureAccess::adopt(AVFrame* frame, int bitDepth) {
    VideoPicture picture;
    picture.state_ = std::make_unique<VideoPicture::State>();
    picture.state_->frame = frame;
    picture.state_->bitDepth = bitDepth;
    return picture;
}

AVFrame* PictureAccess::frame(VideoPicture& picture) { return picture.empty() ? nullptr : picture.state_->frame; }

}  // namespace media

}  // namespace kelmo

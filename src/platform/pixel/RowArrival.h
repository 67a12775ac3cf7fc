#pragma once
// A picture whose rows arrive from the top down while it is being drawn: a producer
// (a decoder on a thread of its own) hands over the picture, then says how many rows
// from the top are final; drawing any part of the streamed image waits until the
// rows it reads have arrived. So a picture can be encoded strip by strip while it is
// still being decoded.
//
//   auto arrival = std::make_shared<RowArrival>(width, height);
//   Image streamed = Image::streamed(arrival, ColorSpace::sRGB());
//   // producer thread: arrival->begin(picture); arrival->arrived(64); ... arrival->end();
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/pixel/Image.h"

namespace kelmo::pixel {

class RowArrival {
public:
    RowArrival(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // The picture the rows belong to (its extent (0, 0, width, height)), before any row.
    void begin(Image picture);
    // The top `rows` rows are final; fewer than before changes nothing.
    void arrived(int rows);
    // Nothing more will come: every row counts as arrived, and a picture never begun
    // draws as transparent black.
    void end();

    // Waits until the top `rows` rows have arrived, then gives the picture's recipe.
    const Image& waitFor(int rows) const;

private:
    int width_, height_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    Image picture_;
    bool begun_ = false;
    int rows_ = 0;
};

}  // namespace kelmo::pixel

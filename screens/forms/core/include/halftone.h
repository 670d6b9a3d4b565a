// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "metafile.h"

namespace forms {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, `width` bytes each

    std::uint8_t At(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// Scales the bitmap to `width` x `height` pixels, fractions allowed (a picture's natural size
// times the device pixel ratio), by averaging over area: each pixel of the result is the mean
// grey of the part of the bitmap it covers. A scanned page reduced this way keeps its thin
// strokes as grey instead of dropping or thickening them. The result has the whole pixels of the
// size; a fraction left over at the right or bottom is not drawn.
GreyImage Halftone(const MonoBitmap& bitmap, double width, double height);

// The whole pixels of that result: its width and height, both 0 when there is nothing to draw.
struct PixelSize {
    int width = 0;
    int height = 0;
};
PixelSize HalftoneSize(const MonoBitmap& bitmap, double width, double height);

// The same into rows the caller holds: HalftoneSize's height of them, `stride` bytes apart, the
// first width bytes of each written. Lets the result go straight into an image of the toolkit's,
// made on another thread than the one reducing. Throws std::invalid_argument when the rows do
// not hold that size.
void HalftoneInto(const MonoBitmap& bitmap, double width, double height,
                  std::span<std::uint8_t> rows, std::size_t stride);

}  // namespace forms

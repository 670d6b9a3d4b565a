// SPDX-License-Identifier: GPL-3.0-or-later
#include "halftone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace forms {
namespace {

// Each byte of a row as its eight pixels, leftmost first, 1 where the pixel has the value 0:
// the ink of a scanned page. Rows are summed a byte, eight pixels, at a time, and bytes with no
// ink are skipped: most of a page is paper.
using EightPixels = std::array<float, 8>;
const std::array<EightPixels, 256> kInkOfByte = [] {
    std::array<EightPixels, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            table[std::size_t(byte)][std::size_t(bit)] = float(((byte >> (7 - bit)) & 1) == 0);
        }
    }
    return table;
}();

void CheckRowsHold(PixelSize image, std::span<std::uint8_t> rows, std::size_t stride) {
    if (stride < std::size_t(image.width) || rows.size() < std::size_t(image.width) ||
        (rows.size() - std::size_t(image.width)) / stride < std::size_t(image.height - 1)) {
        throw std::invalid_argument("halftone: the rows given do not hold the picture's size");
    }
}

// Across, every target column takes the same number of source pixels, from its first one on,
// each weighted by how much of it the column covers (zero past the column's end). With a fixed
// count the inner loop ends after the same number of steps in every column.
struct ColumnTaps {
    std::size_t taps = 0;
    std::vector<int> firstPixel;  // of each column
    std::vector<float> weights;   // `taps` of them for each column
    // The columns whose taps reach into each byte of a row (first pixels only grow).
    std::vector<int> firstColumnOfByte, lastColumnOfByte;
};

void FindColumnsOfBytes(const MonoBitmap& bitmap, int width, ColumnTaps& across) {
    const std::size_t bytes = std::size_t(bitmap.stride);
    across.firstColumnOfByte.assign(bytes, width);
    across.lastColumnOfByte.assign(bytes, -1);
    for (int column = 0; column < width; ++column) {
        const std::size_t first = std::size_t(across.firstPixel[std::size_t(column)]);
        const std::size_t last = std::min(first + across.taps - 1, std::size_t(bitmap.width) - 1);
        for (std::size_t b = first / 8; b <= last / 8; ++b) {
            across.firstColumnOfByte[b] = std::min(across.firstColumnOfByte[b], column);
            across.lastColumnOfByte[b] = std::max(across.lastColumnOfByte[b], column);
        }
    }
}

ColumnTaps TapsAcross(const MonoBitmap& bitmap, int width, double scaleX) {
    ColumnTaps across;
    const std::size_t taps = std::size_t(std::ceil(scaleX)) + 1;
    across.taps = taps;
    across.firstPixel.resize(std::size_t(width));
    across.weights.assign(std::size_t(width) * taps, 0.0f);
    for (int column = 0; column < width; ++column) {
        const double left = column * scaleX;
        const double right = std::min((column + 1) * scaleX, double(bitmap.width));
        const int first = std::min(int(left), bitmap.width - 1);
        across.firstPixel[std::size_t(column)] = first;
        for (std::size_t tap = 0; tap < taps; ++tap) {
            const double pixel = first + double(tap);
            const double covered = std::min(right, pixel + 1) - std::max(left, pixel);
            across.weights[std::size_t(column) * taps + tap] = float(std::max(covered, 0.0));
        }
    }
    FindColumnsOfBytes(bitmap, width, across);
    return across;
}

// One target row's ink: the source rows it covers, each weighted by how much of it is under the
// row, summed pixel by pixel; the taps may read past the end.
struct RowInk {
    std::vector<float> ink;
    std::vector<std::uint8_t> inkInByte;  // whether any ink fell in there
    std::size_t lastByte = 0;
    std::uint8_t lastByteMask = 0;  // the row's own pixels in its last byte

    RowInk(const MonoBitmap& bitmap, std::size_t taps)
        : ink(std::size_t(bitmap.stride) * 8 + taps),
          inkInByte(std::size_t(bitmap.stride)),
          lastByte(std::size_t(bitmap.width - 1) / 8),
          lastByteMask(std::uint8_t(0xFF << (7 - (bitmap.width - 1) % 8))) {}
};

// Sums the ink down the source rows under target row `row`; false when there is none.
bool SumDown(const MonoBitmap& bitmap, int row, double scaleY, RowInk& sum) {
    std::fill(sum.ink.begin(), sum.ink.end(), 0.0f);
    std::fill(sum.inkInByte.begin(), sum.inkInByte.end(), 0);
    bool anyInk = false;
    const std::size_t bytes = std::size_t(bitmap.stride);
    const std::size_t lastByte = sum.lastByte;
    // The padding bits at the end of each row count as paper.
    const std::uint8_t lastByteMask = sum.lastByteMask;
    const double top = row * scaleY;
    const double bottom = std::min((row + 1) * scaleY, double(bitmap.height));
    for (int y = int(top); y < bitmap.height && y < bottom; ++y) {
        const float weight = float(std::min(bottom, y + 1.0) - std::max(top, double(y)));
        const std::uint8_t* bits = &bitmap.bits[std::size_t(y) * bytes];
        for (std::size_t b = 0; b <= lastByte; ++b) {
            const std::uint8_t byte =
                b == lastByte ? std::uint8_t(bits[b] | ~lastByteMask) : bits[b];
            if (byte == 0xFF) {
                continue;
            }
            anyInk = true;
            sum.inkInByte[b] = 1;
            const EightPixels& pixels = kInkOfByte[byte];
            float* total = &sum.ink[b * 8];
            for (std::size_t i = 0; i < 8; ++i) {
                total[i] += weight * pixels[i];
            }
        }
    }
    return anyInk;
}

// Then across, into the row already filled with paper: only the columns whose taps reach a
// byte with ink.
void DrawAcross(const ColumnTaps& across, const RowInk& sum, float paper, float darken,
                std::uint8_t* out) {
    const std::size_t taps = across.taps;
    int column = 0;
    for (std::size_t b = 0; b <= sum.lastByte; ++b) {
        if (!sum.inkInByte[b]) {
            continue;
        }
        for (column = std::max(column, across.firstColumnOfByte[b]);
             column <= across.lastColumnOfByte[b]; ++column) {
            const float* weight = &across.weights[std::size_t(column) * taps];
            const float* pixel = &sum.ink[std::size_t(across.firstPixel[std::size_t(column)])];
            float total = 0;
            for (std::size_t tap = 0; tap < taps; ++tap) {
                total += weight[tap] * pixel[tap];
            }
            const float grey = std::clamp(paper + total * darken, 0.0f, 255.0f);
            out[column] = std::uint8_t(grey + 0.5f);
        }
    }
}

}  // namespace

PixelSize HalftoneSize(const MonoBitmap& bitmap, double width, double height) {
    PixelSize image;
    // A hair below a whole number still counts as that number of pixels.
    image.width = std::max(0, int(std::floor(width + 1e-6)));
    image.height = std::max(0, int(std::floor(height + 1e-6)));
    if (image.width == 0 || image.height == 0 || bitmap.width == 0 || bitmap.height == 0) {
        return {};
    }
    return image;
}

GreyImage Halftone(const MonoBitmap& bitmap, double width, double height) {
    const PixelSize size = HalftoneSize(bitmap, width, height);
    GreyImage image;
    image.width = size.width;
    image.height = size.height;
    image.pixels.resize(std::size_t(size.width) * std::size_t(size.height));
    HalftoneInto(bitmap, width, height, image.pixels, std::size_t(size.width));
    return image;
}

void HalftoneInto(const MonoBitmap& bitmap, double width, double height,
                  std::span<std::uint8_t> rows, std::size_t stride) {
    const PixelSize image = HalftoneSize(bitmap, width, height);
    if (image.width == 0) {
        return;
    }
    CheckRowsHold(image, rows, stride);
    const double scaleX = bitmap.width / width;  // source pixels per target pixel
    const double scaleY = bitmap.height / height;
    const ColumnTaps across = TapsAcross(bitmap, image.width, scaleX);
    RowInk sum(bitmap, across.taps);
    const float paper = bitmap.grey[1];
    // From the covered amount of ink to grey.
    const float darken = float((double(bitmap.grey[0]) - paper) / (scaleX * scaleY));
    for (int row = 0; row < image.height; ++row) {
        std::uint8_t* out = &rows[std::size_t(row) * stride];
        std::memset(out, int(std::lround(paper)), std::size_t(image.width));
        if (SumDown(bitmap, row, scaleY, sum)) {
            DrawAcross(across, sum, paper, darken, out);
        }
    }
}

}  // namespace forms

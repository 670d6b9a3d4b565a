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
    if (stride < std::size_t(image.width) || rows.size() < std::size_t(image.width) ||
        (rows.size() - std::size_t(image.width)) / stride < std::size_t(image.height - 1)) {
        throw std::invalid_argument("halftone: the rows given do not hold the picture's size");
    }
    const double scaleX = bitmap.width / width;  // source pixels per target pixel
    const double scaleY = bitmap.height / height;

    // Across, every target column takes the same number of source pixels, from its first one
    // on, each weighted by how much of it the column covers (zero past the column's end). With
    // a fixed count the inner loop ends after the same number of steps in every column.
    const std::size_t taps = std::size_t(std::ceil(scaleX)) + 1;
    std::vector<int> firstPixel(std::size_t(image.width));
    std::vector<float> weights(std::size_t(image.width) * taps, 0.0f);
    for (int column = 0; column < image.width; ++column) {
        const double left = column * scaleX;
        const double right = std::min((column + 1) * scaleX, double(bitmap.width));
        const int first = std::min(int(left), bitmap.width - 1);
        firstPixel[std::size_t(column)] = first;
        for (std::size_t tap = 0; tap < taps; ++tap) {
            const double pixel = first + double(tap);
            const double covered = std::min(right, pixel + 1) - std::max(left, pixel);
            weights[std::size_t(column) * taps + tap] = float(std::max(covered, 0.0));
        }
    }

    const std::size_t bytes = std::size_t(bitmap.stride);
    // The columns whose taps reach into each byte of a row (first pixels only grow).
    std::vector<int> firstColumnOfByte(bytes, image.width), lastColumnOfByte(bytes, -1);
    for (int column = 0; column < image.width; ++column) {
        const std::size_t first = std::size_t(firstPixel[std::size_t(column)]);
        const std::size_t last = std::min(first + taps - 1, std::size_t(bitmap.width) - 1);
        for (std::size_t b = first / 8; b <= last / 8; ++b) {
            firstColumnOfByte[b] = std::min(firstColumnOfByte[b], column);
            lastColumnOfByte[b] = std::max(lastColumnOfByte[b], column);
        }
    }
    // The padding bits at the end of each row count as paper.
    const std::uint8_t lastByteMask = std::uint8_t(0xFF << (7 - (bitmap.width - 1) % 8));
    const std::size_t lastByte = std::size_t(bitmap.width - 1) / 8;
    // One target row: the ink of the source rows it covers, summed; the taps may read past the end.
    std::vector<float> ink(bytes * 8 + taps);
    std::vector<std::uint8_t> inkInByte(bytes);  // whether any ink fell in there
    const float paper = bitmap.grey[1];
    // From the covered amount of ink to grey.
    const float darken = float((double(bitmap.grey[0]) - paper) / (scaleX * scaleY));

    for (int row = 0; row < image.height; ++row) {
        // Down first: every source row under this target row, weighted by how much of it is.
        std::fill(ink.begin(), ink.end(), 0.0f);
        std::fill(inkInByte.begin(), inkInByte.end(), 0);
        bool anyInk = false;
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
                inkInByte[b] = 1;
                const EightPixels& pixels = kInkOfByte[byte];
                float* sum = &ink[b * 8];
                for (std::size_t i = 0; i < 8; ++i) {
                    sum[i] += weight * pixels[i];
                }
            }
        }

        // Then across: paper everywhere but in the columns whose taps reach a byte with ink.
        std::uint8_t* out = &rows[std::size_t(row) * stride];
        std::memset(out, int(std::lround(paper)), std::size_t(image.width));
        if (!anyInk) {
            continue;
        }
        int column = 0;
        for (std::size_t b = 0; b <= lastByte; ++b) {
            if (!inkInByte[b]) {
                continue;
            }
            for (column = std::max(column, firstColumnOfByte[b]); column <= lastColumnOfByte[b];
                 ++column) {
                const float* weight = &weights[std::size_t(column) * taps];
                const float* pixel = &ink[std::size_t(firstPixel[std::size_t(column)])];
                float sum = 0;
                for (std::size_t tap = 0; tap < taps; ++tap) {
                    sum += weight[tap] * pixel[tap];
                }
                const float grey = std::clamp(paper + sum * darken, 0.0f, 255.0f);
                out[column] = std::uint8_t(grey + 0.5f);
            }
        }
    }
}

}  // namespace forms

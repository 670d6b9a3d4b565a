#include "halftone.h"

#include <algorithm>
#include <cmath>

namespace forms {
namespace {

// How much of each source pixel along one axis falls into each target pixel.
struct Span {
    int first = 0;               // the first source pixel
    std::vector<float> weights;  // the covered part of it and of those after it
};

std::vector<Span> Spans(int sourceCount, int targetCount, double scale) {
    std::vector<Span> spans(static_cast<std::size_t>(targetCount));
    for (int target = 0; target < targetCount; ++target) {
        const double begin = target * scale;
        const double end = std::min((target + 1) * scale, double(sourceCount));
        Span& span = spans[std::size_t(target)];
        span.first = std::min(int(begin), sourceCount - 1);
        for (int source = span.first; source < sourceCount && source < end; ++source) {
            const double covered = std::min(end, source + 1.0) - std::max(begin, double(source));
            span.weights.push_back(float(std::max(covered, 0.0)));
        }
    }
    return spans;
}

}  // namespace

GreyImage Halftone(const MonoBitmap& bitmap, double width, double height) {
    GreyImage image;
    // A hair below a whole number still counts as that number of pixels.
    image.width = std::max(0, int(std::floor(width + 1e-6)));
    image.height = std::max(0, int(std::floor(height + 1e-6)));
    if (image.width == 0 || image.height == 0 || bitmap.width == 0 || bitmap.height == 0) {
        image.width = image.height = 0;
        return image;
    }
    const double scaleX = bitmap.width / width;  // source pixels per target pixel
    const double scaleY = bitmap.height / height;
    const std::vector<Span> columns = Spans(bitmap.width, image.width, scaleX);
    const std::vector<Span> rows = Spans(bitmap.height, image.height, scaleY);

    // Across first: each source row once, into the sums of the target columns.
    std::vector<float> across(std::size_t(bitmap.height) * std::size_t(image.width));
    std::vector<float> grey(std::size_t(bitmap.width));
    const float zero = bitmap.grey[0];
    const float one = bitmap.grey[1];
    for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* bits = &bitmap.bits[std::size_t(y) * std::size_t(bitmap.stride)];
        for (int x = 0; x < bitmap.width; ++x) {
            grey[std::size_t(x)] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? one : zero;
        }
        float* out = &across[std::size_t(y) * std::size_t(image.width)];
        for (int column = 0; column < image.width; ++column) {
            const Span& span = columns[std::size_t(column)];
            float sum = 0;
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                sum += span.weights[k] * grey[std::size_t(span.first) + k];
            }
            out[column] = sum;
        }
    }

    // Then down, dividing by the area each target pixel covers.
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    const double area = scaleX * scaleY;
    std::vector<float> sum(std::size_t(image.width));
    for (int row = 0; row < image.height; ++row) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Span& span = rows[std::size_t(row)];
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const float weight = span.weights[k];
            const float* line = &across[(std::size_t(span.first) + k) * std::size_t(image.width)];
            for (int column = 0; column < image.width; ++column) {
                sum[std::size_t(column)] += weight * line[column];
            }
        }
        std::uint8_t* out = &image.pixels[std::size_t(row) * std::size_t(image.width)];
        for (int column = 0; column < image.width; ++column) {
            out[column] =
                std::uint8_t(std::clamp(std::lround(sum[std::size_t(column)] / area), 0L, 255L));
        }
    }
    return image;
}

}  // namespace forms

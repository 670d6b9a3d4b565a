// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The area average of one target pixel of a reduced 1-bit bitmap, computed the slow way in
// doubles: the yardstick the halftone reduction is measured against (tests and benchmarks).

#include <algorithm>

#include "metafile.h"

namespace yardstick {

// `scaleX`, `scaleY`: source pixels per target pixel.
inline double ExactAverage(const forms::MonoBitmap& b, double scaleX, double scaleY, int x, int y) {
    double sum = 0;
    for (int by = int(y * scaleY); by < std::min(b.height, int((y + 1) * scaleY) + 1); ++by) {
        const double h = std::min((y + 1) * scaleY, by + 1.0) - std::max(y * scaleY, double(by));
        for (int bx = int(x * scaleX); bx < std::min(b.width, int((x + 1) * scaleX) + 1); ++bx) {
            const double w =
                std::min((x + 1) * scaleX, bx + 1.0) - std::max(x * scaleX, double(bx));
            if (w > 0 && h > 0) {
                sum += w * h * b.grey[b.Pixel(bx, by)];
            }
        }
    }
    return sum / (scaleX * scaleY);
}

}  // namespace yardstick

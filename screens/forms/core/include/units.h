// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runtime's units. Descriptions give lengths in twips (1/1440 inch) and font sizes in
// points; the toolkit lays out in logical pixels, 96 to the inch.

#include <cmath>

namespace forms {

inline constexpr int kTwipsPerPixel = 15;

// A length in whole pixels, to the nearest.
constexpr int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// A length in pixels and fractions of one, as a picture is scaled to it.
constexpr double TwipsToExactPixels(int twips) {
    return double(twips) / kTwipsPerPixel;
}

// A font size in whole pixels, to the nearest: a point is 96/72 pixels.
inline int PointsToPixels(double points) {
    return int(std::lround(points * 96.0 / 72.0));
}

}  // namespace forms

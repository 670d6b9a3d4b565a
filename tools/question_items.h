// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ten printed test items, as their pictures show them. The derivation of every answer is in
// assets/ITEMS.md.

#include <array>

namespace pictures {

struct Item {
    int widthTwips;  // natural size of the picture
    int heightTwips;
    int bitmapWidth;  // the scan, in pixels at 300 dots per inch
    int bitmapHeight;
    bool blankText;
    const char* statement;  // rich text
    std::array<const char*, 5> options;
    // The statement and the options as a teacher reads them aloud: numbers, units and formulas
    // in words, the picture's graph described. The picture carries it as its description.
    const char* speech;
    bool speedGraph;           // the item refers to a drawn speed-time graph
    int hiddenRightTwips = 0;  // a strip at the right that its window does not show
};

extern const std::array<Item, 10> kItems;

// The points that the speed-time graph's line runs through, straight from each to the next.
struct GraphPoint {
    int seconds;
    int metresPerSecond;
};
constexpr std::array<GraphPoint, 3> kSpeedGraph = {{{0, 0}, {2, 4}, {4, 0}}};

}  // namespace pictures

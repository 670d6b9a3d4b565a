// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes pictures in the program's metafile form: a placeable header, then a memory metafile
// whose one drawing is a 1-bit bitmap stretched in halftone mode over the whole window, with the
// picture's spoken description in a comment before it.

#include <cstdint>
#include <string>
#include <vector>

#include "metafile.h"

namespace pictures {

struct PictureSpec {
    int widthTwips = 0;  // the natural size
    int heightTwips = 0;
    forms::MonoBitmap bitmap;  // rows top to bottom; pixel value 1 is white
    bool blankText = false;    // one blank drawn transparently, as some producers leave behind
    std::string comment;
    std::string description;  // spoken, UTF-8: written after the marker, in a comment of its own
};

std::vector<std::uint8_t> WriteMetafile(const PictureSpec& picture);

// The window extent for a natural size in twips: logical units of 1/600 inch.
inline int WindowUnits(int twips) {
    return (twips * 5 + 6) / 12;
}

}  // namespace pictures

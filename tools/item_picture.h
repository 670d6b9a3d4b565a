// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture of one printed item, as the program carries it: the item set at 300 dots per inch
// into a bitmap of the scan's exact size, reduced to black and white, with the item's spoken text
// as the picture's description, written as a placeable metafile.

#include <cstdint>
#include <vector>

#include "question_items.h"

namespace pictures {

// The metafile of question `question` (1 to 10), whose item that is.
std::vector<std::uint8_t> ItemPicture(const Item& item, int question);

}  // namespace pictures

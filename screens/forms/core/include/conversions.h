// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

// Text to double: the value of the number the text begins with, blanks (space, tab, no-break
// space) around it ignored. The number is an optional sign, ASCII digits, at most one decimal
// separator ("." or ",": a Russian student writes 3,5) and an exponent that counts only when a
// digit follows its "e". A text that begins with no number gives 0. A number too large or too
// small for a double gives NaN, which equals every other value as little as it equals itself.
// Runs in time linear in the text's length and never fails.
double TextToNumber(std::string_view text);

// Decimal digits, no leading zeros, no leading blank; "-" before a negative value.
std::string IntegerToText(std::int16_t value);

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversions.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace forms {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the blank that starts `text` at `at`, or 0.
std::size_t BlankAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    if (text[at] == ' ' || text[at] == '\t') {
        return 1;
    }
    // U+00A0 NO-BREAK SPACE in UTF-8; a pasted number often brings one along.
    if (text.compare(at, 2, "\xC2\xA0") == 0) {
        return 2;
    }
    return 0;
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace

double TextToNumber(std::string_view text) {
    std::size_t at = 0;
    while (std::size_t blank = BlankAt(text, at)) {
        at += blank;
    }

    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }

    // Find the longest prefix that is a number; the parsing of its value is left to from_chars,
    // which is exact and ignores the locale.
    const std::size_t begin = at;
    std::size_t end = SkipDigits(text, at);
    bool hasDigits = end > begin;
    std::size_t separator = std::string_view::npos;
    if (end < text.size() && (text[end] == '.' || text[end] == ',')) {
        const std::size_t fractionEnd = SkipDigits(text, end + 1);
        if (fractionEnd > end + 1) {
            separator = end;
            end = fractionEnd;
            hasDigits = true;
        }
    }
    if (!hasDigits) {
        return 0.0;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        if (exponentEnd > exponent) {
            end = exponentEnd;
        }
    }

    std::string number(text.substr(begin, end - begin));
    if (separator != std::string_view::npos) {
        number[separator - begin] = '.';
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        return std::nan("");
    }
    return negative ? -value : value;
}

std::string IntegerToText(std::int16_t value) {
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace forms

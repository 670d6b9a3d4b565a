// SPDX-License-Identifier: GPL-3.0-or-later
#include "metafile_writer.h"

#include <algorithm>

namespace pictures {
namespace {

namespace wmf = forms::wmf;

class Bytes {
public:
    void U8(unsigned value) { data.push_back(std::uint8_t(value)); }
    void U16(unsigned value) {
        U8(value & 0xFF);
        U8((value >> 8) & 0xFF);
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void Text(const std::string& text) {
        for (char c : text) {
            U8(std::uint8_t(c));
        }
    }
    void PadToWord() {
        if (data.size() % 2 != 0) {
            U8(0);
        }
    }
    std::vector<std::uint8_t> data;
};

// One record: size in words, function, parameters.
void Record(Bytes& out, std::uint16_t function, const Bytes& parameters) {
    out.U32(std::uint32_t(3 + parameters.data.size() / 2));
    out.U16(function);
    out.data.insert(out.data.end(), parameters.data.begin(), parameters.data.end());
}

Bytes Words(std::initializer_list<int> words) {
    Bytes parameters;
    for (int word : words) {
        parameters.U16(unsigned(word) & 0xFFFF);
    }
    return parameters;
}

Bytes Comment(const std::string& text) {
    Bytes parameters;
    parameters.U16(wmf::kMfComment);
    parameters.U16(unsigned(text.size()));
    parameters.Text(text);
    parameters.PadToWord();
    return parameters;
}

Bytes SerifFont(int height) {
    Bytes parameters;
    parameters.U16(unsigned(-height) & 0xFFFF);  // character height
    parameters.U16(0);                           // width, escapement, orientation
    parameters.U16(0);
    parameters.U16(0);
    parameters.U16(400);                                           // weight
    for (unsigned byte : {0u, 0u, 0u, 204u, 0u, 0u, 0u, 0x12u}) {  // italic … pitch and family
        parameters.U8(byte);
    }
    parameters.Text("Liberation Serif");
    parameters.U8(0);
    parameters.PadToWord();
    return parameters;
}

Bytes StretchDib(const PictureSpec& picture) {
    const forms::MonoBitmap& bitmap = picture.bitmap;
    Bytes parameters;
    parameters.U32(wmf::kSrcCopy);
    parameters.U16(0);  // RGB colours
    const int extentX = WindowUnits(picture.widthTwips);
    const int extentY = WindowUnits(picture.heightTwips);
    for (int word : {bitmap.height, bitmap.width, 0, 0, extentY, extentX, -3, 3}) {
        parameters.U16(unsigned(word) & 0xFFFF);
    }
    const std::uint32_t imageBytes = std::uint32_t(bitmap.stride) * std::uint32_t(bitmap.height);
    parameters.U32(40);
    parameters.U32(std::uint32_t(bitmap.width));
    parameters.U32(std::uint32_t(bitmap.height));  // rows bottom up
    parameters.U16(1);
    parameters.U16(1);
    parameters.U32(0);
    parameters.U32(imageBytes);
    // The resolution the items' pages are drawn at, for other readers; the program's reader
    // takes the size from the bounding box alone.
    constexpr std::uint32_t kPixelsPerMetre = 11811;  // 300 dots per inch
    parameters.U32(kPixelsPerMetre);
    parameters.U32(kPixelsPerMetre);
    parameters.U32(2);
    parameters.U32(2);
    for (std::uint8_t grey : bitmap.grey) {
        parameters.U8(grey);
        parameters.U8(grey);
        parameters.U8(grey);
        parameters.U8(0);
    }
    for (int row = bitmap.height - 1; row >= 0; --row) {
        const auto begin = bitmap.bits.begin() + std::ptrdiff_t(row) * bitmap.stride;
        parameters.data.insert(parameters.data.end(), begin, begin + bitmap.stride);
    }
    return parameters;
}

}  // namespace

std::vector<std::uint8_t> WriteMetafile(const PictureSpec& picture) {
    Bytes records;
    Record(records, wmf::kEscape, Comment(picture.comment));
    std::string description(wmf::kDescriptionMarker);
    description += '\0';
    Record(records, wmf::kEscape, Comment(description + picture.description));
    Record(records, wmf::kSetWindowOrg, Words({-3, 3}));
    Record(records, wmf::kSetWindowExt,
           Words({WindowUnits(picture.heightTwips), WindowUnits(picture.widthTwips)}));
    Record(records, wmf::kCreateFontIndirect, SerifFont(50));
    Record(records, wmf::kSelectObject, Words({0}));
    Record(records, wmf::kSetStretchBltMode, Words({wmf::kHalftone}));
    Record(records, wmf::kStretchDib, StretchDib(picture));
    Record(records, wmf::kSetStretchBltMode, Words({wmf::kBlackOnWhite}));
    if (picture.blankText) {
        Record(records, wmf::kCreateFontIndirect, SerifFont(42));
        Record(records, wmf::kSelectObject, Words({1}));
        Record(records, wmf::kSetBkMode, Words({wmf::kTransparent}));
        Bytes text = Words({1});
        text.Text(" ");
        text.PadToWord();
        text.U16(unsigned(WindowUnits(picture.heightTwips) - 40));  // y, then x
        text.U16(unsigned(WindowUnits(picture.widthTwips) - 40));
        Record(records, wmf::kTextOut, text);
    }
    Record(records, wmf::kEscape, Comment("end of picture"));
    Record(records, wmf::kEof, Bytes());

    // The largest record, for the header.
    std::uint32_t largest = 0;
    for (std::size_t at = 0; at < records.data.size();) {
        const std::uint32_t words = records.data[at] | records.data[at + 1] << 8 |
                                    records.data[at + 2] << 16 |
                                    std::uint32_t(records.data[at + 3]) << 24;
        largest = std::max(largest, words);
        at += std::size_t(words) * 2;
    }

    Bytes file;
    file.U32(wmf::kPlaceableKey);
    file.U16(0);  // handle
    file.U16(0);  // bounding box
    file.U16(0);
    file.U16(unsigned(picture.widthTwips));
    file.U16(unsigned(picture.heightTwips));
    file.U16(1440);
    file.U32(0);
    file.U16(wmf::PlaceableChecksum(std::span(file.data).first<20>()));

    file.U16(1);  // memory metafile
    file.U16(9);
    file.U16(0x0300);
    file.U32(std::uint32_t((18 + records.data.size()) / 2));
    file.U16(picture.blankText ? 2 : 1);
    file.U32(largest);
    file.U16(0);
    file.data.insert(file.data.end(), records.data.begin(), records.data.end());
    return file.data;
}

}  // namespace pictures

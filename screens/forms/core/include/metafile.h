// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A strict reader of the pictures the program carries: placeable Windows metafiles whose one
// drawing is a black-and-white bitmap stretched over the whole picture in halftone mode, and
// which carry, in a comment of their own, the spoken description of what they show. It
// accepts exactly what it can draw faithfully and rejects everything else: the error names the
// check that failed, and its message says what was found at which byte offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class MetafileError : public std::runtime_error {
public:
    // The check that failed.
    enum class Kind {
        // The file as a whole and its two headers.
        Truncated,  // the file ends inside a header or a record header
        NotPlaceable,
        Handle,
        BoundingBox,
        UnitsPerInch,
        Reserved,
        Checksum,
        MetafileType,
        HeaderSize,
        Version,
        FileSize,        // the declared size is not the file's
        TooManyObjects,  // more objects declared than any picture needs
        HeaderParameters,
        LargestRecord,  // the declared largest record is not the largest
        ObjectCount,    // the declared object count is not the most in use at once
        // Records.
        RecordSize,  // a record size that does not fit in what is left of the file
        NoEndRecord,
        AfterEnd,  // bytes after the end record
        UnknownRecord,
        RecordTooShort,  // the record ends before what it holds
        RecordTooLong,   // the record holds more than its function reads
        WindowExtent,
        StretchMode,
        BackgroundMode,
        Escape,  // an escape other than a comment
        FaceName,
        ObjectOverflow,  // more objects created than declared
        NoSuchObject,
        TextLength,
        TextShows,  // text that is not a blank drawn transparently
        SecondBitmap,
        RasterOperation,
        ColourUsage,
        BitmapBeforeWindow,
        BitmapOutsideWindow,  // the bitmap does not cover exactly the window
        NotHalftone,
        SourceRectangle,  // the source is not the whole bitmap
        NoBitmap,
        // The bitmap inside its record.
        BitmapHeader,
        BitmapSize,
        Planes,
        BitsPerPixel,
        Compression,
        ImageSize,
        ColoursUsed,
        ImportantColours,
        NotGrey,  // a colour table entry that is not a grey
        // The spoken description: malformed, a second one, or none.
        Description,
    };

    MetafileError(Kind kind, std::size_t offset, const std::string& what);

    Kind kind() const { return kind_; }
    std::size_t offset() const { return offset_; }  // in the file, of what failed the check

private:
    Kind kind_;
    std::size_t offset_;
};

// A 1-bit bitmap, rows top to bottom, each `stride` bytes, the leftmost pixel in the high bit.
struct MonoBitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bits;
    std::array<std::uint8_t, 2> grey{};  // the grey level of pixel values 0 and 1

    // The bytes of a row of `width` pixels: whole 32-bit words, as in a device-independent
    // bitmap.
    static constexpr int StrideFor(int width) { return (width + 31) / 32 * 4; }

    // A bitmap of that size with every pixel 0.
    static MonoBitmap OfSize(int width, int height) {
        MonoBitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = StrideFor(width);
        bitmap.bits.assign(std::size_t(bitmap.stride) * std::size_t(height), 0);
        return bitmap;
    }

    bool Pixel(int x, int y) const { return (bits[ByteOf(x, y)] & BitOf(x)) != 0; }
    void Set(int x, int y, bool value) {
        std::uint8_t& byte = bits[ByteOf(x, y)];
        byte = std::uint8_t(value ? byte | BitOf(x) : byte & ~BitOf(x));
    }

private:
    std::size_t ByteOf(int x, int y) const {
        return std::size_t(y) * std::size_t(stride) + std::size_t(x / 8);
    }
    static std::uint8_t BitOf(int x) { return std::uint8_t(0x80 >> (x % 8)); }
};

namespace wmf {
// Record functions the reader knows.
enum Function : std::uint16_t {
    kEof = 0x0000,
    kSetBkMode = 0x0102,
    kSetStretchBltMode = 0x0107,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kCreateFontIndirect = 0x02FB,
    kTextOut = 0x0521,
    kEscape = 0x0626,
    kStretchDib = 0x0F43,
};
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;
inline constexpr std::uint16_t kMfComment = 0x000F;
inline constexpr std::uint16_t kBlackOnWhite = 1;
inline constexpr std::uint16_t kHalftone = 4;
inline constexpr std::uint16_t kTransparent = 1;
// A comment whose data begins with this marker, a NUL byte after it, holds the picture's spoken
// description in UTF-8. The number after the last colon is the record's version.
inline constexpr std::string_view kDescriptionMarker = "mechanics-test:speech:1";

// The placeable header's checksum: the exclusive or of the ten 16-bit little-endian words before
// it.
inline std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, 20> header) {
    std::uint16_t checksum = 0;
    for (std::size_t at = 0; at < header.size(); at += 2) {
        checksum ^= std::uint16_t(header[at] | header[at + 1] << 8);
    }
    return checksum;
}
}  // namespace wmf

struct Metafile {
    int widthTwips = 0;  // the natural size: the bounding box at 1440 units to the inch
    int heightTwips = 0;
    MonoBitmap bitmap;
    // What the picture shows, in words, for those who cannot see it: UTF-8, without NULs.
    std::string description;
};

// Reads and checks a whole placeable metafile; throws MetafileError.
Metafile ReadMetafile(std::span<const std::uint8_t> file);

}  // namespace forms

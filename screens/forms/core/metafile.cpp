// SPDX-License-Identifier: GPL-3.0-or-later
#include "metafile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace forms {

MetafileError::MetafileError(Kind kind, std::size_t offset, const std::string& what)
    : std::runtime_error("offset " + std::to_string(offset) + ": " + what),
      kind_(kind),
      offset_(offset) {}

namespace {

using Kind = MetafileError::Kind;

constexpr std::size_t kPlaceableHeaderBytes = 22;
constexpr std::size_t kRecordHeaderBytes = 6;
constexpr std::uint32_t kBitmapInfoHeaderBytes = 40;
constexpr std::size_t kFaceNameBytes = 32;  // the longest face name, its terminating zero included
// Far beyond any picture a screen can show; keeps every size computation small.
constexpr int kLargestBitmapSide = 16384;
constexpr int kMostObjects = 16;

[[noreturn]] void Fail(Kind kind, std::size_t offset, const std::string& what) {
    throw MetafileError(kind, offset, what);
}

std::string Hex(std::uint32_t value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
    return text;
}

// Reads little-endian fields from a bounded span; every read is checked against the end, and
// running out fails with the kind given (a file cut short, a record too short for its contents).
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t base, Kind shortKind)
        : bytes_(bytes), base_(base), shortKind_(shortKind) {}

    std::size_t Offset() const { return base_ + at_; }
    std::size_t Left() const { return bytes_.size() - at_; }

    void Need(std::size_t count, const char* what) const {
        if (Left() < count) {
            Fail(shortKind_, Offset(),
                 std::string(what) + " needs " + std::to_string(count) + " bytes, only " +
                     std::to_string(Left()) + " are left");
        }
    }
    std::span<const std::uint8_t> Bytes(std::size_t count, const char* what) {
        Need(count, what);
        field_ = at_;
        at_ += count;
        return bytes_.subspan(field_, count);
    }
    std::uint8_t U8(const char* what) { return Bytes(1, what)[0]; }
    std::uint16_t U16(const char* what) {
        const auto b = Bytes(2, what);
        return std::uint16_t(b[0] | b[1] << 8);
    }
    std::int16_t I16(const char* what) { return std::int16_t(U16(what)); }
    std::uint32_t U32(const char* what) {
        const auto b = Bytes(4, what);
        return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    }
    std::int32_t I32(const char* what) { return std::int32_t(U32(what)); }

    // Fails at the offset of the field read last.
    [[noreturn]] void Reject(Kind kind, const std::string& what) const {
        Fail(kind, base_ + field_, what);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    Kind shortKind_;
    std::size_t at_ = 0;
    std::size_t field_ = 0;
};

void ReadPlaceableHeader(Reader& in, Metafile& picture) {
    in.Need(kPlaceableHeaderBytes, "the placeable header");
    const std::uint16_t checksum =
        wmf::PlaceableChecksum(Reader(in).Bytes(20, "the placeable header").first<20>());
    if (const std::uint32_t key = in.U32("key"); key != wmf::kPlaceableKey) {
        in.Reject(Kind::NotPlaceable, "not a placeable metafile (key " + Hex(key, 8) + ")");
    }
    if (in.U16("handle") != 0) {
        in.Reject(Kind::Handle, "the handle is not 0");
    }
    const std::size_t box = in.Offset();
    const int left = in.I16("bounding box");
    const int top = in.I16("bounding box");
    const int right = in.I16("bounding box");
    const int bottom = in.I16("bounding box");
    if (left != 0 || top != 0 || right <= 0 || bottom <= 0) {
        Fail(Kind::BoundingBox, box,
             "the bounding box " + std::to_string(left) + "," + std::to_string(top) + "," +
                 std::to_string(right) + "," + std::to_string(bottom) +
                 " does not start at 0,0 with a positive size");
    }
    if (const int inch = in.U16("units per inch"); inch != 1440) {
        in.Reject(Kind::UnitsPerInch, "units per inch are " + std::to_string(inch) + ", not 1440");
    }
    if (in.U32("reserved") != 0) {
        in.Reject(Kind::Reserved, "the reserved field is not 0");
    }
    if (in.U16("checksum") != checksum) {
        in.Reject(Kind::Checksum, "the checksum does not match the header");
    }
    picture.widthTwips = right;
    picture.heightTwips = bottom;
}

// What the metafile header declares about the records, and where, for the checks at the end.
struct Declared {
    std::size_t objects = 0;
    std::size_t objectsAt = 0;
    std::uint32_t largestRecord = 0;
    std::size_t largestRecordAt = 0;
};

Declared ReadMetaHeader(Reader& in) {
    const std::size_t start = in.Offset();
    in.Need(18, "the metafile header");
    if (const int type = in.U16("type"); type != 1) {
        in.Reject(Kind::MetafileType,
                  "metafile type " + std::to_string(type) + " is not 1 (memory)");
    }
    if (const int words = in.U16("header size"); words != 9) {
        in.Reject(Kind::HeaderSize, "header size " + std::to_string(words) + " words is not 9");
    }
    if (const unsigned version = in.U16("version"); version != 0x0300) {
        in.Reject(Kind::Version, "version " + Hex(version) + " is not 0x0300");
    }
    const std::size_t metafileBytes = in.Offset() - start + in.Left();
    if (const std::uint32_t size = in.U32("file size");
        metafileBytes % 2 != 0 || size != metafileBytes / 2) {
        in.Reject(Kind::FileSize, "declared size " + std::to_string(size) +
                                      " words does not match the " + std::to_string(metafileBytes) +
                                      " bytes that follow the placeable header");
    }
    Declared declared;
    declared.objectsAt = in.Offset();
    declared.objects = in.U16("object count");
    if (declared.objects > kMostObjects) {
        in.Reject(Kind::TooManyObjects, std::to_string(declared.objects) +
                                            " objects are more than " +
                                            std::to_string(kMostObjects));
    }
    declared.largestRecordAt = in.Offset();
    declared.largestRecord = in.U32("largest record");
    if (in.U16("parameter count") != 0) {
        in.Reject(Kind::HeaderParameters, "the parameter count is not 0");
    }
    return declared;
}

// The bitmap of a StretchDIB record, whose source rectangle must be all of it.
MonoBitmap ReadDib(Reader& in, int sourceWidth, int sourceHeight, std::size_t sourceAt) {
    if (const std::uint32_t size = in.U32("bitmap header"); size != kBitmapInfoHeaderBytes) {
        in.Reject(Kind::BitmapHeader,
                  "bitmap header of " + std::to_string(size) + " bytes is not 40");
    }
    const std::size_t sizeAt = in.Offset();
    const std::int32_t width = in.I32("bitmap width");
    const std::int32_t height = in.I32("bitmap height");
    if (width <= 0 || width > kLargestBitmapSide || height == 0 || height < -kLargestBitmapSide ||
        height > kLargestBitmapSide) {
        Fail(Kind::BitmapSize, sizeAt,
             "bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is outside 1 to " + std::to_string(kLargestBitmapSide));
    }
    // A negative height stores the rows top down, a positive one bottom up.
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    if (in.U16("planes") != 1) {
        in.Reject(Kind::Planes, "the bitmap has more than one plane");
    }
    if (const int bits = in.U16("bits per pixel"); bits != 1) {
        in.Reject(Kind::BitsPerPixel,
                  "the bitmap has " + std::to_string(bits) + " bits per pixel, not 1");
    }
    if (const std::uint32_t compression = in.U32("compression"); compression != 0) {
        in.Reject(Kind::Compression,
                  "the bitmap is compressed (" + std::to_string(compression) + ")");
    }
    MonoBitmap bitmap = MonoBitmap::OfSize(width, rows);
    const std::size_t stride = std::size_t(bitmap.stride);
    if (const std::uint32_t declared = in.U32("image size");
        declared != 0 && declared != bitmap.bits.size()) {
        in.Reject(Kind::ImageSize, "image size " + std::to_string(declared) + " does not match " +
                                       std::to_string(bitmap.bits.size()) + " bytes of rows");
    }
    // The picture's size is its bounding box's: the bitmap's own resolution says nothing here.
    in.Bytes(8, "resolution");
    if (const std::uint32_t used = in.U32("colours used"); used != 0 && used != 2) {
        in.Reject(Kind::ColoursUsed, std::to_string(used) + " colours in a 1-bit bitmap");
    }
    if (in.U32("important colours") > 2) {
        in.Reject(Kind::ImportantColours, "more than 2 important colours in a 1-bit bitmap");
    }
    for (std::uint8_t& grey : bitmap.grey) {
        const auto entry = in.Bytes(4, "colour table");  // blue, green, red, unused
        if (entry[0] != entry[1] || entry[1] != entry[2]) {
            in.Reject(Kind::NotGrey, "colour table entry is not a grey");
        }
        grey = entry[2];
    }
    if (sourceWidth != width || sourceHeight != rows) {
        Fail(Kind::SourceRectangle, sourceAt,
             "the source rectangle " + std::to_string(sourceWidth) + " x " +
                 std::to_string(sourceHeight) + " is not the whole bitmap");
    }
    const auto rowBytes = in.Bytes(bitmap.bits.size(), "the bitmap's rows");
    for (int row = 0; row < rows; ++row) {
        const int from = topDown ? row : rows - 1 - row;
        std::copy_n(rowBytes.begin() + std::ptrdiff_t(std::size_t(from) * stride), stride,
                    bitmap.bits.begin() + std::ptrdiff_t(std::size_t(row) * stride));
    }
    return bitmap;
}

struct Point {
    int x = 0;
    int y = 0;
};

struct DrawingState {
    std::optional<Point> origin, extent;
    int stretchMode = wmf::kBlackOnWhite;
    int backgroundMode = 2;  // opaque
    std::vector<bool> objectInUse;
    std::size_t objectsInUse = 0;
    std::size_t mostObjectsInUse = 0;
    bool bitmapDrawn = false;
    bool described = false;
};

// The marker without its version: any comment that begins so is meant as a description.
constexpr std::string_view kDescriptionFamily =
    wmf::kDescriptionMarker.substr(0, wmf::kDescriptionMarker.rfind(':') + 1);

bool IsDescription(std::span<const std::uint8_t> data) {
    return data.size() >= kDescriptionFamily.size() &&
           std::equal(kDescriptionFamily.begin(), kDescriptionFamily.end(), data.begin());
}

// Where the first byte lies that does not belong to well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), or the size when there is none.
std::size_t FirstNonUtf8(std::span<const std::uint8_t> text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint8_t lead = text[at];
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return at;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const std::size_t next = at + i;
            if (next == text.size()) {
                return at;  // cut off at the end
            }
            const std::uint8_t byte = text[next];
            if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) {
                return next;
            }
        }
        at += length;
    }
    return text.size();
}

// The text of a comment that IsDescription, which lies at `dataAt` in the file.
std::string ReadDescription(std::span<const std::uint8_t> data, std::size_t dataAt) {
    const std::size_t marker = wmf::kDescriptionMarker.size();
    if (data.size() <= marker ||
        !std::equal(wmf::kDescriptionMarker.begin(), wmf::kDescriptionMarker.end(), data.begin()) ||
        data[marker] != 0) {
        Fail(Kind::Description, dataAt,
             "a spoken description without the marker " + std::string(wmf::kDescriptionMarker) +
                 " and its NUL");
    }
    const auto text = data.subspan(marker + 1);
    const std::size_t textAt = dataAt + marker + 1;
    if (text.empty()) {
        Fail(Kind::Description, textAt, "the spoken description is empty");
    }
    if (const auto nul = std::find(text.begin(), text.end(), 0); nul != text.end()) {
        Fail(Kind::Description, textAt + std::size_t(nul - text.begin()),
             "a NUL inside the spoken description");
    }
    if (const std::size_t bad = FirstNonUtf8(text); bad != text.size()) {
        Fail(Kind::Description, textAt + bad, "the spoken description is not UTF-8");
    }
    return std::string(text.begin(), text.end());
}

void ReadWindowOrigin(Reader& in, DrawingState& state) {
    const int y = in.I16("window origin");
    const int x = in.I16("window origin");
    state.origin = Point{x, y};
}

void ReadWindowExtent(Reader& in, std::size_t recordStart, DrawingState& state) {
    const int y = in.I16("window extent");
    const int x = in.I16("window extent");
    if (x <= 0 || y <= 0) {
        Fail(Kind::WindowExtent, recordStart, "the window extent is not positive");
    }
    state.extent = Point{x, y};
}

void ReadStretchMode(Reader& in, DrawingState& state) {
    const int mode = in.U16("stretch mode");
    if (mode < 1 || mode > 4) {
        in.Reject(Kind::StretchMode, "stretch mode " + std::to_string(mode) + " is unknown");
    }
    state.stretchMode = mode;
}

void ReadBackgroundMode(Reader& in, DrawingState& state) {
    const int mode = in.U16("background mode");
    if (mode != 1 && mode != 2) {
        in.Reject(Kind::BackgroundMode, "background mode " + std::to_string(mode) + " is unknown");
    }
    state.backgroundMode = mode;
}

// A comment: skipped, unless it is the picture's one spoken description.
void ReadEscape(Reader& in, std::size_t recordStart, Metafile& picture, DrawingState& state) {
    if (const unsigned escape = in.U16("escape function"); escape != wmf::kMfComment) {
        in.Reject(Kind::Escape, "escape " + Hex(escape) + " is not a comment");
    }
    const std::size_t count = in.U16("comment length");
    const std::size_t dataAt = in.Offset();
    const auto data = in.Bytes(count, "the comment");
    in.Bytes(count % 2, "the comment's padding");  // to a whole word
    if (!IsDescription(data)) {
        return;
    }
    if (state.described) {
        Fail(Kind::Description, recordStart, "a second spoken description");
    }
    picture.description = ReadDescription(data, dataAt);
    state.described = true;
}

// The face name ends with a zero, then the record with the padding to a whole word.
void SkipFaceName(Reader& in) {
    const std::size_t nameAt = in.Offset();
    const std::size_t limit = std::min(in.Left(), kFaceNameBytes);
    std::size_t name = 0;
    do {
        if (name == limit) {
            Fail(Kind::FaceName, nameAt,
                 "no zero ends the face name within " + std::to_string(limit) + " bytes");
        }
        ++name;
    } while (in.U8("the face name") != 0);
    in.Bytes(name % 2, "the face name's padding");
}

// A new object takes the lowest free place of those the header declares.
void CreateObject(std::size_t recordStart, DrawingState& state) {
    const auto it = std::find(state.objectInUse.begin(), state.objectInUse.end(), false);
    if (it == state.objectInUse.end()) {
        Fail(Kind::ObjectOverflow, recordStart,
             "more objects are created than the header declares");
    }
    *it = true;
    state.mostObjectsInUse = std::max(state.mostObjectsInUse, ++state.objectsInUse);
}

// A font the producing program selected; nothing here draws text that shows.
void ReadFont(Reader& in, std::size_t recordStart, DrawingState& state) {
    in.Bytes(18, "the font");
    SkipFaceName(in);
    CreateObject(recordStart, state);
}

void ReadObjectUse(std::uint16_t function, Reader& in, DrawingState& state) {
    const std::size_t index = in.U16("object index");
    if (index >= state.objectInUse.size() || !state.objectInUse[index]) {
        in.Reject(Kind::NoSuchObject, "object " + std::to_string(index) + " does not exist");
    }
    if (function == wmf::kDeleteObject) {
        state.objectInUse[index] = false;
        --state.objectsInUse;
    }
}

void ReadTextOut(Reader& in, std::size_t recordStart, const DrawingState& state) {
    const int length = in.I16("text length");
    if (length < 0) {
        in.Reject(Kind::TextLength, "negative text length");
    }
    const auto text = in.Bytes(std::size_t(length + 1) / 2 * 2, "the text");
    in.I16("text position");
    in.I16("text position");
    // Only a blank on a transparent background leaves nothing to draw.
    if (!std::all_of(text.begin(), text.begin() + length,
                     [](std::uint8_t c) { return c == ' '; }) ||
        state.backgroundMode != wmf::kTransparent) {
        Fail(Kind::TextShows, recordStart, "text other than a blank drawn transparently");
    }
}

// A rectangle of the bitmap record: the part of the bitmap drawn, or where it is drawn.
struct Area {
    std::size_t at = 0;  // where it lies in the file
    int x = 0, y = 0, width = 0, height = 0;
};

// Stored as height, width, y, x.
Area ReadArea(Reader& in, const char* what) {
    Area r;
    r.at = in.Offset();
    r.height = in.I16(what);
    r.width = in.I16(what);
    r.y = in.I16(what);
    r.x = in.I16(what);
    return r;
}

// The one bitmap, drawn in halftone over the whole window that the records before it set.
void ReadStretchDib(Reader& in, std::size_t recordStart, Metafile& picture, DrawingState& state) {
    if (state.bitmapDrawn) {
        Fail(Kind::SecondBitmap, recordStart, "a second bitmap");
    }
    if (const std::uint32_t rop = in.U32("raster operation"); rop != wmf::kSrcCopy) {
        in.Reject(Kind::RasterOperation,
                  "raster operation " + Hex(rop, 8) + " is not a plain copy");
    }
    if (in.U16("colour usage") != 0) {
        in.Reject(Kind::ColourUsage, "the bitmap's colours are not RGB");
    }
    const Area source = ReadArea(in, "source rectangle");
    const Area destination = ReadArea(in, "destination rectangle");
    if (!state.origin || !state.extent) {
        Fail(Kind::BitmapBeforeWindow, recordStart, "the bitmap comes before the window is set");
    }
    if (destination.x != state.origin->x || destination.y != state.origin->y ||
        destination.width != state.extent->x || destination.height != state.extent->y) {
        Fail(Kind::BitmapOutsideWindow, destination.at,
             "the bitmap does not cover the whole window");
    }
    if (state.stretchMode != wmf::kHalftone) {
        Fail(Kind::NotHalftone, recordStart, "the bitmap is not stretched in halftone mode");
    }
    if (source.x != 0 || source.y != 0) {
        Fail(Kind::SourceRectangle, source.at, "the source rectangle does not start at 0,0");
    }
    picture.bitmap = ReadDib(in, source.width, source.height, source.at);
    state.bitmapDrawn = true;
}

// Reads one record's parameters; the caller checks that nothing of them is left over.
void ReadRecord(std::uint16_t function, Reader& in, std::size_t recordStart, Metafile& picture,
                DrawingState& state) {
    switch (function) {
        case wmf::kEof:
            return;
        case wmf::kSetWindowOrg:
            return ReadWindowOrigin(in, state);
        case wmf::kSetWindowExt:
            return ReadWindowExtent(in, recordStart, state);
        case wmf::kSetStretchBltMode:
            return ReadStretchMode(in, state);
        case wmf::kSetBkMode:
            return ReadBackgroundMode(in, state);
        case wmf::kEscape:
            return ReadEscape(in, recordStart, picture, state);
        case wmf::kCreateFontIndirect:
            return ReadFont(in, recordStart, state);
        case wmf::kSelectObject:
        case wmf::kDeleteObject:
            return ReadObjectUse(function, in, state);
        case wmf::kTextOut:
            return ReadTextOut(in, recordStart, state);
        case wmf::kStretchDib:
            return ReadStretchDib(in, recordStart, picture, state);
        default:
            Fail(Kind::UnknownRecord, recordStart,
                 "record function " + Hex(function) + " is not one this reader draws");
    }
}

}  // namespace

Metafile ReadMetafile(std::span<const std::uint8_t> file) {
    Metafile picture;
    Reader in(file, 0, Kind::Truncated);
    ReadPlaceableHeader(in, picture);
    const Declared declared = ReadMetaHeader(in);

    DrawingState state;
    state.objectInUse.assign(declared.objects, false);
    std::uint32_t largestRecord = 0;
    while (true) {
        const std::size_t recordStart = in.Offset();
        if (in.Left() == 0) {
            Fail(Kind::NoEndRecord, recordStart, "the file ends without an end record");
        }
        in.Need(kRecordHeaderBytes, "a record header");
        const std::uint32_t words = in.U32("record size");
        const std::uint16_t function = in.U16("record function");
        if (words < kRecordHeaderBytes / 2 ||
            std::size_t(words) * 2 - kRecordHeaderBytes > in.Left()) {
            Fail(Kind::RecordSize, recordStart,
                 "record size " + std::to_string(words) + " words does not fit in the " +
                     std::to_string(in.Left() + kRecordHeaderBytes) + " bytes left");
        }
        largestRecord = std::max(largestRecord, words);
        const std::size_t parametersAt = in.Offset();
        Reader parameters(in.Bytes(std::size_t(words) * 2 - kRecordHeaderBytes, "the record"),
                          parametersAt, Kind::RecordTooShort);
        ReadRecord(function, parameters, recordStart, picture, state);
        if (parameters.Left() != 0) {
            Fail(Kind::RecordTooLong, parameters.Offset(),
                 std::to_string(parameters.Left()) + " bytes of the record " + Hex(function) +
                     " are left over");
        }
        if (function == wmf::kEof) {
            if (in.Left() != 0) {
                Fail(Kind::AfterEnd, in.Offset(),
                     std::to_string(in.Left()) + " bytes follow the end record");
            }
            break;
        }
    }
    if (!state.bitmapDrawn) {
        Fail(Kind::NoBitmap, file.size(), "the picture has no bitmap");
    }
    if (!state.described) {
        Fail(Kind::Description, file.size(), "the picture has no spoken description");
    }
    if (declared.largestRecord != largestRecord) {
        Fail(Kind::LargestRecord, declared.largestRecordAt,
             "declared largest record " + std::to_string(declared.largestRecord) +
                 " words is not the largest, " + std::to_string(largestRecord));
    }
    if (declared.objects != state.mostObjectsInUse) {
        Fail(Kind::ObjectCount, declared.objectsAt,
             "declared " + std::to_string(declared.objects) + " objects, but at most " +
                 std::to_string(state.mostObjectsInUse) + " are in use at once");
    }
    return picture;
}

}  // namespace forms

/*
 * Parses a placeable Windows metafile that must hold a single 1-bit bitmap filling its window, and
 * throws MetafileError with a file offset at the first departure from that shape. ReadMetafile
 * drives it: the placeable header, then the metafile header, then record after record until the
 * end record. Each record's parameters get a Reader of their own, and ReadRecord interprets them
 * against a DrawingState that carries window, modes and object slots from one record to the next.
 * ReadDib turns the bitmap record's payload into a MonoBitmap. Totals declared in the headers are
 * compared with what was really read.
 */
#include "metafile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace forms {
namespace {

constexpr std::size_t kPlaceableHeaderBytes = 22;
// Nine 16-bit words, the same 9 that ReadMetaHeader demands in the header size field.
constexpr std::size_t kMetaHeaderBytes = 18;
// A 4-byte size and a 2-byte function number, so the shortest possible record is 3 words.
constexpr std::size_t kRecordHeaderBytes = 6;
constexpr std::size_t kBitmapInfoHeaderBytes = 40;
// Far beyond any picture a screen can show; keeps every size computation small.
constexpr int kLargestBitmapSide = 16384;
// Caps the number of slots in DrawingState::objectInUse.
constexpr int kMostObjects = 16;

// Being noreturn, it lets callers use the checked value straight after the test, with no return or
// else branch.
[[noreturn]] void Fail(std::size_t offset, const std::string& what) {
    throw MetafileError("offset " + std::to_string(offset) + ": " + what);
}

// Pads to at least the given number of digits, so 0x300 reads 0x0300. The longest result, 0x and
// eight digits with the final zero, takes 11 of the 16 characters.
std::string Hex(std::uint32_t value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
    return text;
}

// Reads little-endian fields from a bounded span; every read is checked against the end.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t base) : bytes_(bytes), base_(base) {}

    // Position in the whole file, even when this reader covers a single record, so that error
    // messages can be matched to the file's bytes.
    std::size_t Offset() const { return base_ + at_; }
    // Cannot wrap below zero: at_ advances only after Need has found enough bytes.
    std::size_t Left() const { return bytes_.size() - at_; }

    // Checks without advancing, so the reported offset is where the short read would have begun.
    void Need(std::size_t count, const char* what) const {
        if (Left() < count) {
            Fail(Offset(), std::string(what) + " needs " + std::to_string(count) + " bytes, only " +
                               std::to_string(Left()) + " are left");
        }
    }
    std::uint8_t U8(const char* what) {
        Need(1, what);
        return bytes_[at_++];
    }
    std::uint16_t U16(const char* what) {
        Need(2, what);
        // The low byte comes first: bytes 34 12 give 0x1234. The shift binds tighter than the or,
        // so only the second byte is moved up.
        const std::uint16_t value = std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    std::int16_t I16(const char* what) { return std::int16_t(U16(what)); }
    std::uint32_t U32(const char* what) {
        // The low half is read in a statement of its own because the order in which the operands
        // of | are evaluated is not fixed; two reads in one expression could swap the halves.
        const std::uint32_t low = U16(what);
        return low | std::uint32_t(U16(what)) << 16;
    }
    std::int32_t I32(const char* what) { return std::int32_t(U32(what)); }
    std::span<const std::uint8_t> Bytes(std::size_t count, const char* what) {
        Need(count, what);
        const auto bytes = bytes_.subspan(at_, count);
        at_ += count;
        return bytes;
    }

private:
    std::span<const std::uint8_t> bytes_;
    // File offset of the first byte in bytes_: 0 for the reader over the whole file, the end of
    // the record header for a record's parameters.
    std::size_t base_;
    std::size_t at_ = 0;
};

void ReadPlaceableHeader(Reader& in, Metafile& picture) {
    const std::size_t start = in.Offset();
    in.Need(kPlaceableHeaderBytes, "the placeable header");
    // Taken over the first 20 bytes, everything before the checksum field itself. A copy of the
    // reader does this, so that the reading position of in stays at the key.
    const std::uint16_t checksum =
        wmf::PlaceableChecksum(Reader(in).Bytes(20, "the placeable header").first<20>());
    if (const std::uint32_t key = in.U32("key"); key != wmf::kPlaceableKey) {
        Fail(start, "not a placeable metafile (key " + Hex(key, 8) + ")");
    }
    if (in.U16("handle") != 0) {
        Fail(start + 4, "the handle is not 0");
    }
    const int left = in.I16("bounding box");
    const int top = in.I16("bounding box");
    const int right = in.I16("bounding box");
    const int bottom = in.I16("bounding box");
    if (left != 0 || top != 0 || right <= 0 || bottom <= 0) {
        Fail(start + 6, "the bounding box " + std::to_string(left) + "," + std::to_string(top) +
                            "," + std::to_string(right) + "," + std::to_string(bottom) +
                            " does not start at 0,0 with a positive size");
    }
    if (const int inch = in.U16("units per inch"); inch != 1440) {
        Fail(start + 14, "units per inch are " + std::to_string(inch) + ", not 1440");
    }
    if (in.U32("reserved") != 0) {
        Fail(start + 16, "the reserved field is not 0");
    }
    if (in.U16("checksum") != checksum) {
        Fail(start + 20, "the checksum does not match the header");
    }
    // With the box starting at 0,0 its right and bottom edges are its size, and at 1440 units per
    // inch those units are already twips; 2880 is a picture two inches wide.
    picture.widthTwips = right;
    picture.heightTwips = bottom;
}

// Returns the declared size of the metafile in 16-bit words.
std::uint32_t ReadMetaHeader(Reader& in, Metafile& picture, std::uint32_t& declaredLargest) {
    const std::size_t start = in.Offset();
    in.Need(kMetaHeaderBytes, "the metafile header");
    if (const int type = in.U16("type"); type != 1) {
        Fail(start, "metafile type " + std::to_string(type) + " is not 1 (memory)");
    }
    if (const int words = in.U16("header size"); words != 9) {
        Fail(start + 2, "header size " + std::to_string(words) + " words is not 9");
    }
    if (const unsigned version = in.U16("version"); version != 0x0300) {
        Fail(start + 4, "version " + Hex(version) + " is not 0x0300");
    }
    const std::uint32_t size = in.U32("file size");
    const int objects = in.U16("object count");
    if (objects > kMostObjects) {
        Fail(start + 10,
             std::to_string(objects) + " objects are more than " + std::to_string(kMostObjects));
    }
    // Handed back to the caller, since it cannot be compared until every record has been read.
    declaredLargest = in.U32("largest record");
    if (in.U16("parameter count") != 0) {
        Fail(start + 16, "the parameter count is not 0");
    }
    picture.objectCount = objects;
    return size;
}

// Reads the info header, the colour table and the rows in the order they are stored, starting
// where the reader stands. The source size comes from the drawing record and must equal the
// bitmap's own. The result has its top row first, whichever way the file stores it.
MonoBitmap ReadDib(Reader& in, int sourceWidth, int sourceHeight) {
    const std::size_t start = in.Offset();
    if (const std::uint32_t size = in.U32("bitmap header"); size != kBitmapInfoHeaderBytes) {
        Fail(start, "bitmap header of " + std::to_string(size) + " bytes is not 40");
    }
    const std::int32_t width = in.I32("bitmap width");
    const std::int32_t height = in.I32("bitmap height");
    // The lower limit on height also keeps the negation below from overflowing, as it would for
    // the most negative 32-bit value.
    if (width <= 0 || width > kLargestBitmapSide || height == 0 || height < -kLargestBitmapSide ||
        height > kLargestBitmapSide) {
        Fail(start + 4, "bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is outside 1 to " + std::to_string(kLargestBitmapSide));
    }
    // A negative height marks rows stored from the top down; a positive one, the usual case, has
    // the bottom row first.
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    if (in.U16("planes") != 1) {
        Fail(start + 12, "the bitmap has more than one plane");
    }
    if (const int bits = in.U16("bits per pixel"); bits != 1) {
        Fail(start + 14, "the bitmap has " + std::to_string(bits) + " bits per pixel, not 1");
    }
    if (const std::uint32_t compression = in.U32("compression"); compression != 0) {
        Fail(start + 16, "the bitmap is compressed (" + std::to_string(compression) + ")");
    }
    const std::size_t stride = std::size_t(MonoBitmap::StrideFor(width));
    const std::size_t imageBytes = stride * std::size_t(rows);
    // An uncompressed bitmap may leave its image size as 0, so 0 is accepted and the size computed
    // from the rows is used either way.
    if (const std::uint32_t declared = in.U32("image size");
        declared != 0 && declared != imageBytes) {
        Fail(start + 20, "image size " + std::to_string(declared) + " does not match " +
                             std::to_string(imageBytes) + " bytes of rows");
    }
    MonoBitmap bitmap;
    bitmap.xPixelsPerMetre = in.I32("resolution");
    bitmap.yPixelsPerMetre = in.I32("resolution");
    const std::uint32_t coloursUsed = in.U32("colours used");
    // 0 stands for the full table of the bit depth, which is two entries for 1 bit.
    if (coloursUsed != 0 && coloursUsed != 2) {
        Fail(start + 32, std::to_string(coloursUsed) + " colours in a 1-bit bitmap");
    }
    if (in.U32("important colours") > 2) {
        Fail(start + 36, "more than 2 important colours in a 1-bit bitmap");
    }
    // Entries are stored blue, green, red and a fourth byte that is read past without a check.
    // Equal components let one byte stand for the colour.
    for (std::uint8_t& grey : bitmap.grey) {
        const std::size_t entry = in.Offset();
        const std::uint8_t blue = in.U8("colour table");
        const std::uint8_t green = in.U8("colour table");
        const std::uint8_t red = in.U8("colour table");
        in.U8("colour table");
        if (red != green || green != blue) {
            Fail(entry, "colour table entry is not a grey");
        }
        grey = red;
    }
    // Compared with rows rather than height, which is negative for a top-down bitmap.
    if (sourceWidth != width || sourceHeight != rows) {
        Fail(start, "the source rectangle is not the whole bitmap");
    }
    const auto rowBytes = in.Bytes(imageBytes, "the bitmap's rows");
    bitmap.width = width;
    bitmap.height = rows;
    bitmap.stride = int(stride);
    bitmap.bits.resize(imageBytes);
    for (int row = 0; row < rows; ++row) {
        // For a bottom-up bitmap of 3 rows, result rows 0, 1 and 2 come from stored rows 2, 1 and
        // 0.
        const int from = topDown ? row : rows - 1 - row;
        std::copy_n(rowBytes.begin() + std::ptrdiff_t(std::size_t(from) * stride), stride,
                    bitmap.bits.begin() + std::ptrdiff_t(std::size_t(row) * stride));
    }
    return bitmap;
}

// What earlier records have set, kept for judging later ones. The window values are optional
// because 0 is a valid origin and could not also mean "not set yet". The modes begin at the values
// a drawing has before any record changes them.
struct DrawingState {
    std::optional<int> originX, originY, extentX, extentY;
    int stretchMode = wmf::kBlackOnWhite;
    int backgroundMode = 2;  // opaque
    // One entry per object slot the header declares, true while an object occupies it. Its size
    // stays fixed after ReadMetafile sets it.
    std::vector<bool> objectInUse;
    bool bitmapDrawn = false;
};

// Checks one record and applies it to the state or the picture. The reader is bounded to this
// record's parameters, so a count that is too large fails here and cannot reach into the next
// record. recordStart serves error messages alone.
void ReadRecord(std::uint16_t function, Reader& in, std::size_t recordStart, Metafile& picture,
                DrawingState& state) {
    switch (function) {
        case wmf::kSetWindowOrg:
            // Metafile records hold the arguments of the drawing call in reverse, so y comes
            // before x here and height before width further down.
            state.originY = in.I16("window origin");
            state.originX = in.I16("window origin");
            return;
        case wmf::kSetWindowExt:
            state.extentY = in.I16("window extent");
            state.extentX = in.I16("window extent");
            if (*state.extentX <= 0 || *state.extentY <= 0) {
                Fail(recordStart, "the window extent is not positive");
            }
            return;
        case wmf::kSetStretchBltMode: {
            const int mode = in.U16("stretch mode");
            if (mode < 1 || mode > 4) {
                Fail(recordStart, "stretch mode " + std::to_string(mode) + " is unknown");
            }
            // Any known mode is accepted at this point; whether it suits the bitmap is decided
            // when the bitmap is drawn.
            state.stretchMode = mode;
            return;
        }
        case wmf::kSetBkMode: {
            const int mode = in.U16("background mode");
            if (mode != 1 && mode != 2) {
                Fail(recordStart, "background mode " + std::to_string(mode) + " is unknown");
            }
            state.backgroundMode = mode;
            return;
        }
        case wmf::kEscape: {
            const unsigned escape = in.U16("escape function");
            if (escape != wmf::kMfComment) {
                Fail(recordStart, "escape " + Hex(escape) + " is not a comment");
            }
            const std::size_t count = in.U16("comment length");
            in.Bytes(count, "the comment");
            return;
        }
        case wmf::kCreateFontIndirect: {
            // A font the producing program selected; nothing here draws text that shows.
            in.Bytes(18, "the font");
            // A new object takes the lowest free slot, which is how later records know its number.
            // If slots 0 and 1 are taken and 0 is deleted, the next object becomes 0 again.
            const auto it = std::find(state.objectInUse.begin(), state.objectInUse.end(), false);
            if (it == state.objectInUse.end()) {
                Fail(recordStart, "more objects are created than the header declares");
            }
            *it = true;
            return;
        }
        case wmf::kSelectObject:
        case wmf::kDeleteObject: {
            const std::size_t index = in.U16("object index");
            // The range test must come first, as it guards the lookup after it.
            if (index >= state.objectInUse.size() || !state.objectInUse[index]) {
                Fail(recordStart, "object " + std::to_string(index) + " does not exist");
            }
            // Selecting needs no more than the existence check above; deleting frees the slot for
            // the next creation.
            if (function == wmf::kDeleteObject) {
                state.objectInUse[index] = false;
            }
            return;
        }
        case wmf::kTextOut: {
            const int length = in.I16("text length");
            // Must precede the conversion to an unsigned size, where a negative length would
            // become a huge count.
            if (length < 0) {
                Fail(recordStart, "negative text length");
            }
            // Text is padded to whole words: a length of 3 takes 4 bytes, a length of 4 also takes
            // 4. The padding is read past but left out of the blank test below, which an empty
            // text passes too.
            const auto text = in.Bytes(std::size_t(length + 1) / 2 * 2, "the text");
            // The position has no effect on a blank; reading it confirms that the record is long
            // enough to hold it.
            in.I16("text position");
            in.I16("text position");
            // Only a blank on a transparent background leaves nothing to draw.
            if (!std::all_of(text.begin(), text.begin() + length,
                             [](std::uint8_t c) { return c == ' '; }) ||
                state.backgroundMode != wmf::kTransparent) {
                Fail(recordStart, "text other than a blank drawn transparently");
            }
            ++picture.blankTexts;
            return;
        }
        case wmf::kStretchDib: {
            if (state.bitmapDrawn) {
                Fail(recordStart, "a second bitmap");
            }
            if (const std::uint32_t rop = in.U32("raster operation"); rop != wmf::kSrcCopy) {
                Fail(recordStart, "raster operation " + Hex(rop, 8) + " is not a plain copy");
            }
            if (in.U16("colour usage") != 0) {
                Fail(recordStart, "the bitmap's colours are not RGB");
            }
            const int sourceHeight = in.I16("source rectangle");
            const int sourceWidth = in.I16("source rectangle");
            const int sourceY = in.I16("source rectangle");
            const int sourceX = in.I16("source rectangle");
            const int destinationHeight = in.I16("destination rectangle");
            const int destinationWidth = in.I16("destination rectangle");
            const int destinationY = in.I16("destination rectangle");
            const int destinationX = in.I16("destination rectangle");
            // Testing x alone is enough, because each window record sets its y before its x.
            if (!state.originX || !state.extentX) {
                Fail(recordStart, "the bitmap comes before the window is set");
            }
            // With the bitmap covering exactly the window, the picture needs no placement of its
            // own: the bitmap is the whole image.
            if (destinationX != *state.originX || destinationY != *state.originY ||
                destinationWidth != *state.extentX || destinationHeight != *state.extentY) {
                Fail(recordStart, "the bitmap does not cover the whole window");
            }
            if (state.stretchMode != wmf::kHalftone) {
                Fail(recordStart, "the bitmap is not stretched in halftone mode");
            }
            if (sourceX != 0 || sourceY != 0) {
                Fail(recordStart, "the source rectangle is not the whole bitmap");
            }
            // The same reader goes on, since the bitmap header follows directly after the
            // destination rectangle.
            picture.bitmap = ReadDib(in, sourceWidth, sourceHeight);
            state.bitmapDrawn = true;
            // Copied now, so the picture keeps the window the bitmap was drawn in even if a later
            // record sets another.
            picture.windowOriginX = *state.originX;
            picture.windowOriginY = *state.originY;
            picture.windowExtentX = *state.extentX;
            picture.windowExtentY = *state.extentY;
            return;
        }
        // Refusing unknown records keeps a picture from being shown with part of its drawing
        // silently left out. The end record is handled by ReadMetafile and does not come here.
        default:
            Fail(recordStart, "record function " + Hex(function) + " is not one this reader draws");
    }
}

}  // namespace

// Returns a picture only when the whole file has passed; any failure leaves by exception and the
// partly filled result is dropped.
Metafile ReadMetafile(std::span<const std::uint8_t> file) {
    Metafile picture;
    Reader in(file, 0);
    ReadPlaceableHeader(in, picture);

    std::uint32_t declaredLargest = 0;
    const std::size_t metafileStart = in.Offset();
    const std::uint32_t declaredWords = ReadMetaHeader(in, picture, declaredLargest);
    // Cannot wrap, because ReadPlaceableHeader has already required those 22 bytes.
    const std::size_t metafileBytes = file.size() - kPlaceableHeaderBytes;
    // The declared size counts 16-bit words from the metafile header on, without the placeable
    // header. A file of 1000 bytes has 978 left, so it must declare 489.
    if (metafileBytes % 2 != 0 || declaredWords != metafileBytes / 2) {
        Fail(metafileStart + 6, "declared size " + std::to_string(declaredWords) +
                                    " words does not match the " + std::to_string(metafileBytes) +
                                    " bytes that follow the placeable header");
    }

    DrawingState state;
    // All slots start free; with a declared count of 0, the first creation fails.
    state.objectInUse.assign(std::size_t(picture.objectCount), false);
    while (true) {
        const std::size_t recordStart = in.Offset();
        // Tested apart from the header check below, so that a missing end record is told from a
        // record header cut short.
        if (in.Left() == 0) {
            Fail(recordStart, "the file ends without an end record");
        }
        in.Need(kRecordHeaderBytes, "a record header");
        const std::uint32_t words = in.U32("record size");
        const std::uint16_t function = in.U16("record function");
        // The size includes the 6 header bytes already read, so they are added back to what is
        // left: with 4 bytes remaining, at most 5 words fit. The lower bound of 3 words keeps the
        // subtraction below from wrapping.
        if (words < kRecordHeaderBytes / 2 || words > (in.Left() + kRecordHeaderBytes) / 2) {
            Fail(recordStart, "record size " + std::to_string(words) +
                                  " words does not fit in the " +
                                  std::to_string(in.Left() + kRecordHeaderBytes) + " bytes left");
        }
        picture.largestRecordWords = std::max(picture.largestRecordWords, words);
        picture.functions.push_back(function);
        // Taking the whole record here moves in to the next one, however many of the parameters
        // ReadRecord goes on to use. The base keeps offsets counted from the start of the file.
        Reader parameters(in.Bytes(std::size_t(words) * 2 - kRecordHeaderBytes, "the record"),
                          recordStart + kRecordHeaderBytes);
        if (function == wmf::kEof) {
            if (words != 3) {
                Fail(recordStart, "the end record has parameters");
            }
            // The end record must also be the last thing in the file.
            if (in.Left() != 0) {
                Fail(in.Offset(), std::to_string(in.Left()) + " bytes follow the end record");
            }
            break;
        }
        ReadRecord(function, parameters, recordStart, picture, state);
    }
    if (!state.bitmapDrawn) {
        Fail(file.size(), "the picture has no bitmap");
    }
    // The largest record is measured in words with its header, and the end record takes part in
    // the comparison too.
    if (declaredLargest != picture.largestRecordWords) {
        Fail(metafileStart + 12, "declared largest record " + std::to_string(declaredLargest) +
                                     " words is not the largest, " +
                                     std::to_string(picture.largestRecordWords));
    }
    return picture;
}

}  // namespace forms

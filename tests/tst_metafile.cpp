// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTest>

#include <functional>

#include "exact_average.h"
#include "halftone.h"
#include "metafile.h"
#include "metafile_writer.h"
#include "units.h"

using Bytes = std::vector<std::uint8_t>;
using Kind = forms::MetafileError::Kind;
namespace wmf = forms::wmf;

namespace {

// The bitmap of the fixture: 16 x 8, white above a slope from the top left corner, so that rows
// or pixels read in the wrong order show.
forms::MonoBitmap FixtureBitmap() {
    forms::MonoBitmap bitmap = forms::MonoBitmap::OfSize(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            bitmap.Set(x, y, x > 2 * y);
        }
    }
    bitmap.grey = {0, 255};
    return bitmap;
}

// Eleven bytes of UTF-8: its comment is padded to a whole word.
constexpr const char* kDescription = "проба.";

// A small valid picture of that bitmap, with a blank drawn.
Bytes ValidPicture() {
    pictures::PictureSpec picture;
    picture.widthTwips = 240;
    picture.heightTwips = 120;
    picture.bitmap = FixtureBitmap();
    picture.blankText = true;
    picture.comment = "fixture";
    picture.description = kDescription;
    return pictures::WriteMetafile(picture);
}

// The records of a picture, to take apart and put together again.
struct Record {
    std::uint16_t function;
    Bytes parameters;
};

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}
void Put16(Bytes& bytes, std::size_t at, unsigned value) {
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

void FixChecksum(Bytes& file) {
    Put16(file, 20, wmf::PlaceableChecksum(std::span(file).first<20>()));
}

std::vector<Record> Split(const Bytes& file) {
    std::vector<Record> records;
    for (std::size_t at = 40; at < file.size();) {
        const std::uint32_t words = U32(file, at);
        records.push_back({std::uint16_t(file[at + 4] | file[at + 5] << 8),
                           Bytes(file.begin() + std::ptrdiff_t(at + 6),
                                 file.begin() + std::ptrdiff_t(at + words * 2))});
        at += words * 2;
    }
    return records;
}

// Puts the records back behind the headers of `original`, with the sizes made right again.
Bytes Join(const Bytes& original, const std::vector<Record>& records) {
    Bytes file(original.begin(), original.begin() + 40);
    std::uint32_t largest = 0;
    for (const Record& record : records) {
        const std::uint32_t words = std::uint32_t(3 + record.parameters.size() / 2);
        largest = std::max(largest, words);
        file.resize(file.size() + 6);
        Put32(file, file.size() - 6, words);
        Put16(file, file.size() - 2, record.function);
        file.insert(file.end(), record.parameters.begin(), record.parameters.end());
    }
    Put32(file, 22 + 6, std::uint32_t((file.size() - 22) / 2));
    Put32(file, 22 + 12, largest);
    return file;
}

// The record with that function, the first or a later one.
Record& Find(std::vector<Record>& records, std::uint16_t function, int skip = 0) {
    for (Record& record : records) {
        if (record.function == function && skip-- == 0) {
            return record;
        }
    }
    qFatal("no record %04x", function);
}

// Offsets inside a StretchDIB record's parameters: the bitmap header, the rows of a 1-bit bitmap.
constexpr std::size_t kDib = 22;
constexpr std::size_t kRows = kDib + 40 + 8;

using Mutation = std::function<Bytes(Bytes)>;

Mutation OnRecords(std::function<void(std::vector<Record>&)> change) {
    return [change](Bytes file) {
        std::vector<Record> records = Split(file);
        change(records);
        return Join(file, records);
    };
}

// The file with a field of its headers set, the placeable header's checksum made right again.
Mutation Header16(std::size_t at, unsigned value) {
    return [=](Bytes f) {
        Put16(f, at, value);
        FixChecksum(f);
        return f;
    };
}
Mutation Header32(std::size_t at, std::uint32_t value) {
    return [=](Bytes f) {
        Put32(f, at, value);
        FixChecksum(f);
        return f;
    };
}

// A bit of the file's byte flipped, and nothing made right again.
Mutation Flip(std::size_t at) {
    return [=](Bytes f) {
        f[at] ^= 1;
        return f;
    };
}

// The file's first `size` bytes.
Mutation CutTo(std::size_t size) {
    return [=](Bytes f) {
        f.resize(size);
        return f;
    };
}

// The file shorter or longer by that many bytes, zeros added at its end.
Mutation ResizedBy(std::ptrdiff_t bytes) {
    return [=](Bytes f) {
        f.resize(std::size_t(std::ptrdiff_t(f.size()) + bytes));
        return f;
    };
}

// A field of the parameters of the record with that function, the first or a later one.
Mutation Parameter16(std::uint16_t function, std::size_t at, unsigned value, int skip = 0) {
    return OnRecords(
        [=](std::vector<Record>& r) { Put16(Find(r, function, skip).parameters, at, value); });
}

// A field of the bitmap record's parameters.
Mutation Bitmap16(std::size_t at, unsigned value) {
    return Parameter16(wmf::kStretchDib, at, value);
}
Mutation Bitmap32(std::size_t at, std::uint32_t value) {
    return OnRecords(
        [=](std::vector<Record>& r) { Put32(Find(r, wmf::kStretchDib).parameters, at, value); });
}
Mutation BitmapByte(std::size_t at, std::uint8_t value) {
    return OnRecords(
        [=](std::vector<Record>& r) { Find(r, wmf::kStretchDib).parameters[at] = value; });
}

// The same bitmap with its rows stored top down, which a negative height says.
Bytes RowsTopDown(Bytes file) {
    return OnRecords([](std::vector<Record>& r) {
        Bytes& p = Find(r, wmf::kStretchDib).parameters;
        const int height = int(U32(p, kDib + 8));
        Put32(p, kDib + 8, std::uint32_t(-height));
        const auto stride = std::ptrdiff_t(forms::MonoBitmap::StrideFor(int(U32(p, kDib + 4))));
        const auto rows = p.begin() + kRows;
        for (int row = 0; row < height / 2; ++row) {
            std::swap_ranges(rows + row * stride, rows + (row + 1) * stride,
                             rows + (height - 1 - row) * stride);
        }
    })(std::move(file));
}

}  // namespace

Q_DECLARE_METATYPE(Mutation)
Q_DECLARE_METATYPE(Kind)

class TestMetafile : public QObject {
    Q_OBJECT

private slots:
    void validPictureReads_data();
    void validPictureReads();
    void malformed_data();
    void malformed();
    void halftone_data();
    void halftone();
    void halftoneOfAWholePictureIsAnAreaAverage_data();
    void halftoneOfAWholePictureIsAnAreaAverage();
    void halftoneIntoRowsTheCallerHolds_data();
    void halftoneIntoRowsTheCallerHolds();
};

void TestMetafile::validPictureReads_data() {
    QTest::addColumn<Mutation>("mutate");
    QTest::newRow("as written, rows bottom up") << Mutation([](Bytes f) { return f; });
    QTest::newRow("rows top down") << Mutation(RowsTopDown);
    QTest::newRow("image size left out") << Bitmap32(kDib + 20, 0);
}

void TestMetafile::validPictureReads() {
    QFETCH(Mutation, mutate);
    forms::Metafile picture;
    try {
        picture = forms::ReadMetafile(mutate(ValidPicture()));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QCOMPARE(picture.widthTwips, 240);
    QCOMPARE(picture.heightTwips, 120);
    QCOMPARE(picture.description, std::string(kDescription));
    const forms::MonoBitmap& bitmap = picture.bitmap;
    const forms::MonoBitmap expected = FixtureBitmap();
    QCOMPARE(bitmap.width, expected.width);
    QCOMPARE(bitmap.height, expected.height);
    QCOMPARE(bitmap.stride, expected.stride);
    QCOMPARE(bitmap.grey, expected.grey);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            QVERIFY2(bitmap.Pixel(x, y) == expected.Pixel(x, y),
                     qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

// The fixture's layout, for the offsets below: the placeable header at 0, the metafile header at
// 22, then the records: comment 40, description 58 (its marker at 68, its text at 92), window
// origin 104, window extent 114, font 124, select 166, halftone 174, bitmap 182 (its bitmap header
// at 210, colour table 250, rows 258), black on white 290, font 298, select 340, transparent 348,
// blank 356, comment 370, end 394; 400 bytes in all.
void TestMetafile::malformed_data() {
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("offset");

    // The headers.
    QTest::newRow("empty") << CutTo(0) << Kind::Truncated << 0;
    QTest::newRow("truncated in the placeable header") << CutTo(15) << Kind::Truncated << 0;
    QTest::newRow("the placeable header a byte short") << CutTo(21) << Kind::Truncated << 0;
    QTest::newRow("wrong key") << Flip(0) << Kind::NotPlaceable << 0;
    QTest::newRow("handle") << Header16(4, 1) << Kind::Handle << 4;
    QTest::newRow("empty bounding box") << Header16(10, 0) << Kind::BoundingBox << 6;
    QTest::newRow("bounding box of no height") << Header16(12, 0) << Kind::BoundingBox << 6;
    QTest::newRow("bounding box not at the left") << Header16(6, 1) << Kind::BoundingBox << 6;
    QTest::newRow("bounding box not at the top") << Header16(8, 1) << Kind::BoundingBox << 6;
    QTest::newRow("units per inch of a metric picture")
        << Header16(14, 2540) << Kind::UnitsPerInch << 14;
    QTest::newRow("reserved") << Header32(16, 1) << Kind::Reserved << 16;
    QTest::newRow("bad checksum") << Flip(20) << Kind::Checksum << 20;
    QTest::newRow("truncated in the metafile header") << CutTo(30) << Kind::Truncated << 22;
    QTest::newRow("the metafile header a byte short") << CutTo(22 + 17) << Kind::Truncated << 22;
    QTest::newRow("disk metafile") << Header16(22, 2) << Kind::MetafileType << 22;
    QTest::newRow("header size") << Header16(24, 10) << Kind::HeaderSize << 24;
    QTest::newRow("version of the first metafiles") << Header16(26, 0x0100) << Kind::Version << 26;
    QTest::newRow("a version yet to come") << Header16(26, 0x0301) << Kind::Version << 26;
    QTest::newRow("header parameters") << Header16(38, 1) << Kind::HeaderParameters << 38;
    QTest::newRow("the file a byte short") << ResizedBy(-1) << Kind::FileSize << 28;
    QTest::newRow("the file a byte long") << ResizedBy(1) << Kind::FileSize << 28;
    QTest::newRow("the file a word longer than declared") << ResizedBy(2) << Kind::FileSize << 28;
    QTest::newRow("truncated in the records") << ResizedBy(-10) << Kind::FileSize << 28;
    QTest::newRow("wrong largest record") << Mutation([](Bytes f) {
        Put32(f, 34, U32(f, 34) + 1);
        return f;
    }) << Kind::LargestRecord << 34;
    QTest::newRow("more objects than any picture needs")
        << Header16(32, 17) << Kind::TooManyObjects << 32;
    QTest::newRow("an object declared that is never made")
        << Header16(32, 3) << Kind::ObjectCount << 32;
    QTest::newRow("more fonts made than objects declared")
        << Header16(32, 1) << Kind::ObjectOverflow << 298;

    // Records and their sizes.
    QTest::newRow("record size 0") << Mutation([](Bytes f) {
        Put32(f, 40, 0);
        return f;
    }) << Kind::RecordSize << 40;
    QTest::newRow("record past the end") << Mutation([](Bytes f) {
        Put32(f, 40, 0x7FFFFFFF);
        return f;
    }) << Kind::RecordSize << 40;
    QTest::newRow("end record a word longer than the file") << Mutation([](Bytes f) {
        Put32(f, 394, 4);
        return f;
    }) << Kind::RecordSize << 394;
    QTest::newRow("no end record")
        << OnRecords([](std::vector<Record>& r) { r.pop_back(); }) << Kind::NoEndRecord << 394;
    QTest::newRow("bytes after the end") << Mutation([](Bytes f) {
        f.push_back(0);
        f.push_back(0);
        Put32(f, 28, U32(f, 28) + 1);
        return f;
    }) << Kind::AfterEnd << 400;
    QTest::newRow("end record with a parameter")
        << OnRecords([](std::vector<Record>& r) { r.back().parameters = Bytes(2); })
        << Kind::RecordTooLong << 400;
    QTest::newRow("window origin with a word more") << OnRecords([](std::vector<Record>& r) {
        Find(r, wmf::kSetWindowOrg).parameters.resize(6);
    }) << Kind::RecordTooLong << 114;
    QTest::newRow("window extent of no height")
        << Parameter16(wmf::kSetWindowExt, 0, 0) << Kind::WindowExtent << 114;
    QTest::newRow("window extent of negative width")
        << Parameter16(wmf::kSetWindowExt, 2, 0xFFF0) << Kind::WindowExtent << 114;
    QTest::newRow("window extent a word short") << OnRecords([](std::vector<Record>& r) {
        Find(r, wmf::kSetWindowExt).parameters.resize(2);
    }) << Kind::RecordTooShort << 122;
    QTest::newRow("font with a word more") << OnRecords([](std::vector<Record>& r) {
        Find(r, wmf::kCreateFontIndirect).parameters.resize(38);
    }) << Kind::RecordTooLong << 166;
    QTest::newRow("face name longer than a face name can be")
        << OnRecords([](std::vector<Record>& r) {
               Bytes& font = Find(r, wmf::kCreateFontIndirect).parameters;
               font.resize(18 + 40);
               std::fill(font.begin() + 18, font.end() - 1, 'x');
               font.back() = 0;
           })
        << Kind::FaceName << 148;
    QTest::newRow("face name without its zero") << OnRecords([](std::vector<Record>& r) {
        Bytes& font = Find(r, wmf::kCreateFontIndirect).parameters;
        std::fill(font.begin() + 18, font.end(), 'x');
    }) << Kind::FaceName << 148;
    QTest::newRow("bitmap with a word after its rows") << OnRecords([](std::vector<Record>& r) {
        Bytes& p = Find(r, wmf::kStretchDib).parameters;
        p.resize(p.size() + 2);
    }) << Kind::RecordTooLong << 290;
    QTest::newRow("rows missing") << OnRecords([](std::vector<Record>& r) {
        Bytes& p = Find(r, wmf::kStretchDib).parameters;
        p.resize(p.size() - 8);
    }) << Kind::RecordTooShort << 258;
    QTest::newRow("comment longer than its record")
        << OnRecords([](std::vector<Record>& r) { Put16(r[0].parameters, 2, 5000); })
        << Kind::RecordTooShort << 50;
    QTest::newRow("text a word short")
        << OnRecords([](std::vector<Record>& r) { Find(r, wmf::kTextOut).parameters.resize(6); })
        << Kind::RecordTooShort << 368;
    QTest::newRow("unknown record") << OnRecords([](std::vector<Record>& r) {
        r.insert(r.begin(), Record{0x0419, Bytes(4)});
    }) << Kind::UnknownRecord << 40;
    QTest::newRow("escape that is no comment")
        << OnRecords([](std::vector<Record>& r) { Put16(r[0].parameters, 0, 0x0001); })
        << Kind::Escape << 46;

    // The spoken description: its parameters are the escape, the byte count, the marker, a NUL
    // and the text.
    const auto description = [](std::function<void(Bytes&)> change) {
        return OnRecords([change](std::vector<Record>& r) { change(r[1].parameters); });
    };
    QTest::newRow("no description")
        << OnRecords([](std::vector<Record>& r) { r.erase(r.begin() + 1); }) << Kind::Description
        << 354;
    QTest::newRow("two descriptions")
        << OnRecords([](std::vector<Record>& r) { r.insert(r.begin() + 2, r[1]); })
        << Kind::Description << 104;
    QTest::newRow("description of a later version")
        << description([](Bytes& p) { p[4 + 22] = '2'; }) << Kind::Description << 68;
    QTest::newRow("marker without its NUL")
        << description([](Bytes& p) { p[4 + 23] = ' '; }) << Kind::Description << 68;
    QTest::newRow("empty description") << description([](Bytes& p) {
        Put16(p, 2, 24);
        p.resize(4 + 24);
    }) << Kind::Description << 92;
    QTest::newRow("NUL inside the description")
        << description([](Bytes& p) { p[4 + 24 + 4] = 0; }) << Kind::Description << 96;
    QTest::newRow("description with a byte that starts no UTF-8")
        << description([](Bytes& p) { p[4 + 24] = 0xFF; }) << Kind::Description << 92;
    QTest::newRow("description with a UTF-16 surrogate") << description([](Bytes& p) {
        p[4 + 24] = 0xED;
        p[4 + 24 + 1] = 0xA0;
        p[4 + 24 + 2] = 0x80;
    }) << Kind::Description << 93;
    QTest::newRow("description cut off inside a letter")
        << description([](Bytes& p) { p[4 + 24 + 10] = 0xD0; }) << Kind::Description << 102;

    // The bitmap.
    QTest::newRow("colours from a palette") << Bitmap16(4, 1) << Kind::ColourUsage << 192;
    QTest::newRow("source rows not from the bitmap's top")
        << Bitmap16(10, 1) << Kind::SourceRectangle << 194;
    QTest::newRow("source not at the bitmap's corner")
        << Bitmap16(12, 1) << Kind::SourceRectangle << 194;
    QTest::newRow("source a part of the bitmap") << Bitmap16(8, 15) << Kind::SourceRectangle << 194;
    QTest::newRow("source rows fewer than the bitmap's")
        << Bitmap16(6, 7) << Kind::SourceRectangle << 194;
    QTest::newRow("a later bitmap header") << Bitmap32(kDib, 124) << Kind::BitmapHeader << 210;
    QTest::newRow("core bitmap header") << Bitmap32(kDib, 12) << Kind::BitmapHeader << 210;
    QTest::newRow("two planes") << Bitmap16(kDib + 12, 2) << Kind::Planes << 222;
    QTest::newRow("compressed") << Bitmap32(kDib + 16, 1) << Kind::Compression << 226;
    QTest::newRow("one colour used") << Bitmap32(kDib + 32, 1) << Kind::ColoursUsed << 242;
    QTest::newRow("three colours used") << Bitmap32(kDib + 32, 3) << Kind::ColoursUsed << 242;
    QTest::newRow("three important colours")
        << Bitmap32(kDib + 36, 3) << Kind::ImportantColours << 246;
    QTest::newRow("8 bits per pixel") << Bitmap16(kDib + 14, 8) << Kind::BitsPerPixel << 224;
    QTest::newRow("lying image size") << Bitmap32(kDib + 20, 999) << Kind::ImageSize << 230;
    QTest::newRow("huge bitmap") << Bitmap32(kDib + 4, 100000) << Kind::BitmapSize << 214;
    // Its negative, top-down rows would not fit in an int.
    QTest::newRow("bitmap height -2^31")
        << Bitmap32(kDib + 8, 0x80000000) << Kind::BitmapSize << 214;
    QTest::newRow("bitmap too tall") << Bitmap32(kDib + 8, 100000) << Kind::BitmapSize << 214;
    QTest::newRow("bitmap of no height") << Bitmap32(kDib + 8, 0) << Kind::BitmapSize << 214;
    QTest::newRow("bitmap of no width") << Bitmap32(kDib + 4, 0) << Kind::BitmapSize << 214;
    QTest::newRow("colour table") << BitmapByte(kDib + 40, 7) << Kind::NotGrey << 250;
    QTest::newRow("colour table, red") << BitmapByte(kDib + 40 + 2, 7) << Kind::NotGrey << 250;
    QTest::newRow("two bitmaps") << OnRecords([](std::vector<Record>& r) {
        const Record dib = Find(r, wmf::kStretchDib);
        r.insert(r.end() - 1, dib);
    }) << Kind::SecondBitmap << 394;
    QTest::newRow("part of the window") << Bitmap16(14, 10) << Kind::BitmapOutsideWindow << 202;
    QTest::newRow("narrower than the window")
        << Bitmap16(16, 10) << Kind::BitmapOutsideWindow << 202;
    QTest::newRow("moved down in the window")
        << Bitmap16(18, 0) << Kind::BitmapOutsideWindow << 202;
    QTest::newRow("moved right in the window")
        << Bitmap16(20, 0) << Kind::BitmapOutsideWindow << 202;
    QTest::newRow("not halftone") << Parameter16(wmf::kSetStretchBltMode, 0, 3) << Kind::NotHalftone
                                  << 182;
    QTest::newRow("unknown stretch mode after the bitmap")
        << Parameter16(wmf::kSetStretchBltMode, 0, 9, 1) << Kind::StretchMode << 296;
    QTest::newRow("stretch mode 0")
        << Parameter16(wmf::kSetStretchBltMode, 0, 0, 1) << Kind::StretchMode << 296;
    QTest::newRow("window origin never set")
        << OnRecords([](std::vector<Record>& r) { r.erase(r.begin() + 2); })
        << Kind::BitmapBeforeWindow << 172;
    QTest::newRow("window never set")
        << OnRecords([](std::vector<Record>& r) { r.erase(r.begin() + 2, r.begin() + 4); })
        << Kind::BitmapBeforeWindow << 162;
    QTest::newRow("window extent set after the bitmap") << OnRecords([](std::vector<Record>& r) {
        const Record extent = Find(r, wmf::kSetWindowExt);
        r.erase(r.begin() + 3);
        r.insert(r.end() - 1, extent);
    }) << Kind::BitmapBeforeWindow << 172;
    QTest::newRow("not a plain copy") << Bitmap32(0, 0x00660046) << Kind::RasterOperation << 188;
    QTest::newRow("no bitmap") << OnRecords([](std::vector<Record>& r) {
        r.erase(std::find_if(r.begin(), r.end(),
                             [](const Record& x) { return x.function == wmf::kStretchDib; }));
    }) << Kind::NoBitmap << 292;

    // Objects and text.
    QTest::newRow("text that shows")
        << OnRecords([](std::vector<Record>& r) { Find(r, wmf::kTextOut).parameters[2] = 'x'; })
        << Kind::TextShows << 356;
    QTest::newRow("blank drawn opaque")
        << Parameter16(wmf::kSetBkMode, 0, 2) << Kind::TextShows << 356;
    QTest::newRow("unknown background mode")
        << Parameter16(wmf::kSetBkMode, 0, 5) << Kind::BackgroundMode << 354;
    QTest::newRow("background mode 0")
        << Parameter16(wmf::kSetBkMode, 0, 0) << Kind::BackgroundMode << 354;
    QTest::newRow("negative text length")
        << Parameter16(wmf::kTextOut, 0, 0xFFFF) << Kind::TextLength << 362;
    QTest::newRow("object not yet created")
        << Parameter16(wmf::kSelectObject, 0, 1) << Kind::NoSuchObject << 172;
    QTest::newRow("object never created")
        << Parameter16(wmf::kSelectObject, 0, 7) << Kind::NoSuchObject << 172;
}

void TestMetafile::malformed() {
    QFETCH(Mutation, mutate);
    QFETCH(Kind, kind);
    QFETCH(int, offset);
    const Bytes file = mutate(ValidPicture());
    try {
        forms::ReadMetafile(file);
        QFAIL("the picture was accepted");
    } catch (const forms::MetafileError& error) {
        QVERIFY2(error.kind() == kind, error.what());
        QCOMPARE(error.offset(), std::size_t(offset));
        QVERIFY2(QString(error.what()).startsWith(QString("offset %1: ").arg(offset)),
                 error.what());
    } catch (const std::exception& error) {
        QFAIL(qPrintable(QString("not rejected as a malformed picture: ") + error.what()));
    }
}

void TestMetafile::halftone_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("pixels");  // '#' black, '.' white, rows top down
    QTest::addColumn<double>("toWidth");
    QTest::addColumn<double>("toHeight");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("checkerboard halved")
        << 4 << 4 << QByteArray("#.#..#.##.#..#.#") << 2.0 << 2.0 << QList<int>{128, 128, 128, 128};
    QTest::newRow("blocks halved")
        << 4 << 2 << QByteArray("##....##") << 2.0 << 1.0 << QList<int>{128, 128};
    QTest::newRow("a third and two")
        << 3 << 1 << QByteArray("#..") << 2.0 << 1.0 << QList<int>{85, 255};
    QTest::newRow("kept as it is")
        << 2 << 1 << QByteArray("#.") << 2.0 << 1.0 << QList<int>{0, 255};
    QTest::newRow("doubled") << 2 << 1 << QByteArray("#.") << 4.0 << 1.0
                             << QList<int>{0, 0, 255, 255};
    QTest::newRow("one dot in a wide span")
        << 32 << 1 << (QByteArray(16, '.') + "#" + QByteArray(15, '.')) << 1.0 << 1.0
        << QList<int>{247};
    QTest::newRow("ink only on the second row")
        << 2 << 2 << QByteArray("..##") << 1.0 << 1.0 << QList<int>{128};
    QTest::newRow("fraction at the edge not drawn")
        << 3 << 1 << QByteArray("..#") << 1.5 << 1.0 << QList<int>{255};
    // A natural size times a pixel ratio lands a rounding error below the whole number it is.
    QTest::newRow("a hair below two pixels each way")
        << 2 << 2 << QByteArray("#..#") << 2.0 - 1e-9 << 2.0 - 1e-9 << QList<int>{0, 255, 255, 0};
    QTest::newRow("clearly below two pixels across")
        << 2 << 1 << QByteArray("#.") << 1.99 << 1.0 << QList<int>{1};
    QTest::newRow("clearly below two pixels down")
        << 1 << 2 << QByteArray("#.") << 1.0 << 1.99 << QList<int>{1};
}

void TestMetafile::halftone() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, pixels);
    QFETCH(double, toWidth);
    QFETCH(double, toHeight);
    QFETCH(QList<int>, expected);
    forms::MonoBitmap bitmap = forms::MonoBitmap::OfSize(width, height);
    bitmap.grey = {0, 255};
    for (int i = 0; i < pixels.size(); ++i) {
        bitmap.Set(i % width, i / width, pixels[i] == '.');
    }
    const forms::GreyImage image = forms::Halftone(bitmap, toWidth, toHeight);
    QList<int> actual;
    for (std::uint8_t value : image.pixels) {
        actual << value;
    }
    QCOMPARE(actual, expected);
}

void TestMetafile::halftoneOfAWholePictureIsAnAreaAverage_data() {
    QTest::addColumn<int>("question");  // 0: a scan-sized bitmap of random noise
    QTest::addColumn<double>("ratio");  // device pixels per logical pixel
    QTest::addColumn<QSize>("size");    // the whole pixels of the natural size at that ratio
    QTest::newRow("noise") << 0 << 1.0 << QSize(564, 132);       // 8460 x 1983 twips
    QTest::newRow("question 4") << 4 << 1.0 << QSize(576, 212);  // 8640 x 3182 twips
    QTest::newRow("question 4, double density") << 4 << 2.0 << QSize(1152, 424);
    QTest::newRow("question 7, one and a half") << 7 << 1.5 << QSize(1008, 234);  // 10080 x 2343
}

void TestMetafile::halftoneOfAWholePictureIsAnAreaAverage() {
    // A whole scan reduced by the uneven factors of a real picture, compared pixel by pixel with
    // the average computed the slow way: noise has ink everywhere, a real page mostly paper.
    QFETCH(int, question);
    QFETCH(double, ratio);
    QFETCH(QSize, size);
    forms::MonoBitmap bitmap;
    int widthTwips = 8460, heightTwips = 1983;
    if (question == 0) {
        bitmap = forms::MonoBitmap::OfSize(1238, 265);
        bitmap.grey = {0, 255};
        std::uint32_t seed = 12345;
        for (std::uint8_t& byte : bitmap.bits) {
            seed = seed * 1664525u + 1013904223u;
            byte = std::uint8_t(seed >> 24);
        }
    } else {
        QFile file(QString(ASSETS_DIR "/question%1.wmf").arg(question));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        forms::Metafile picture;
        try {
            picture = forms::ReadMetafile(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          std::size_t(bytes.size())));
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        bitmap = picture.bitmap;
        widthTwips = picture.widthTwips;
        heightTwips = picture.heightTwips;
    }
    const double width = forms::TwipsToExactPixels(widthTwips) * ratio;
    const double height = forms::TwipsToExactPixels(heightTwips) * ratio;
    const forms::GreyImage image = forms::Halftone(bitmap, width, height);
    QCOMPARE(QSize(image.width, image.height), size);
    const double sx = bitmap.width / width, sy = bitmap.height / height;
    int worst = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double exact = yardstick::ExactAverage(bitmap, sx, sy, x, y);
            worst = std::max(worst, std::abs(int(image.At(x, y)) - int(std::lround(exact))));
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QString("off by %1 grey levels").arg(worst)));
}

void TestMetafile::halftoneIntoRowsTheCallerHolds_data() {
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("size");  // of the rows, in bytes
    QTest::addColumn<bool>("fits");
    // Reduced to 4 x 3 pixels.
    QTest::newRow("rows of the picture's width") << 4 << 12 << true;
    QTest::newRow("rows wider than the picture, as an image's") << 7 << 18 << true;
    QTest::newRow("the last row a byte short") << 4 << 11 << false;
    QTest::newRow("rows narrower than the picture") << 3 << 100 << false;
    QTest::newRow("no rows") << 4 << 0 << false;
}

void TestMetafile::halftoneIntoRowsTheCallerHolds() {
    QFETCH(int, stride);
    QFETCH(int, size);
    QFETCH(bool, fits);
    forms::MonoBitmap bitmap = forms::MonoBitmap::OfSize(9, 7);
    bitmap.grey = {0, 255};
    for (int i = 0; i < 63; ++i) {
        bitmap.Set(i % 9, i / 9, i % 4 != 0);
    }
    const forms::GreyImage whole = forms::Halftone(bitmap, 4.5, 3.2);
    QCOMPARE(QSize(whole.width, whole.height), QSize(4, 3));
    std::vector<std::uint8_t> rows(std::size_t(size), 0xAB);
    try {
        forms::HalftoneInto(bitmap, 4.5, 3.2, rows, std::size_t(stride));
        QVERIFY2(fits, "rows that cannot hold the picture were written");
    } catch (const std::invalid_argument&) {
        QVERIFY2(!fits, "rows that hold the picture were refused");
        QVERIFY(std::all_of(rows.begin(), rows.end(), [](std::uint8_t b) { return b == 0xAB; }));
        return;
    }
    for (int at = 0; at < size; ++at) {
        const int x = at % stride, y = at / stride;
        QCOMPARE(int(rows[std::size_t(at)]), x < 4 ? int(whole.At(x, y)) : 0xAB);  // padding kept
    }
}

QTEST_APPLESS_MAIN(TestMetafile)
#include "tst_metafile.moc"

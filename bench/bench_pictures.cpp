// SPDX-License-Identifier: GPL-3.0-or-later
// In-process figures: reading a question picture, reducing its scan to the screen, Qt's own
// scaling for comparison, and how the reader's and TextToNumber's costs grow with their input.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QTranslator>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversions.h"
#include "exact_average.h"
#include "halftone.h"
#include "metafile.h"
#include "units.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// All ten files are read on the first call and kept in a function-local static, so later calls
// touch no disk and the returned reference stays valid to the end of the program. Questions count
// from 1 and the vector from 0, so question 1 is files[0]; nothing checks the range. A file that
// cannot be opened leaves an empty entry rather than an error.
const Bytes& PictureFile(int question) {
    static std::vector<Bytes> files = [] {
        std::vector<Bytes> all;
        for (int q = 1; q <= 10; ++q) {
            std::ifstream in(ASSETS_DIR "/question" + std::to_string(q) + ".wmf", std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }();
    return files[std::size_t(question - 1)];
}

// Parsed once from the bytes PictureFile keeps, so the scaling benchmarks do not time the reader.
const forms::Metafile& Picture(int question) {
    static std::vector<forms::Metafile> pictures = [] {
        std::vector<forms::Metafile> all;
        for (int q = 1; q <= 10; ++q) {
            all.push_back(forms::ReadMetafile(PictureFile(q)));
        }
        return all;
    }();
    return pictures[std::size_t(question - 1)];
}

// The size stays fractional: Halftone takes it as it is, while QtScaled has to cut it to whole
// pixels.
double NaturalWidth(const forms::Metafile& m) {
    return forms::TwipsToExactPixels(m.widthTwips);
}
double NaturalHeight(const forms::Metafile& m) {
    return forms::TwipsToExactPixels(m.heightTwips);
}

// The largest difference in grey levels between a scaled image and the exact average of the source
// area under each pixel. The scales are source pixels per screen pixel. Only every third column
// and row is compared, about a ninth of the pixels, which keeps this check affordable; it runs
// after the timed loops.
template <typename GreyAt>
double WorstError(const forms::MonoBitmap& b, int width, int height, double scaleX, double scaleY,
                  GreyAt grey) {
    double worst = 0;
    for (int y = 0; y < height; y += 3) {
        for (int x = 0; x < width; x += 3) {
            worst = std::max(
                worst, std::abs(grey(x, y) - yardstick::ExactAverage(b, scaleX, scaleY, x, y)));
        }
    }
    return worst;
}

QImage MonoImage(const forms::MonoBitmap& b) {
    QImage image(b.width, b.height, QImage::Format_Mono);
    // A 0 bit takes grey[0] and a 1 bit grey[1], so the picture's own two greys survive the
    // conversion.
    image.setColorTable(
        {qRgb(b.grey[0], b.grey[0], b.grey[0]), qRgb(b.grey[1], b.grey[1], b.grey[1])});
    for (int y = 0; y < b.height; ++y) {
        // Copied row by row because QImage pads its rows to four bytes and the bitmap has its own
        // stride. A row 564 pixels wide needs (564 + 7) / 8 = 71 bytes, and QImage gives it 72.
        std::copy_n(&b.bits[std::size_t(y) * std::size_t(b.stride)], (b.width + 7) / 8,
                    image.scanLine(y));
    }
    return image;
}

void ReadPicture(benchmark::State& state) {
    const Bytes& file = PictureFile(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(forms::ReadMetafile(file));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(ReadPicture)->DenseRange(1, 10)->Unit(benchmark::kMicrosecond);

void HalftonePicture(benchmark::State& state) {
    const forms::Metafile& picture = Picture(int(state.range(0)));
    const double ratio = double(state.range(1));
    const double width = NaturalWidth(picture) * ratio, height = NaturalHeight(picture) * ratio;
    // Declared outside the loop so that the last result is still there to be measured for error.
    forms::GreyImage image;
    for (auto _ : state) {
        image = forms::Halftone(picture.bitmap, width, height);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    const forms::MonoBitmap& b = picture.bitmap;
    state.counters["max_error"] =
        WorstError(b, image.width, image.height, b.width / width, b.height / height,
                   [&](int x, int y) { return double(image.At(x, y)); });
}
// Ten questions at natural and at double size, twenty runs in all.
BENCHMARK(HalftonePicture)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 10, 1), {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// Qt's smooth scaling straight from the 1-bit image, and from a 32-bit copy of it.
void QtScaled(benchmark::State& state) {
    const forms::Metafile& picture = Picture(int(state.range(0)));
    const bool via32 = state.range(1) != 0;
    const QImage mono = MonoImage(picture.bitmap);
    const int width = int(NaturalWidth(picture)), height = int(NaturalHeight(picture));
    QImage scaled;
    for (auto _ : state) {
        // The conversion to 32 bits is inside the timed loop, so its cost counts as part of that
        // route.
        const QImage source = via32 ? mono.convertToFormat(QImage::Format_RGB32) : mono;
        scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
    const forms::MonoBitmap& b = picture.bitmap;
    const QImage grey = scaled.convertToFormat(QImage::Format_Grayscale8);
    state.counters["max_error"] = WorstError(
        b, width, height, b.width / NaturalWidth(picture), b.height / NaturalHeight(picture),
        [&](int x, int y) { return double(qGray(grey.pixel(x, y))); });
}
BENCHMARK(QtScaled)->ArgsProduct({{1, 7}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A question picture with `n` comment records more: the reader's cost per record.
void ReadManyRecords(benchmark::State& state) {
    const Bytes& base = PictureFile(6);
    const auto n = std::size_t(state.range(0));
    Bytes file(base.begin(), base.begin() + 40);
    const std::uint8_t comment[] = {5, 0, 0, 0, 0x26, 0x06, 0x0F, 0, 0, 0};  // empty comment
    for (std::size_t i = 0; i < n; ++i) {
        file.insert(file.end(), std::begin(comment), std::end(comment));
    }
    // The added records sit between the first 40 bytes and the rest of the original, whose own
    // records follow unchanged.
    file.insert(file.end(), base.begin() + 40, base.end());
    const std::uint32_t words = std::uint32_t((file.size() - 22) / 2);
    // The length at byte 28 counts 16-bit words from byte 22 on, low byte first. Ten added records
    // are 100 bytes, so it grows by 50; left alone, it would still give the length before the
    // insertion.
    for (int i = 0; i < 4; ++i) {
        file[28 + std::size_t(i)] = std::uint8_t(words >> (8 * i));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(forms::ReadMetafile(file));
    }
    state.SetComplexityN(std::int64_t(n));
}
BENCHMARK(ReadManyRecords)
    ->RangeMultiplier(10)
    ->Range(10, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// A pasted answer of `n` characters: zeros, then the 3 they hide.
void TextToNumberPaste(benchmark::State& state) {
    // For 10 characters this is nine zeros and a 3, so the digit that matters comes last.
    const std::string text = std::string(std::size_t(state.range(0)) - 1, '0') + "3";
    for (auto _ : state) {
        benchmark::DoNotOptimize(forms::TextToNumber(text));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(TextToNumberPaste)
    ->RangeMultiplier(10)
    ->Range(10, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// What the Russian translation of the toolkit's texts adds to the start-up: loading the file
// the program carries and installing it.
void LoadToolkitTranslation(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench_pictures";
    char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    for (auto _ : state) {
        QTranslator translation;
        // SkipWithError only marks the run as failed; the return is what leaves the loop.
        if (!translation.load(QStringLiteral(QTBASE_RU_QM))) {
            state.SkipWithError("the translation cannot be loaded");
            return;
        }
        QCoreApplication::installTranslator(&translation);
        benchmark::DoNotOptimize(QCoreApplication::translate("QLineEdit", "&Undo"));
        // Removed again so that each round installs into an application without this translation.
        QCoreApplication::removeTranslator(&translation);
    }
}
BENCHMARK(LoadToolkitTranslation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

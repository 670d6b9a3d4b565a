// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes given to the picture reader either read as a picture that can be
// drawn, or are rejected with a MetafileError. A picture read has a description without NULs;
// it is reduced to its natural size and each pixel compared with the exact area average.
// Anything else (a crash, a sanitizer report, an exception of another kind, a pixel more than one
// grey level off) is a fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "exact_average.h"
#include "halftone.h"
#include "metafile.h"
#include "units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const forms::Metafile picture = forms::ReadMetafile(std::span(data, size));
        // The description is handed to assistive technology as it stands.
        if (picture.description.empty() || picture.description.find('\0') != std::string::npos) {
            std::fprintf(stderr, "a description of %zu bytes, with a NUL or empty\n",
                         picture.description.size());
            std::abort();
        }
        // The exact average costs about one step per source pixel and one per target pixel, and
        // runs under the sanitizers: the small pictures the fuzzer makes reach the same code far
        // more often than a full-size scan would.
        const forms::MonoBitmap& bitmap = picture.bitmap;
        const double width = forms::TwipsToExactPixels(picture.widthTwips);
        const double height = forms::TwipsToExactPixels(picture.heightTwips);
        if (double(bitmap.width) * bitmap.height > 65536 || width * height > 65536) {
            return 0;
        }
        const forms::GreyImage image = forms::Halftone(bitmap, width, height);
        const double scaleX = bitmap.width / width, scaleY = bitmap.height / height;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const double exact = yardstick::ExactAverage(bitmap, scaleX, scaleY, x, y);
                if (std::abs(int(image.At(x, y)) - int(std::lround(exact))) > 1) {
                    std::fprintf(stderr, "pixel %d,%d of %d x %d is %d, the area average %.3f\n", x,
                                 y, image.width, image.height, image.At(x, y), exact);
                    std::abort();
                }
            }
        }
    } catch (const forms::MetafileError&) {
    }
    return 0;
}

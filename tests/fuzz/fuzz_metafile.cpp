// libFuzzer target: any bytes given to the picture reader either read as a picture that can be
// drawn, or are rejected with a MetafileError. Anything else (a crash, a sanitizer report, an
// exception of another kind) is a fault.

#include <cstddef>
#include <cstdlib>
#include <cstdint>

#include "screens/forms/halftone.h"
#include "screens/forms/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const forms::Metafile picture = forms::ReadMetafile(std::span(data, size));
        // Reducing a full-size scan takes milliseconds under the sanitizers; the small pictures
        // the fuzzer makes reach the same code far more often.
        if (std::size_t(picture.bitmap.width) * std::size_t(picture.bitmap.height) > 65536) {
            return 0;
        }
        const forms::GreyImage image =
            forms::Halftone(picture.bitmap, picture.widthTwips / 15.0, picture.heightTwips / 15.0);
        if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height)) {
            std::abort();
        }
    } catch (const forms::MetafileError&) {
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "font_config.h"

#include "forms.h"

#ifdef MECHANICS_OWN_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace forms {

#ifdef MECHANICS_OWN_FONTCONFIG
namespace {

// Greyscale smoothing and slight hinting, as Debian's own configuration sets them.
constexpr char kRendering[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
)";

}  // namespace

// The toolkit finds fonts through fontconfig, which knows every font of the machine. Reading its
// configuration and caches was a tenth of the program's start-up and half a megabyte of its
// memory, and where a machine has a font of the same name and style as one the program carries
// (Debian's fonts-liberation, an older Liberation Sans), that one could be drawn in its place,
// so the screens looked as the machine had it. So the toolkit is handed a fontconfig of the
// process's own, which knows no font of the machine's.
void KnowOnlyAddedFonts() {
    static bool done = false;
    if (done) {
        return;
    }
    FcConfig* own = FcConfigCreate();
    const bool made =
        own != nullptr &&
        FcConfigParseAndLoadFromMemory(own, reinterpret_cast<const FcChar8*>(kRendering), FcTrue) &&
        FcConfigSetCurrent(own);
    if (own != nullptr) {
        FcConfigDestroy(own);  // the current configuration is held by fontconfig itself
    }
    if (!made) {
        throw RuntimeError({.english = "the program's own font configuration cannot be set up",
                            .russian = "не удаётся настроить шрифты программы"});
    }
    done = true;
}
#else
void KnowOnlyAddedFonts() {}
#endif

}  // namespace forms

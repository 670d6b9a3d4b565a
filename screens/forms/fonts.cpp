// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QFontDatabase>
#include <QResource>

#include "units.h"

#ifdef MECHANICS_OWN_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace forms {

namespace {

#ifdef MECHANICS_OWN_FONTCONFIG
// How the built-in faces are drawn: as Debian draws its fonts by default (greyscale smoothing,
// slight hinting), on every machine.
constexpr char kFontRendering[] = R"(<?xml version="1.0"?>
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

// The toolkit finds fonts through fontconfig, which knows every font of the machine: reading its
// configuration and caches was a tenth of the start-up and half a megabyte, and a machine's own
// Liberation Sans of another version (Debian's fonts-liberation) stood in for the built-in bold
// italic. Only the built-in faces are drawn, so the toolkit is given a fontconfig that knows no
// font of the machine's, before it looks for any.
void KnowOnlyBuiltInFaces() {
    FcConfig* own = FcConfigCreate();
    const bool made =
        own != nullptr &&
        FcConfigParseAndLoadFromMemory(own, reinterpret_cast<const FcChar8*>(kFontRendering),
                                       FcTrue) &&
        FcConfigSetCurrent(own);
    if (own != nullptr) {
        FcConfigDestroy(own);  // fontconfig holds its own reference to the current one
    }
    if (!made) {
        throw RuntimeError({.english = "the program's own font configuration cannot be set up",
                            .russian = "не удаётся настроить шрифты программы"});
    }
}
#endif

// A font file built into the program. Stored uncompressed, its bytes are used where they lie:
// the toolkit keeps an application font's data for as long as the program runs, and a copy of
// each would be most of a megabyte of heap.
QByteArray BuiltInFontData(const char* file) {
    const QResource resource(QString::fromUtf8(file));
    if (!resource.isValid()) {
        return {};
    }
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                       qsizetype(resource.size()));
    }
    return resource.uncompressedData();
}

}  // namespace

void BuiltInFaces::Load(const Program& program) {
#ifdef MECHANICS_OWN_FONTCONFIG
    KnowOnlyBuiltInFaces();
#endif
    for (const char* file : program.builtInFonts) {
        if (QFontDatabase::addApplicationFontFromData(BuiltInFontData(file)) < 0) {
            throw RuntimeError(
                {.english = std::string("the built-in font ") + file + " cannot be loaded",
                 .russian = std::string("встроенный шрифт ") + file + " не загружается"});
        }
    }
    for (const FaceSubstitute& face : program.substitutes) {
        substitutes_.insert(QString::fromUtf8(face.named), QString::fromUtf8(face.builtIn));
    }
}

QFont BuiltInFaces::ToQFont(const Font& font) const {
    const QString named = QString::fromStdString(font.face);
    QFont qfont(substitutes_.value(named, named));
    // The screens are laid out in pixels at 96 dots per inch, so the text is sized the same way,
    // whatever resolution the display reports.
    qfont.setPixelSize(PointsToPixels(font.points));
    qfont.setWeight(QFont::Weight(font.weight));
    qfont.setItalic(font.italic);
    // The screens' texts are Russian and Latin, which their faces cover; not asking the system
    // for fallback faces saves a tenth of the start-up.
    qfont.setStyleStrategy(QFont::NoFontMerging);
    return qfont;
}

}  // namespace forms

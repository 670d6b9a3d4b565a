// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QFontDatabase>
#include <QResource>

#include <algorithm>

#include "built_in_data.h"
#include "font_config.h"
#include "units.h"

namespace forms {

namespace {

// A font file built into the program. Stored uncompressed, its bytes are used where they lie:
// the toolkit keeps an application font's data for as long as the program runs, and a copy of
// each would be most of a megabyte of heap.
QByteArray BuiltInFontData(const char* file) {
    return BuiltInBytes(QResource(FromUtf8(file)));
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
// Qt 5 weighs a font from 0 to 99 (Normal 50, Bold 75), not in hundreds as OpenType and Qt 6
// do: the named weight nearest to the one described.
QFont::Weight NamedWeight(int weight) {
    constexpr QFont::Weight kHundreds[] = {QFont::Thin,   QFont::ExtraLight, QFont::Light,
                                           QFont::Normal, QFont::Medium,     QFont::DemiBold,
                                           QFont::Bold,   QFont::ExtraBold,  QFont::Black};
    return kHundreds[std::clamp((weight + 50) / 100, 1, 9) - 1];
}
#endif

}  // namespace

void BuiltInFaces::Load(const Program& program) {
    KnowOnlyAddedFonts();
    for (const char* file : program.builtInFonts) {
        if (QFontDatabase::addApplicationFontFromData(BuiltInFontData(file)) < 0) {
            throw RuntimeError(
                {.english = std::string("the built-in font ") + file + " cannot be loaded",
                 .russian = std::string("встроенный шрифт ") + file + " не загружается"});
        }
    }
    for (const FaceSubstitute& face : program.substitutes) {
        substitutes_.insert(FromUtf8(face.named), FromUtf8(face.builtIn));
    }
}

QFont BuiltInFaces::ToQFont(const Font& font) const {
    const QString named = QString::fromStdString(font.face);
    QFont qfont(substitutes_.value(named, named));
    // The screens are laid out in pixels at 96 dots per inch, so the text is sized the same way,
    // whatever resolution the display reports.
    qfont.setPixelSize(PointsToPixels(font.points));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    qfont.setWeight(QFont::Weight(font.weight));
#else
    qfont.setWeight(NamedWeight(font.weight));
#endif
    qfont.setItalic(font.italic);
    // The screens' texts are Russian and Latin, which their faces cover; not asking the system
    // for fallback faces saves a tenth of the start-up.
    qfont.setStyleStrategy(QFont::NoFontMerging);
    return qfont;
}

}  // namespace forms

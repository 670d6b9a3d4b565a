// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QFontDatabase>

#include "units.h"

namespace forms {

void BuiltInFaces::Load(const Program& program) {
    for (const char* file : program.builtInFonts) {
        if (QFontDatabase::addApplicationFont(QString::fromUtf8(file)) < 0) {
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

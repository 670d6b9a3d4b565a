// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFont>
#include <QFontDatabase>

#include "runtime.h"
#include "units.h"

namespace forms {

void LoadBuiltInFonts(const Program& program) {
    for (const char* file : program.builtInFonts) {
        if (QFontDatabase::addApplicationFont(QString::fromUtf8(file)) < 0) {
            throw RuntimeError(std::string("the built-in font ") + file + " cannot be loaded");
        }
    }
    for (const FaceSubstitute& face : program.substitutes) {
        if (!QFontDatabase::hasFamily(QString::fromUtf8(face.missing))) {
            QFont::insertSubstitution(QString::fromUtf8(face.missing),
                                      QString::fromUtf8(face.builtIn));
        }
    }
}

QFont ToQFont(const Font& font) {
    QFont qfont(QString::fromStdString(font.face));
    // The screens are laid out in pixels at 96 dots per inch, so the text is sized the same way,
    // whatever resolution the display reports.
    qfont.setPixelSize(PointsToPixels(font.points));
    qfont.setWeight(QFont::Weight(font.weight));
    qfont.setItalic(font.italic);
    // The screens' texts are Russian and Latin, which their faces cover; not asking the system
    // for fallback faces saves a tenth of the start-up.
    qfont.setStyleStrategy(QFont::NoFontMerging);
    // Qt draws all text as Unicode; the character set only asks that Cyrillic be covered, which
    // every face the runtime picks is.
    return qfont;
}

}  // namespace forms

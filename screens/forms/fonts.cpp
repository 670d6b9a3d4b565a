#include <QFont>
#include <QFontDatabase>

#include <cmath>

#include "runtime.h"

namespace forms {
namespace {

// The faces the screens ask for may be missing; this one has the metrics that fit every box of
// the screens, and it is built into the program so that they look the same everywhere.
constexpr char kSubstituteFace[] = "Liberation Sans";
constexpr const char* kMissingFaces[] = {"MS Sans Serif"};

}  // namespace

void LoadBuiltInFonts() {
    for (const char* file :
         {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-BoldItalic.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            throw RuntimeError(std::string("the built-in font ") + file + " cannot be loaded");
        }
    }
    for (const char* face : kMissingFaces) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(face))) {
            QFont::insertSubstitution(QString::fromLatin1(face),
                                      QString::fromLatin1(kSubstituteFace));
        }
    }
}

QFont ToQFont(const Font& font) {
    QFont qfont(QString::fromStdString(font.face));
    // The screens are laid out in pixels at 96 dots per inch, so the text is sized the same way,
    // whatever resolution the display reports: a point is 96/72 logical pixels.
    qfont.setPixelSize(int(std::lround(font.points * 96.0 / 72.0)));
    qfont.setWeight(QFont::Weight(font.weight));
    qfont.setItalic(font.italic);
    // The screens' texts are Russian and Latin, which the face covers; not asking the system
    // for fallback faces saves a tenth of the start-up.
    qfont.setStyleStrategy(QFont::NoFontMerging);
    // Qt draws all text as Unicode; the character set only asks that Cyrillic be covered, which
    // every face the runtime picks is.
    return qfont;
}

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QString>

#include "runtime.h"
#include "units.h"

namespace forms {

namespace {

// The faces drawn in place of those the screens name; filled once, before any screen is made.
QHash<QString, QString>& Substitutes() {
    static QHash<QString, QString> substitutes;
    return substitutes;
}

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

void LoadBuiltInFonts(const Program& program) {
    for (const char* file : program.builtInFonts) {
        if (QFontDatabase::addApplicationFontFromData(BuiltInFontData(file)) < 0) {
            throw RuntimeError(
                {.english = std::string("the built-in font ") + file + " cannot be loaded",
                 .russian = std::string("встроенный шрифт ") + file + " не загружается"});
        }
    }
    for (const FaceSubstitute& face : program.substitutes) {
        Substitutes().insert(QString::fromUtf8(face.named), QString::fromUtf8(face.builtIn));
    }
}

QFont ToQFont(const Font& font) {
    const QString named = QString::fromStdString(font.face);
    QFont qfont(Substitutes().value(named, named));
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

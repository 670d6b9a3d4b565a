// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the ten question pictures, question1.wmf … question10.wmf, into the folder given.

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include "item_layout.h"
#include "item_picture.h"
#include "question_items.h"

// Lays out and writes the pictures one after another, printing each name once its bytes are handed
// over. It returns 2 for a wrong argument count and 1 at the first font or file that fails,
// leaving the earlier pictures in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    // Must precede the application object, which picks its platform plugin while being
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (const QString missing = pictures::LoadItemFaces(); !missing.isEmpty()) {
        std::fprintf(stderr, "make_pictures: cannot load %s\n", qPrintable(missing));
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Items count from 0 and questions from 1, so item 0 becomes question1.wmf.
    for (std::size_t i = 0; i < pictures::kItems.size(); ++i) {
        const std::vector<std::uint8_t> bytes =
            pictures::ItemPicture(pictures::kItems[i], int(i + 1));
        const QString name = folder.filePath(QString("question%1.wmf").arg(i + 1));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
                qint64(bytes.size())) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(name));
            return 1;
        }
        std::printf("%s\n", qPrintable(name));
    }
    return 0;
}

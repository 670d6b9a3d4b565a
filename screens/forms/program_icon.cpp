// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_icon.h"

#include <QDir>
#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime.h"

namespace forms {
namespace {

// One size of the icon: the pixels of a built-in PAM file (P7, TUPLTYPE RGB_ALPHA, 8 bits), where
// they lie in the program's file.
QImage ReadPicture(const QString& file) {
    const auto fail = [&file](const std::string& problem) {
        return RuntimeError("the built-in icon " + file.toStdString() + " " + problem);
    };
    const QResource resource(file);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        throw fail("is not an uncompressed built-in file");
    }
    const auto* bytes = reinterpret_cast<const char*>(resource.data());
    const QByteArray data = QByteArray::fromRawData(bytes, qsizetype(resource.size()));
    const qsizetype end = data.indexOf("\nENDHDR\n");
    if (!data.startsWith("P7\n") || end < 0) {
        throw fail("is not a PAM file");
    }
    int width = 0;
    int height = 0;
    QByteArrayList expected = {"DEPTH 4", "MAXVAL 255", "TUPLTYPE RGB_ALPHA"};
    for (const QByteArray& line : data.mid(3, end - 3).split('\n')) {
        if (line.startsWith("WIDTH ")) {
            width = line.mid(6).toInt();
        } else if (line.startsWith("HEIGHT ")) {
            height = line.mid(7).toInt();
        } else if (!expected.removeOne(line)) {
            throw fail("has a header line the runtime does not read: " + line.toStdString());
        }
    }
    const qsizetype start = end + 8;
    if (!expected.isEmpty() || width <= 0 || height <= 0 || width > 1024 || height > 1024 ||
        data.size() - start != qsizetype(width) * height * 4) {
        throw fail("is not an 8-bit RGBA picture of the size its header gives");
    }
    return QImage(reinterpret_cast<const uchar*>(bytes + start), width, height, width * 4,
                  QImage::Format_RGBA8888);
}

// Hands out each size as it is asked for: the pixels where they lie in the program's file, in
// their own format. The window system takes every size again for each new window; a pixmap
// converted to the toolkit's premultiplied format would only be converted back for it.
class BuiltInIcon : public QIconEngine {
public:
    explicit BuiltInIcon(std::vector<QImage> pictures) : pictures_(std::move(pictures)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QImage& picture = Nearest(size);
        if (picture.size() == size) {
            return QPixmap::fromImage(picture, Qt::NoFormatConversion);
        }
        return QPixmap::fromImage(
            picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->drawImage(rect, Nearest(rect.size()));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const QImage& picture : pictures_) {
            sizes.append(picture.size());
        }
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return Nearest(size).size().scaled(size, Qt::KeepAspectRatio).boundedTo(size);
    }

    QIconEngine* clone() const override { return new BuiltInIcon(pictures_); }

    QString key() const override { return QStringLiteral("forms::BuiltInIcon"); }

private:
    // The smallest picture at least as large as asked for, or else the largest.
    const QImage& Nearest(const QSize& size) const {
        const QImage* best = nullptr;
        for (const QImage& picture : pictures_) {
            const bool fits = picture.width() >= size.width() && picture.height() >= size.height();
            const bool bestFits =
                best != nullptr && best->width() >= size.width() && best->height() >= size.height();
            if (best == nullptr || (fits && (!bestFits || picture.width() < best->width())) ||
                (!fits && !bestFits && picture.width() > best->width())) {
                best = &picture;
            }
        }
        return *best;
    }

    std::vector<QImage> pictures_;
};

QIcon& TheIcon() {
    static QIcon icon;
    return icon;
}

// Gives its window the icon once the window's first paint has gone out.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                window_.setWindowIcon(TheIcon());
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

void LoadProgramIcon(std::string_view folder) {
    const QString path = QString::fromUtf8(folder.data(), qsizetype(folder.size()));
    std::vector<QImage> pictures;
    for (const QString& name : QDir(path).entryList(QDir::Files)) {
        pictures.push_back(ReadPicture(path + '/' + name));
    }
    if (pictures.empty()) {
        throw RuntimeError("the built-in icon folder " + path.toStdString() + " holds no picture");
    }
    TheIcon() = QIcon(new BuiltInIcon(std::move(pictures)));
}

QIcon ProgramIcon() {
    return TheIcon();
}

void GiveIconAfterFirstPaint(QWidget& window) {
    if (!TheIcon().isNull()) {
        new FirstPaintWatch(window);
    }
}

}  // namespace forms

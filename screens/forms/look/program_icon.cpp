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

#include "built_in_data.h"
#include "forms.h"

namespace forms {
namespace {

// One size of the icon, a built-in PAM file (P7, TUPLTYPE RGB_ALPHA, 8 bits) of `side` pixels
// square: its pixels unpacked, in an image that keeps them; a null image when the file is not
// such a picture.
QImage ReadPicture(const QString& file, int side) {
    auto* data = new QByteArray(BuiltInBytes(QResource(file)));
    const QByteArray header = "P7\nWIDTH " + QByteArray::number(side) + "\nHEIGHT " +
                              QByteArray::number(side) +
                              "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    if (!data->startsWith(header) || data->size() != header.size() + qsizetype(side) * side * 4) {
        delete data;
        return {};
    }
    return QImage(
        reinterpret_cast<const uchar*>(data->constData() + header.size()), side, side, side * 4,
        QImage::Format_RGBA8888, [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, data);
}

// Qt 5 asks an icon engine for its sizes through a const function.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#define SIZES_CONST
#else
#define SIZES_CONST const
#endif

// Hands out each size as it is asked for, unpacked then and let go after: the window system
// copies every size for each new window, and keeping them all unpacked would hold a third of a
// megabyte for as long as the program runs. A size is handed out in its own format, which the
// window system takes as it is.
class BuiltInIcon : public QIconEngine {
public:
    struct Picture {
        QString file;
        QSize size;
    };

    explicit BuiltInIcon(std::vector<Picture> pictures) : pictures_(std::move(pictures)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const Picture& nearest = Nearest(size);
        const QImage picture = ReadPicture(nearest.file, nearest.size.width());
        if (picture.isNull() || picture.size() == size) {
            return QPixmap::fromImage(picture, Qt::NoFormatConversion);
        }
        return QPixmap::fromImage(
            picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const Picture& nearest = Nearest(rect.size());
        painter->drawImage(rect, ReadPicture(nearest.file, nearest.size.width()));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) SIZES_CONST override {
        QList<QSize> sizes;
        for (const Picture& picture : pictures_) {
            sizes.append(picture.size);
        }
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return Nearest(size).size.scaled(size, Qt::KeepAspectRatio).boundedTo(size);
    }

    QIconEngine* clone() const override { return new BuiltInIcon(pictures_); }

    QString key() const override { return QStringLiteral("forms::BuiltInIcon"); }

private:
    // The smallest picture at least as large as asked for, or else the largest.
    const Picture& Nearest(const QSize& size) const {
        const auto covers = [&size](const Picture& picture) {
            return picture.size.width() >= size.width() && picture.size.height() >= size.height();
        };
        const Picture* best = &pictures_.front();
        for (const Picture& picture : pictures_) {
            const bool better = covers(picture)
                                    ? !covers(*best) || picture.size.width() < best->size.width()
                                    : !covers(*best) && picture.size.width() > best->size.width();
            if (better) {
                best = &picture;
            }
        }
        return *best;
    }

    std::vector<Picture> pictures_;
};

// Gives its window the icon once the window's first paint has gone out.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, const QIcon& icon)
        : QObject(&window), window_(window), icon_(icon) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                window_.setWindowIcon(icon_);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget& window_;
    QIcon icon_;
};

}  // namespace

QIcon LoadProgramIcon(std::string_view folder) {
    const QString path = FromUtf8(folder);
    // Each picture is named for its side in pixels, as the build names it (name-16.pam): the
    // sizes are known without unpacking a picture before the first window is shown. A picture
    // that will not unpack is handed out as none, which the screens' tests catch.
    std::vector<BuiltInIcon::Picture> pictures;
    for (const QString& name : QDir(path).entryList(QDir::Files)) {
        bool named = false;
        const int side = name.endsWith(".pam") ? name.section('-', -1).chopped(4).toInt(&named) : 0;
        if (!named || side <= 0 || side > 1024) {
            throw RuntimeError({.english = "the built-in icon " + name.toStdString() +
                                           " is not named for its side in pixels (name-16.pam)",
                                .russian = "встроенный значок " + name.toStdString() +
                                           " назван не по своей стороне в пикселях (имя-16.pam)"});
        }
        pictures.push_back({path + '/' + name, QSize(side, side)});
    }
    if (pictures.empty()) {
        throw RuntimeError(
            {.english = "the built-in icon folder " + path.toStdString() + " holds no picture",
             .russian = "во встроенной папке значка " + path.toStdString() + " нет рисунков"});
    }
    return QIcon(new BuiltInIcon(std::move(pictures)));
}

void GiveIconAfterFirstPaint(QWidget& window, const QIcon& icon) {
    if (!icon.isNull()) {
        new FirstPaintWatch(window, icon);
    }
}

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_frame.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QPainter>

#include "forms.h"
#include "halftone.h"
#include "units.h"

namespace forms {

Metafile LoadBuiltInPicture(const std::string& name) {
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) {
        throw RuntimeError({.english = "picture " + name + " is not built into the program",
                            .russian = "рисунка " + name + " нет в программе"});
    }
    const QByteArray bytes = file.readAll();
    try {
        return ReadMetafile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size())));
    } catch (const MetafileError& failure) {
        // What the reader found wrong is a developer's matter, and said in English only.
        throw RuntimeError({.english = "picture " + name + ": " + failure.what(),
                            .russian = "рисунок " + name + " не читается: " + failure.what()});
    }
}

namespace {

QAccessibleInterface* PictureFrameAccessible(const QString&, QObject* object) {
    if (auto* frame = qobject_cast<PictureFrame*>(object)) {
        return new QAccessibleWidget(frame, QAccessible::Graphic);
    }
    return nullptr;
}

}  // namespace

void InstallPictureAccessibility() {
    QAccessible::installFactory(PictureFrameAccessible);
}

PictureFrame::PictureFrame(const std::string& picture, QWidget* parent)
    : QWidget(parent), metafile_(LoadBuiltInPicture(picture)) {
    setAccessibleDescription(Description());
}

QImage PictureFrame::Rendered(qreal devicePixelRatio) {
    if (rendered_.isNull() || rendered_.devicePixelRatio() != devicePixelRatio) {
        // The natural size, in the display's own pixels.
        const GreyImage grey =
            Halftone(metafile_.bitmap, TwipsToExactPixels(metafile_.widthTwips) * devicePixelRatio,
                     TwipsToExactPixels(metafile_.heightTwips) * devicePixelRatio);
        QImage image(grey.width, grey.height, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height; ++y) {
            std::copy_n(&grey.pixels[std::size_t(y) * std::size_t(grey.width)], grey.width,
                        image.scanLine(y));
        }
        image.setDevicePixelRatio(devicePixelRatio);
        rendered_ = image;
    }
    return rendered_;
}

void PictureFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Rendered(devicePixelRatioF()));
}

}  // namespace forms

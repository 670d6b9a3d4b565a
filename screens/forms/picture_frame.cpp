// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_frame.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QResource>

#include "forms.h"
#include "halftone.h"
#include "units.h"

namespace forms {

Metafile LoadBuiltInPicture(const std::string& name) {
    const QResource resource(QString::fromStdString(name));
    if (!resource.isValid()) {
        throw RuntimeError({.english = "picture " + name + " is not built into the program",
                            .russian = "рисунка " + name + " нет в программе"});
    }
    // Stored uncompressed, a picture is read where it lies; a compressed one is unpacked first.
    const QByteArray unpacked = resource.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray()
                                    : resource.uncompressedData();
    const std::span<const std::uint8_t> bytes =
        unpacked.isNull() ? std::span(resource.data(), std::size_t(resource.size()))
                          : std::span(reinterpret_cast<const std::uint8_t*>(unpacked.constData()),
                                      std::size_t(unpacked.size()));
    try {
        return ReadMetafile(bytes);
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
    // The ratio of the screen the window will open on, as far as it is known before it opens.
    reducing_ = std::async(std::launch::async,
                           [this, ratio = devicePixelRatioF()] { return Reduce(ratio); });
}

// The picture at its natural size, in the display's own pixels. Reads only what the frame never
// changes once made, so it may run on another thread.
QImage PictureFrame::Reduce(qreal devicePixelRatio) const {
    const GreyImage grey =
        Halftone(metafile_.bitmap, TwipsToExactPixels(metafile_.widthTwips) * devicePixelRatio,
                 TwipsToExactPixels(metafile_.heightTwips) * devicePixelRatio);
    QImage image(grey.width, grey.height, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height; ++y) {
        std::copy_n(&grey.pixels[std::size_t(y) * std::size_t(grey.width)], grey.width,
                    image.scanLine(y));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage PictureFrame::Rendered(qreal devicePixelRatio) {
    if (reducing_.valid()) {
        rendered_ = reducing_.get();
    }
    if (rendered_.isNull() || rendered_.devicePixelRatio() != devicePixelRatio) {
        rendered_ = Reduce(devicePixelRatio);
    }
    return rendered_;
}

void PictureFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Rendered(devicePixelRatioF()));
}

}  // namespace forms

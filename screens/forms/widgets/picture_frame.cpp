// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_frame.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QResource>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <string>
#include <utility>

#include "built_in_data.h"
#include "forms.h"
#include "halftone.h"
#include "units.h"

namespace forms {

namespace {

// The part of the file whose check a damaged picture fails, in Russian. What exactly the reader
// found is a developer's matter, said in English alone.
const char* DamagedPart(MetafileError::Kind kind) {
    using Kind = MetafileError::Kind;
    if (kind <= Kind::ObjectCount) {
        return "заголовок";
    }
    if (kind <= Kind::NoBitmap) {
        return "запись";
    }
    if (kind <= Kind::NotGrey) {
        return "точечный рисунок";
    }
    return "словесное описание";
}

}  // namespace

Metafile LoadBuiltInPicture(const std::string& name) {
    const QResource resource(FromUtf8(name));
    if (!resource.isValid()) {
        throw RuntimeError({.english = "picture " + name + " is not built into the program",
                            .russian = "рисунка " + name + " нет в программе"});
    }
    const QByteArray data = BuiltInBytes(resource);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                          std::size_t(data.size()));
    try {
        return ReadMetafile(bytes);
    } catch (const MetafileError& failure) {
        throw RuntimeError({.english = "picture " + name + ": " + failure.what(),
                            .russian = "рисунок " + name + " повреждён (" +
                                       DamagedPart(failure.kind()) + ", байт " +
                                       std::to_string(failure.offset()) + ")"});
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

namespace {

// An image of the picture's natural size in the display's own pixels, not yet drawn.
QImage Canvas(const Metafile& picture, qreal devicePixelRatio) {
    const PixelSize size =
        HalftoneSize(picture.bitmap, TwipsToExactPixels(picture.widthTwips) * devicePixelRatio,
                     TwipsToExactPixels(picture.heightTwips) * devicePixelRatio);
    QImage canvas(size.width, size.height, QImage::Format_Grayscale8);
    canvas.setDevicePixelRatio(devicePixelRatio);
    return canvas;
}

std::atomic<int> reductionsDrawn{0};

// Draws the picture into a canvas that no other thread touches meanwhile.
void Draw(const Metafile& picture, QImage& canvas) {
    reductionsDrawn.fetch_add(1, std::memory_order_relaxed);
    const qreal ratio = canvas.devicePixelRatio();
    HalftoneInto(picture.bitmap, TwipsToExactPixels(picture.widthTwips) * ratio,
                 TwipsToExactPixels(picture.heightTwips) * ratio,
                 std::span(canvas.bits(), std::size_t(canvas.sizeInBytes())),
                 std::size_t(canvas.bytesPerLine()));
}

}  // namespace

// The reduction handed to another thread. Taking it is one atomic step, so that the thread and
// the paint never both draw; the canvas belongs to whichever took it, and the paint reads it
// only once that one is done.
struct PictureFrame::Reduction {
    std::atomic<bool> taken{false};
    std::promise<void> drawn;
    QImage canvas;
};

PictureFrame::PictureFrame(const std::string& picture, QWidget* parent)
    : QWidget(parent), metafile_(std::make_shared<const Metafile>(LoadBuiltInPicture(picture))) {
    setAccessibleDescription(Description());
    reduction_ = std::make_shared<Reduction>();
    // For the screen the window will open on, as far as that is known before it opens. The
    // canvas is made here, so that the other thread only draws.
    reduction_->canvas = Canvas(*metafile_, devicePixelRatioF());
    QThreadPool::globalInstance()->start([reduction = reduction_, picture = metafile_] {
        if (reduction->taken.exchange(true)) {
            return;  // the paint came first
        }
        try {
            Draw(*picture, reduction->canvas);
            reduction->drawn.set_value();
        } catch (...) {
            reduction->drawn.set_exception(std::current_exception());
        }
    });
}

int PictureFrame::ReductionsDrawn() {
    return reductionsDrawn.load(std::memory_order_relaxed);
}

QImage PictureFrame::Rendered(qreal devicePixelRatio) {
    if (const std::shared_ptr<Reduction> reduction = std::exchange(reduction_, nullptr)) {
        if (reduction->taken.exchange(true)) {
            reduction->drawn.get_future().get();  // begun on the other thread: nearly done
        } else {
            Draw(*metafile_, reduction->canvas);
        }
        rendered_ = reduction->canvas;
    }
    if (rendered_.isNull() || rendered_.devicePixelRatio() != devicePixelRatio) {
        rendered_ = Canvas(*metafile_, devicePixelRatio);
        Draw(*metafile_, rendered_);
    }
    return rendered_;
}

void PictureFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Rendered(devicePixelRatioF()));
}

}  // namespace forms

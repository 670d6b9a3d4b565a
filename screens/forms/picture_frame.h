// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include <future>
#include <string>

#include "metafile.h"

namespace forms {

// Draws one of the program's built-in pictures at its natural size, top-left at the frame's
// position, clipped to the frame. The picture is read and checked when the frame is made (a
// picture that fails is a failed runtime operation), and reduced to the screen's pixels once.
// That reduction starts on a thread of its own as the frame is made, so that it is done while
// the rest of the window is made and the window system maps it, rather than after, while the
// student waits for the first paint; the paint takes it then, or makes it again for a screen of
// another pixel ratio. Assistive technology hears the picture's own spoken description.
class PictureFrame : public QWidget {
    Q_OBJECT

public:
    PictureFrame(const std::string& picture, QWidget* parent);

    const Metafile& Picture() const { return metafile_; }
    // What the picture shows, as the picture itself says it in words; the frame's accessible
    // description, read to those who cannot see it.
    QString Description() const { return QString::fromStdString(metafile_.description); }
    // The picture as it is drawn at this device pixel ratio.
    QImage Rendered(qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Reduce(qreal devicePixelRatio) const;

    Metafile metafile_;
    QImage rendered_;
    // The reduction begun as the frame was made; declared last, so that it is waited for before
    // the picture it reads goes.
    std::future<QImage> reducing_;
};

// Lets screen readers announce picture frames as images.
void InstallPictureAccessibility();

// Reads a picture built into the program (a resource path such as ":/pictures/x.wmf"); throws
// RuntimeError naming the picture and what is wrong.
Metafile LoadBuiltInPicture(const std::string& name);

}  // namespace forms

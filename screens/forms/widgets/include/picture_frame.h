// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

#include "metafile.h"

namespace forms {

// Draws one of the program's built-in pictures at its natural size, top-left at the frame's
// position, clipped to the frame. The picture is read and checked when the frame is made (a
// picture that fails is a failed runtime operation), and reduced to the screen's pixels once.
// The reduction is handed to another thread as the frame is made, to be done while the rest of
// the window is made and the window system maps it rather than after, while the student waits
// for the first paint. Whichever comes to it first does it: on a busy machine, where that thread
// may not have begun by the first paint, the paint does it itself rather than wait for a thread
// to be given time. A screen of another pixel ratio than foreseen has it done again. Assistive
// technology hears the picture's own spoken description.
class PictureFrame : public QWidget {
    Q_OBJECT

public:
    PictureFrame(const std::string& picture, QWidget* parent);

    const Metafile& Picture() const { return *metafile_; }
    // What the picture shows, as the picture itself says it in words; the frame's accessible
    // description, read to those who cannot see it.
    QString Description() const { return QString::fromStdString(metafile_->description); }
    // The picture as it is drawn at this device pixel ratio.
    QImage Rendered(qreal devicePixelRatio);
    // How many reductions all frames have drawn so far, on whichever thread: the work done, which
    // the hand-over does once per frame and pixel ratio.
    static int ReductionsDrawn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Reduction;

    // Shared with the thread that may reduce it, which may outlive the frame.
    std::shared_ptr<const Metafile> metafile_;
    std::shared_ptr<Reduction> reduction_;  // until the first paint takes it
    QImage rendered_;
};

// Lets screen readers announce picture frames as images.
void InstallPictureAccessibility();

// Reads a picture built into the program (a resource path such as ":/pictures/x.wmf"); throws
// RuntimeError naming the picture and what is wrong.
Metafile LoadBuiltInPicture(const std::string& name);

}  // namespace forms

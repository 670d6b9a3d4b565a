#pragma once

#include <QWidget>

#include <string>

namespace forms {

// Draws one of the program's built-in pictures at its natural size, top-left at the frame's
// position, clipped to the frame.
class PictureFrame : public QWidget {
  public:
    PictureFrame(const std::string& picture, QWidget* parent);

    const std::string& Picture() const { return picture_; }

  private:
    std::string picture_;
};

}  // namespace forms

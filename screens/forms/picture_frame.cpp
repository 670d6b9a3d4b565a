#include "picture_frame.h"

namespace forms {

PictureFrame::PictureFrame(const std::string& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {}

}  // namespace forms

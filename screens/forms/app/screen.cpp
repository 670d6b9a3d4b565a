// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen.h"

#include "built_in_data.h"
#include "controls.h"
#include "forms.h"
#include "runtime.h"
#include "window.h"

namespace forms {

Screen::Screen(ScreenDescription description) : description_(std::move(description)) {}

Screen::~Screen() = default;

bool Screen::Exists() const {
    return !window_.expired();
}

Font Screen::WindowFont() const {
    return description_.font.value_or(DefaultWindowFont());
}

Window& Screen::TheWindow() {
    std::shared_ptr<Window> window = window_.lock();
    if (!window) {
        window = Runtime::Instance().Create(description_, handles_);
        window_ = window;
    }
    return *window;
}

void Screen::Show() {
    TheWindow().ShowWithFocus();
}

void Screen::Hide() {
    TheWindow().hide();
}

ControlHandle::ControlHandle(Screen& screen, std::string name)
    : screen_(screen), name_(std::move(name)) {
    if (screen_.Exists()) {
        throw RuntimeError(OnScreen(
            screen_.description_.name,
            {.english = "the handle on " + name_ + " comes after the screen was made",
             .russian = "ссылка на " + name_ + " объявлена после того, как экран создан"}));
    }
    screen_.handles_.push_back(this);
}

ControlHandle::~ControlHandle() {
    std::erase(screen_.handles_, this);
}

// A handle's control is the one of the window its screen has now: whenever the screen makes a
// window (again, after the runtime has destroyed every window), it binds its handles anew.
Window& ControlHandle::TheWindow() {
    return screen_.TheWindow();
}

void TextBox::Bind(Window& window) {
    box_ = &window.ControlOfKind<TextBoxWidget>(Name(), {"text box", "поле ввода"});
}

std::string TextBox::Text() {
    TheWindow();
    return box_->text().toStdString();
}

void Label::Bind(Window& window) {
    label_ = &window.ControlOfKind<LabelWidget>(Name(), {"label", "надпись"});
}

void Label::SetCaption(std::string_view caption) {
    TheWindow();
    label_->SetCaption(FromUtf8(caption));
}

}  // namespace forms

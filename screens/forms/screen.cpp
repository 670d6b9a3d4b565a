// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QLineEdit>

#include "announced_label.h"
#include "runtime.h"

namespace forms {

Screen::Screen(ScreenDescription description) : description_(std::move(description)) {}

Screen::~Screen() = default;

bool Screen::Exists() const {
    return !window_.expired();
}

Font Screen::WindowFont() const {
    return description_.font.value_or(DefaultWindowFont());
}

Window& Screen::Use() {
    std::shared_ptr<Window> window = window_.lock();
    if (!window) {
        window = Runtime::Instance().Create(description_);
        window_ = window;
    }
    return *window;
}

void Screen::Show() {
    Use().ShowWithFocus();
}

void Screen::Hide() {
    Use().hide();
}

std::string Screen::Text(std::string_view textBox) {
    auto* box = qobject_cast<QLineEdit*>(&Use().Control(textBox));
    if (box == nullptr) {
        throw RuntimeError({.english = "screen " + description_.name + ": " + std::string(textBox) +
                                       " is no text box",
                            .russian = "экран " + description_.name + ": " + std::string(textBox) +
                                       " — не поле ввода"});
    }
    return box->text().toStdString();
}

void Screen::SetCaption(std::string_view label, std::string_view caption) {
    auto* target = qobject_cast<QLabel*>(&Use().Control(label));
    if (target == nullptr) {
        throw RuntimeError(
            {.english = "screen " + description_.name + ": " + std::string(label) + " is no label",
             .russian =
                 "экран " + description_.name + ": " + std::string(label) + " — не надпись"});
    }
    const QString text = QString::fromUtf8(caption.data(), qsizetype(caption.size()));
    if (auto* announced = qobject_cast<AnnouncedLabel*>(target)) {
        announced->SetCaption(text);
    } else {
        target->setText(text);
    }
}

}  // namespace forms

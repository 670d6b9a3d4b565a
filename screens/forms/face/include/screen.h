// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's references to its screens, and its handles on their controls. Plain C++, as
// forms.h, which includes it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description.h"

namespace forms {

class Window;
class ControlHandle;
class TextBoxWidget;
class LabelWidget;

// A program-wide reference to one screen. It is empty until the screen is first used; using it
// then creates the screen from its description and binds the handles declared on it. The window
// belongs to the runtime and lives until the program ends; hiding it keeps it and everything
// typed into it.
class Screen {
public:
    explicit Screen(ScreenDescription description);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Shows the screen modeless, with no owner, where the window system places it; the focus
    // goes to its focusable control with the lowest tab index.
    void Show();
    void Hide();

    bool Exists() const;
    // The face and size its window draws in, its own or the runtime's default.
    Font WindowFont() const;
    // The runtime's window, creating it on first use. For the runtime and its tests.
    Window& TheWindow();
    // What the window is made from. For the runtime, which checks it before any window is made.
    const ScreenDescription& Description() const { return description_; }

private:
    friend class ControlHandle;

    ScreenDescription description_;
    std::vector<ControlHandle*> handles_;
    std::weak_ptr<Window> window_;
};

// One control of a screen as the program's own code uses it: a handle declared with the
// control's name beside the screen's reference, before the screen is first used, instead of that
// name looked up at every use. The screen binds its handles whenever it makes its window, which
// fails then, at the screen's first use, when the screen has no control of that name and kind;
// from then on a handle reaches its control directly. Using a handle makes its screen first if it
// is not made yet.
class ControlHandle {
public:
    ControlHandle(const ControlHandle&) = delete;
    ControlHandle& operator=(const ControlHandle&) = delete;

    const std::string& Name() const { return name_; }

protected:
    // Throws RuntimeError when the screen's window is made already, since the handle would then
    // be bound to nothing.
    ControlHandle(Screen& screen, std::string name);
    ~ControlHandle();

    // The screen's window, made and its handles bound if need be.
    Window& TheWindow();

private:
    friend class Window;
    // Finds this handle's control in a window being made; throws RuntimeError when it has none.
    virtual void Bind(Window& window) = 0;

    Screen& screen_;
    std::string name_;
};

// A text box of a screen.
class TextBox : public ControlHandle {
public:
    TextBox(Screen& screen, std::string name) : ControlHandle(screen, std::move(name)) {}
    // What the box holds now.
    std::string Text();

private:
    void Bind(Window& window) override;
    TextBoxWidget* box_ = nullptr;
};

// A label of a screen.
class Label : public ControlHandle {
public:
    Label(Screen& screen, std::string name) : ControlHandle(screen, std::move(name)) {}
    void SetCaption(std::string_view caption);

private:
    void Bind(Window& window) override;
    LabelWidget* label_ = nullptr;
};

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The forms runtime's own side, on Qt Widgets. Only the runtime and its tests include this.

#include <QMessageBox>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

#include "forms.h"

namespace forms {

// One screen's top-level window, built from its description.
class Window : public QWidget {
    Q_OBJECT

public:
    explicit Window(const ScreenDescription& description);

    // The control of that name; throws RuntimeError when the screen has none.
    QWidget& Control(std::string_view name) const;

    void ShowWithFocus();

private:
    std::string name_;
    std::vector<std::pair<std::string, QWidget*>> controls_;
    QWidget* firstFocus_ = nullptr;
};

// Owns every window the program has created. Windows are hidden, never destroyed, while the
// program runs.
class Runtime {
public:
    static Runtime& Instance();

    // The runtime made ready for the program (forms::Prepare), once.
    void Prepare(const Program& program);
    // Throws RuntimeError when the runtime has not been prepared.
    std::shared_ptr<Window> Create(const ScreenDescription& description);
    // Destroys every window: at the end of the program, and between tests.
    void DestroyAllWindows();

private:
    bool prepared_ = false;
    std::vector<std::shared_ptr<Window>> windows_;
};

// The start routine's work once the toolkit is up: shows the start-up screen, runs the event
// loop, destroys every window and returns the loop's exit status.
int RunProgram(const Program& program);

// The message box of the error report, in the runtime's own colours and font.
std::unique_ptr<QMessageBox> ErrorBox(std::string_view what);
// The program's name as it was handed to the runtime, for its messages.
const std::string& ProgramName();
// The toolkit font for a font description.
QFont ToQFont(const Font& font);
// Makes the program's built-in faces known to the toolkit, each standing in for its missing face
// where the machine lacks that one.
void LoadBuiltInFonts(const Program& program);
// Draws every window with the runtime's own style, whatever the desktop's.
void UseRuntimeStyle();
// The runtime's own colours: the light palette of that style, whatever the desktop's scheme.
QPalette LightPalette();
// Installs the toolkit's translation, the first time it is called: before the toolkit shows
// texts of its own. Throws RuntimeError when the built-in translation cannot be read.
void UseToolkitTranslation();
// The application-wide input rules: Enter presses a focused button, a held key presses it only
// once, a double click never reaches a window other than the one its first click went to, and
// input still queued for a hidden window is dropped.
void InstallInputRules();

}  // namespace forms

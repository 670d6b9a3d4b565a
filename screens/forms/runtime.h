#pragma once

// The forms runtime's own side, on Qt Widgets. Only the runtime and its tests include this.

#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

#include "forms.h"

class QEvent;

namespace forms {

// One screen's top-level window, built from its description.
class Window : public QWidget {
    Q_OBJECT

public:
    explicit Window(const ScreenDescription& description);

    const std::string& Name() const { return name_; }
    // The control of that name; throws RuntimeError when the screen has none.
    QWidget& Control(std::string_view name) const;
    // The focusable control with the lowest tab index, or none.
    QWidget* FirstFocus() const { return firstFocus_; }

    void ShowWithFocus();

protected:
    void closeEvent(QCloseEvent* event) override;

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

    // Prepares the toolkit side once: the built-in fonts, the input rules. Throws RuntimeError
    // when there is no application object yet.
    void EnsureReady();
    std::shared_ptr<Window> Create(const ScreenDescription& description);
    // Destroys every window: at the end of the program, and between tests.
    void DestroyAllWindows();

private:
    bool ready_ = false;
    std::vector<std::shared_ptr<Window>> windows_;
};

// The start routine's work once the toolkit is up: shows the start-up screen, runs the event
// loop, destroys every window and returns the loop's exit status.
int RunProgram(const Program& program);

// Converts twips to the toolkit's logical pixels (96 to the inch).
int TwipsToPixels(int twips);
// The toolkit font for a font description, with the runtime's substitute for a missing face.
QFont ToQFont(const Font& font);
// Makes the built-in faces known to the toolkit and maps missing faces onto them.
void LoadBuiltInFonts();
// The application-wide input rules: Enter presses a focused button, a held key never does, and
// a double click never reaches a window other than the one its first click went to.
void InstallInputRules();

}  // namespace forms

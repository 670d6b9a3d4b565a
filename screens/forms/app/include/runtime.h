// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The forms runtime's own side, on Qt Widgets. Only the runtime and its tests include this.

#include <QIcon>
#include <QMessageBox>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts.h"
#include "forms.h"
#include "toolkit_messages.h"

namespace forms {

class Window;

// The runtime's state, all of it but the toolkit's translation until it is read (kept beside
// the look, toolkit_translation.h, as the widgets install it too): what it knows of the program,
// the faces it draws in, what the toolkit has said, the program's icon, and every window the
// program has created. Windows are hidden, never destroyed, while the program runs; they end
// with the application, and the runtime itself is never destroyed.
class Runtime {
public:
    static Runtime& Instance();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // What the runtime tells of the program in its messages: its name and its error report's
    // texts. Known before the toolkit is up.
    void Remember(const Program& program);
    // The runtime made ready for the program (forms::Prepare), once.
    void Prepare(const Program& program);
    // A new window for a screen, with the program's handles on it bound. Throws RuntimeError
    // when the runtime has not been prepared.
    std::shared_ptr<Window> Create(const ScreenDescription& description,
                                   std::span<ControlHandle* const> handles);
    // Destroys every window and forgets the input seen: at the end of the program, and between
    // tests.
    void DestroyAllWindows();

    // What the error report's line names before the failure: in a test program, the test
    // running, which the report ends as it ends the program. Nothing when unset or empty.
    using FailurePlace = std::string (*)();
    void NameFailuresBy(FailurePlace place) { failurePlace_ = place; }
    std::string PlaceOfFailure() const { return failurePlace_ ? failurePlace_() : std::string(); }

    // The program's name as it was handed to the runtime, for its messages.
    const std::string& ProgramName() const { return program_.name; }
    ToolkitMessages& Messages() { return messages_; }
    // The message box of the error report, in the runtime's own colours and font.
    std::unique_ptr<QMessageBox> ErrorBox(std::string_view what);

private:
    Runtime();

    struct ProgramTexts {
        std::string name = "program";
        std::string errorCaption;
        std::string errorLead;
    };

    ProgramTexts program_;
    ToolkitMessages messages_;
    BuiltInFaces faces_;
    QIcon icon_;
    bool prepared_ = false;
    FailurePlace failurePlace_ = nullptr;
    std::vector<std::shared_ptr<Window>> windows_;
};

// The start routine's work once the toolkit is up: shows the start-up screen, runs the event
// loop, destroys every window and returns the loop's exit status.
int RunProgram(const Program& program);

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The forms runtime: what the program gets from its windowing toolkit, and nothing more.
// This header is plain C++; the toolkit stays behind it.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "description.h"
#include "screen.h"

namespace forms {

// One of the runtime's own messages, in both its languages. Its windows speak the program's
// language, Russian; its lines on standard error follow the machine's language.
struct Message {
    std::string english;
    std::string russian;
};

// One of the runtime's messages about one screen: "screen Form3: ...".
inline Message OnScreen(const std::string& screen, const Message& problem) {
    return {.english = "screen " + screen + ": " + problem.english,
            .russian = "экран " + screen + ": " + problem.russian};
}

// A failed runtime operation. The runtime reports it and ends the program (ReportError).
// what() is the English text.
class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(Message message)
        : std::runtime_error(message.english), russian_(std::move(message.russian)) {}

    Message message() const { return {what(), russian_}; }

private:
    std::string russian_;
};

// The runtime's default window font, used by every window without a font of its own.
Font DefaultWindowFont();

// A face the screens name and the built-in face drawn in its place on every machine, also on one
// that has a face of that name (Windows has the default window font's face, a bitmap face whose
// sizes and widths differ from one version to another): the screens' boxes were measured in the
// built-in face, so every text fits them wherever the program runs.
struct FaceSubstitute {
    const char* named;
    const char* builtIn;
};

// What the program hands to the runtime's start routine: itself, as far as the runtime needs to
// know it.
struct Program {
    std::string_view name;  // names the program to the toolkit and in its error reports
    std::span<Screen* const> screens;
    Screen* startup = nullptr;
    std::span<const char* const> builtInFonts;  // font files built into the program
    std::span<const FaceSubstitute> substitutes;
    // The toolkit's own texts in the program's language: a built-in Qt translation file.
    std::string_view toolkitTranslation;
    // The message box of the error report: its caption, and the sentence before what failed.
    std::string_view errorCaption;
    std::string_view errorLead;
    // The program's icon on its windows: a built-in folder that holds one picture file for each
    // size drawn.
    std::string_view iconFolder;
};

// Makes the runtime ready for the program once the toolkit is up: the built-in fonts and their
// substitutes, the toolkit's translation, the program's icon, the input rules. The start routine
// does it; a test that makes its own application calls it before it uses a screen. Throws
// RuntimeError when there is no application yet, or when a built-in file cannot be loaded.
void Prepare(const Program& program);

// Creates and shows the start-up screen, runs the event loop until the program ends, and ends
// the process with the loop's exit status. Does not return.
[[noreturn]] void Start(const Program& program);

// Ends the program with one line on standard error naming what failed, in the machine's
// language (and a message box in the program's, where there is a display to show it), exit
// status 1.
[[noreturn]] void ReportError(const std::exception& failure);

}  // namespace forms

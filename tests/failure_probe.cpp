// SPDX-License-Identifier: GPL-3.0-or-later
// A program on the forms runtime that fails on purpose, for tst_failures: "start" hands the start
// routine a screen that cannot be built; "click" runs a Click that fails.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstring>

#include "runtime.h"
#include "window.h"

int main(int argc, char** argv) {
    using forms::ControlKind;
    const bool click = argc > 1 && std::strcmp(argv[1], "click") == 0;
    forms::ScreenDescription description{
        .name = "Broken", .caption = "probe", .clientArea = {1500, 1500}};
    description.controls.push_back(
        {.name = "Command1",
         .kind = ControlKind::PushButton,
         .rect = {0, 0, 600, 300},
         .tabIndex = 0,
         .click = [] {
             throw forms::RuntimeError(
                 {.english = "the Click failed", .russian = "нажатие не удалось"});
         }});
    if (!click) {
        description.controls.push_back(
            {.name = "Command1", .kind = ControlKind::Label, .rect = {0, 300, 600, 300}});
        forms::Screen screen(description);
        forms::Screen* screens[] = {&screen};
        forms::Start({"probe", screens, &screen});
    }
    QApplication application(argc, argv);
    forms::Screen screen(description);
    forms::Screen* screens[] = {&screen};
    QTimer::singleShot(
        0, [&] { qobject_cast<QPushButton*>(&screen.Use().Control("Command1"))->click(); });
    return forms::RunProgram({"probe", screens, &screen});
}

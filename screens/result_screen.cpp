// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_screen.h"

#include "conversions.h"
#include "module1.h"
#include "screen_faces.h"
#include "screen_references.h"

using forms::ControlKind;
using forms::Font;

// Describes the result screen and carries out its button. Label1 starts as a single space;
// pressing Command1 runs ResultAction, which puts the count into it through the program-wide
// Form11() reference. Label1 is announced under Label2, so both must remain labels.
forms::ScreenDescription ResultScreen() {
    forms::ScreenDescription screen;
    screen.name = "Form11";
    screen.caption = "Form11";
    screen.clientArea = {7500, 3090};
    screen.description =
        "Тест окончен. Нажмите кнопку Результат, чтобы узнать число правильных ответов.";
    screen.controls = {
        {.name = "Label2",
         .kind = ControlKind::Label,
         .rect = {1800, 360, 3855, 855},
         .text = "Правильных ответов",
         .font = Font{kScreensFace, 18, 400, false},
         .tabIndex = 2},
        {.name = "Label1",
         .kind = ControlKind::Label,
         .rect = {3360, 1440, 855, 615},
         .text = " ",
         .font = Font{kScreensFace, 24, 400, false},
         .tabIndex = 0,
         .announcedUnder = "Label2"},
        {.name = "Command1",
         .kind = ControlKind::PushButton,
         .rect = {2400, 2520, 2415, 495},
         .text = "Результат",
         .font = Font{kScreensFace, 13.5, 400, false},
         .tabIndex = 1,
         .click = ResultAction},
    };
    return screen;
}

// Reads the count at the moment of the click, so pressing again shows the value as it then stands.
// The label is found by name, so "Label1" must match in ResultForm and ResultScreen.
void ResultAction() {
    Form11().Label1.SetCaption(forms::IntegerToText(Модуль1::CorrectCount));
}

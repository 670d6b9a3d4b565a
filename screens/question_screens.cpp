// SPDX-License-Identifier: GPL-3.0-or-later
#include "question_screens.h"

#include <array>
#include <optional>
#include <string>

#include "answer_key.h"
#include "forms.h"
#include "next_action.h"
#include "screen_faces.h"

namespace {

using forms::Colour;
using forms::ControlKind;
using forms::Font;
using forms::Point;
using forms::Size;

// One question screen's layout, in twips within the client area.
struct QuestionLayout {
    const char* caption;
    Size clientArea;
    // Only top left corners are kept for these controls. Their sizes are the same on all question
    // screens and stand in QuestionScreen, apart from the picture's size and the width of Label1.
    Point text1, command1, label3, image1;
    Size image1Size;
    Point label1;
    int label1Width;
    Point label2;
    std::array<const char*, 5> tabOrder;  // from tab index 0 up
    // Left empty, the window takes the runtime's default font; the controls that name a font keep
    // their own.
    std::optional<Font> windowFont;
};

// These fonts must stay above kLayouts, which copies kForm1Font while it is initialised: objects
// in one file are initialised in the order they are defined.
const Font kForm1Font{kScreensFace, 18, 400, false};
const Font kHeaderFont{kScreensFace, 13.5, 400, false};
const Font kPromptFont{kScreensFace, 12, 700, true};
constexpr Colour kMaroon{128, 0, 0};
constexpr Colour kPurple{192, 0, 192};

// Each order must name every control of the screen except Image1, or TabIndex throws. Labels hold
// a place but take no focus, so here the focus opens on Text1, at index 3, and Tab goes on to
// Command1, at index 4.
constexpr std::array<const char*, 5> kHeadersFirst = {"Label1", "Label2", "Label3", "Text1",
                                                      "Command1"};
// The focus also opens on Text1, now at index 0, with Command1 next at 4; for the keyboard this
// works out the same as kHeadersFirst.
constexpr std::array<const char*, 5> kBoxFirst = {"Text1", "Label3", "Label2", "Label1",
                                                  "Command1"};
// The focus opens on Command1, so one Tab is needed to reach Text1. QuestionScreen checks for this
// order's first entry and gives the button a spoken hint.
constexpr std::array<const char*, 5> kButtonFirst = {"Command1", "Text1", "Label1", "Label2",
                                                     "Label3"};

// clang-format off
const std::array<QuestionLayout, kQuestionCount> kLayouts = {{
//   caption                  client area     Text1         Command1      Label3        Image1      Image1 size    Label1      width  Label2       tab order      window font
    {"МЕХАНИКА   вопрос  1", {9945, 4260},  {3240, 3240}, {4440, 3240}, {720, 3240},  {480, 840}, {8460, 1980},  {360, 120}, 4695, {5520, 0},   kHeadersFirst, kForm1Font},
    {"вопрос 2",             {9720, 3840},  {2880, 3120}, {4080, 3120}, {360, 3120},  {240, 840}, {8640, 1620},  {0, 0},     4695, {5520, 0},   kBoxFirst,     std::nullopt},
    {"вопрос 3",             {9960, 3975},  {2880, 3120}, {4080, 3120}, {360, 3120},  {360, 960}, {8640, 1620},  {480, 0},   4815, {5640, 0},   kBoxFirst,     std::nullopt},
    {"вопрос 4",             {10020, 4890}, {4200, 4200}, {5160, 4200}, {1560, 4200}, {720, 960}, {8640, 3180},  {360, 120}, 5055, {5880, 120}, kButtonFirst,  std::nullopt},
    {"вопрос 5",             {9960, 3945},  {2640, 3120}, {3840, 3120}, {480, 3120},  {720, 960}, {8640, 1800},  {0, 0},     4335, {4680, 0},   kButtonFirst,  std::nullopt},
    {"вопрос 6",             {10110, 3645}, {4680, 2640}, {5520, 2640}, {2040, 2640}, {360, 840}, {8640, 1260},  {120, 0},   4815, {6000, 0},   kButtonFirst,  std::nullopt},
    {"вопрос 7",             {9900, 4425},  {4800, 3480}, {6000, 3480}, {2040, 3480}, {240, 840}, {10080, 2340}, {480, 120}, 4695, {5640, 0},   kButtonFirst,  std::nullopt},
    {"вопрос 8",             {9855, 3705},  {5040, 3120}, {6240, 3120}, {2640, 3000}, {480, 720}, {8820, 2160},  {0, 0},     5175, {5880, 0},   kButtonFirst,  std::nullopt},
    {"вопрос 9",             {10080, 3705}, {4440, 3000}, {5760, 3000}, {1680, 3000}, {840, 720}, {8460, 1980},  {0, 0},     4935, {6120, 0},   kButtonFirst,  std::nullopt},
    {"вопрос 10",            {9765, 3705},  {4320, 2880}, {5520, 2880}, {1800, 2880}, {240, 840}, {8460, 1980},  {0, 0},     4815, {5760, 0},   kButtonFirst,  std::nullopt},
}};
// clang-format on

forms::Rect At(Point at, Size size) {
    // Joins a corner and a size: on Form1, Label1 at {360, 120} with size {4695, 375} becomes
    // {360, 120, 4695, 375}.
    return {at.left, at.top, size.width, size.height};
}

// The index is the control's place in the layout's order: with kBoxFirst, "Label2" gives 2. A name
// left out of the order throws, so a mistake in the table shows when the screen is described and
// not as a control that Tab skips.
int TabIndex(const QuestionLayout& layout, const std::string& control) {
    for (int index = 0; index < int(layout.tabOrder.size()); ++index) {
        // One side is a std::string, so this compares the characters and not the pointers.
        if (control == layout.tabOrder[index]) {
            return index;
        }
    }
    const std::string caption(layout.caption);
    throw forms::RuntimeError(
        {.english = "the tab order of \"" + caption + "\" leaves out " + control,
         .russian = "в порядке обхода окна «" + caption + "» нет " + control});
}

}  // namespace

// Combines what differs between the question screens, taken from kLayouts, with the texts, sizes
// and colours they share. The result is a plain description; no window is made here.
forms::ScreenDescription QuestionScreen(int question) {
    // Questions count from 1 and the table from 0. at() throws std::out_of_range for a number
    // outside the table, including 0, which turns into a huge index.
    const QuestionLayout& layout = kLayouts.at(question - 1);
    const std::string number = std::to_string(question);

    forms::ScreenDescription screen;
    screen.name = "Form" + number;
    screen.caption = layout.caption;
    screen.clientArea = layout.clientArea;
    screen.font = layout.windowFont;
    screen.controls = {
        {.name = "Label1",
         .kind = ControlKind::Label,
         .rect = At(layout.label1, {layout.label1Width, 375}),
         .text = "Физика. итоговый тест вариант 3.",
         .colour = kMaroon,
         .font = kHeaderFont},
        {.name = "Label2",
         .kind = ControlKind::Label,
         .rect = At(layout.label2, {3015, 735}),
         .text = "Централизованное тестирование",
         .colour = kMaroon,
         .font = kHeaderFont},
        {.name = "Image1",
         .kind = ControlKind::PictureFrame,
         .rect = At(layout.image1, layout.image1Size),
         .picture = ":/pictures/question" + number + ".wmf"},
        {.name = "Label3",
         .kind = ControlKind::Label,
         .rect = At(layout.label3, {1935, 615}),
         .text = "Правильный ответ",
         .colour = kPurple,
         .font = kPromptFont,
         .buddy = "Text1"},
        {.name = "Text1",
         .kind = ControlKind::TextBox,
         .rect = At(layout.text1, {495, 495}),
         .text = " "},
        {.name = "Command1",
         .kind = ControlKind::PushButton,
         .rect = At(layout.command1, {1695, 495}),
         .text = "Дальше",
         // Where the focus opens on the button, a listener is told how to reach the box.
         .description = layout.tabOrder.front() == std::string("Command1")
                            ? "Чтобы ввести номер ответа, нажмите клавишу Таб."
                            : "",
         .click = [question] { NextAction(question); }},
    };
    // The question is heard as the window opens: the picture's spoken text.
    screen.describedBy = "Image1";
    // Filled in after the list, as each index is looked up by the control's name. The picture is
    // passed over because no tab order names it, and TabIndex would throw. On Form4, which uses
    // kButtonFirst, Command1 gets 0, Text1 1 and Label3 4.
    for (forms::ControlDescription& control : screen.controls) {
        if (control.kind != ControlKind::PictureFrame) {
            control.tabIndex = TabIndex(layout, control.name);
        }
    }
    return screen;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "forms.h"

// The description of question screen `question` (1 to 10), Form1 to Form10.
forms::ScreenDescription QuestionScreen(int question);

// The program-wide reference to a question screen, with the control of it that its Next action
// reads.
class QuestionForm : public forms::Screen {
public:
    explicit QuestionForm(int question) : forms::Screen(QuestionScreen(question)) {}

    forms::TextBox Text1{*this, "Text1"};
};

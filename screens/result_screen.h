// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "forms.h"

// Form11, which shows the number of correct answers once its button is pressed.
forms::ScreenDescription ResultScreen();

// The program-wide reference to Form11, with the label its Result action writes.
class ResultForm : public forms::Screen {
public:
    ResultForm() : forms::Screen(ResultScreen()) {}

    forms::Label Label1{*this, "Label1"};
};

// The Click of Form11's button: shows the count of correct answers in its score label.
void ResultAction();

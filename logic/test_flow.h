// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The screens as the Next action knows them, by number: screen N asks question N, and the one after
// the last question shows the result.
class NextActionScreens {
public:
    virtual ~NextActionScreens() = default;
    // The current text of that question screen's answer box.
    virtual std::string AnswerText(int screen) = 0;
    virtual void Hide(int screen) = 0;
    virtual void Show(int screen) = 0;
};

// The Next action of question screen `question` (1 to 10): scores the typed answer, hides this
// screen and shows the next one, the result screen after question 10.
void NextAction(int question, NextActionScreens& screens);

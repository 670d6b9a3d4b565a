// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_flow.h"

#include "scoring.h"

void NextAction(int question, NextActionScreens& screens) {
    ScoreAnswer(question, screens.AnswerText(question));
    // In this order: the next screen appears only once this one is gone.
    screens.Hide(question);
    screens.Show(question + 1);
}

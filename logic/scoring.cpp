// SPDX-License-Identifier: GPL-3.0-or-later
#include "scoring.h"

#include "answer_key.h"
#include "conversions.h"
#include "module1.h"

void ScoreAnswer(int question, std::string_view answer) {
    if (question == 1) {
        Модуль1::CorrectCount = 0;
    }
    // Numbers, not texts, are compared: " 3", "3.0" and "03" are all the answer 3.
    if (forms::TextToNumber(answer) == AnswerKey.at(question - 1)) {
        ++Модуль1::CorrectCount;
    }
}

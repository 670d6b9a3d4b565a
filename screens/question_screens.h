#pragma once

#include "forms/description.h"

inline constexpr int kQuestionCount = 10;

// The description of question screen `question` (1 to 10), Form1 to Form10.
forms::ScreenDescription QuestionScreen(int question);

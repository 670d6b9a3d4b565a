// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "forms.h"
#include "question_screens.h"
#include "result_screen.h"

// The program-wide reference to screen `number`: Form1 to Form10 ask the questions, Form11 shows
// the result. Each reference is empty until its screen is first used (shown, hidden, or a
// control of it read or set), which creates it.
forms::Screen& Form(int number);

// The same references with the controls the program's code uses: question screen `question`
// (1 to 10), and Form11.
QuestionForm& FormOfQuestion(int question);
ResultForm& Form11();

// All eleven, Form1 first.
std::span<forms::Screen* const> AllScreens();

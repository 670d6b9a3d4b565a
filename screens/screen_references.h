// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "forms.h"
#include "question_screens.h"
#include "result_screen.h"

// The program-wide references, one per screen: Form1 to Form10 ask the questions, Form11 shows
// the result. Each is empty until its screen is first used (shown, hidden, or a control of it
// read or set), which creates it.
//
// A screen is reached through its own reference, with the controls the program's code uses:
// question screen `question` (1 to 10), and Form11.
QuestionForm& FormOfQuestion(int question);
ResultForm& Form11();

// The same references as the walk counts the screens, 1 to 11: the question screens, then
// Form11. What the walk does to every screen alike (show, hide) goes through this.
forms::Screen& Form(int number);

// All eleven, Form1 first.
std::span<forms::Screen* const> AllScreens();

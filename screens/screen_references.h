// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "forms.h"

// The program-wide reference to screen `number`: Form1 to Form10 ask the questions, Form11 shows
// the result. Each reference is empty until its screen is first used (shown, hidden, or a
// control of it read or set), which creates it.
forms::Screen& Form(int number);

// All eleven, Form1 first.
std::span<forms::Screen* const> AllScreens();

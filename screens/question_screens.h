// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "description.h"

// The description of question screen `question` (1 to 10), Form1 to Form10.
forms::ScreenDescription QuestionScreen(int question);

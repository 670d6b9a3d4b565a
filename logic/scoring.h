// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Judges the answer typed for question `question` (1 to 10) against the answer key and counts
// it when it is right. Question 1 starts a new count. The student is told nothing.
void ScoreAnswer(int question, std::string_view answer);

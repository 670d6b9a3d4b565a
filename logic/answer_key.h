// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The correct option of each question, 1 to 10 in order. Held as doubles because the typed
// answer is converted to a double and compared with the key exactly.
inline constexpr std::array<double, 10> AnswerKey = {3, 4, 5, 2, 3, 4, 3, 1, 1, 5};

inline constexpr int kQuestionCount = int(AnswerKey.size());

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The program's one shared module.
namespace Модуль1 {

// The number of correct answers in this run; only scoring writes it.
extern std::int16_t CorrectCount;

}  // namespace Модуль1

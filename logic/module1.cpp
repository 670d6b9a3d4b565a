// SPDX-License-Identifier: GPL-3.0-or-later
#include "module1.h"

namespace Модуль1 {

std::int16_t CorrectCount = 0;

}  // namespace Модуль1

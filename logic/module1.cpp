#include "module1.h"

namespace Модуль1 {

std::int16_t CorrectCount = 0;

}  // namespace Модуль1

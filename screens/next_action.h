// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Click of "Дальше" on question screen `question` (1 to 10): the Next action (test_flow.h)
// on the program's own screens.
void NextAction(int question);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Click of "Дальше" on question screen `question` (1 to 10): the walk's Next action, on the
// program's own screens.
void NextClick(int question);

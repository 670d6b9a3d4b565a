// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's icon on every window it opens, the error box's too: what the window shows in
// its title bar, the task bar and the window switcher.

#include <QIcon>
#include <QWidget>

#include <string_view>

namespace forms {

// Reads the icon's pictures, one file a size drawn, from a built-in folder. Throws RuntimeError
// when the folder holds no picture or one that the runtime cannot read.
void LoadProgramIcon(std::string_view folder);

// The program's icon; a null icon when it has none.
QIcon ProgramIcon();

// Gives the window the program's icon once it has been painted for the first time. The window
// system is handed every size of the icon for each window, which takes longer than a question
// screen's first paint; the student sees the window first and its icon a moment later.
void GiveIconAfterFirstPaint(QWidget& window);

}  // namespace forms

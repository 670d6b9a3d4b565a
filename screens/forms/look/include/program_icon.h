// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's icon on every window it opens, the error box's too: what the window shows in
// its title bar, the task bar and the window switcher.

#include <QIcon>
#include <QWidget>

#include <string_view>

namespace forms {

// The icon whose pictures, one file a size drawn, are in a built-in folder. Throws RuntimeError
// when the folder holds no picture or one that the runtime cannot read.
QIcon LoadProgramIcon(std::string_view folder);

// Gives the window the icon once it has been painted for the first time; nothing for a null
// icon. The window system is handed every size of the icon for each window, which takes longer
// than a question screen's first paint; the student sees the window first and its icon a
// moment later.
void GiveIconAfterFirstPaint(QWidget& window, const QIcon& icon);

}  // namespace forms

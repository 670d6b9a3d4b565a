// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows platform plugin, named into the program where Qt 5.15 is linked statically. Qt 5's
// own naming of it is compiled into whatever links Qt's Gui library directly; here that is the
// runtime's static libraries, from which the linker leaves it out, as no code refers to it (Qt 6
// names its plugins in a way the linker keeps). Without it the program stops at its start: "no Qt
// platform plugin could be initialized".
#include <QtPlugin>

Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)

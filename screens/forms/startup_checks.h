// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace forms {

// Where the window system can be missing altogether (a Unix console, an ssh session), ends the
// program with one sentence instead of the toolkit's abort. The messages name the program by
// the name it was started with.
void RefuseToStartWithoutDisplay();

// Holds back what the toolkit says while it connects to the display. If it gives up (it cannot
// open the display, or no platform plugin loads), the program ends with one clear sentence and
// exit status 1 instead of an abort and a core dump. Later fatal toolkit errors end the same way.
void HoldToolkitMessages();
// The display is open: what was held back is printed, and later messages go straight through.
void ReleaseToolkitMessages();

}  // namespace forms

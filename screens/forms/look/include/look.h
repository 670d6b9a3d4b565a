// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

namespace forms {

// Before the toolkit starts: every window drawn at its display's own scale, a fractional one
// (150 %) as it is, and pictures and icons in the display's own pixels. Qt 6 always draws so;
// Qt 5 draws at one pixel a pixel unless asked.
void ScaleToDisplays();

// Draws every window with the runtime's own style, whatever the desktop's; throws RuntimeError
// when the toolkit lacks it.
void UseRuntimeStyle();
// The runtime's own colours: the light palette of that style, whatever the desktop's scheme.
QPalette LightPalette();

}  // namespace forms

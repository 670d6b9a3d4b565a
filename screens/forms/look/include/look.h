// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

namespace forms {

// Draws every window with the runtime's own style, whatever the desktop's; throws RuntimeError
// when the toolkit lacks it.
void UseRuntimeStyle();
// The runtime's own colours: the light palette of that style, whatever the desktop's scheme.
QPalette LightPalette();

}  // namespace forms

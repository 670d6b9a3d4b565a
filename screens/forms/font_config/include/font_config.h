// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace forms {

// From the first call on, the toolkit knows only the fonts the process adds itself, drawn as
// Debian draws its fonts by default, whatever fonts and font settings the machine has. Call it
// before the toolkit first looks for a font; later calls do nothing. Where the toolkit does not
// find fonts through fontconfig (Windows) it does nothing at all. Throws RuntimeError when the
// configuration cannot be set up.
void KnowOnlyAddedFonts();

}  // namespace forms

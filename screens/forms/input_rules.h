// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace forms {

// The application-wide input rules: Enter presses a focused button, a held key presses it only
// once, a double click never reaches a window other than the one its first click went to, and
// input still queued for a hidden window is dropped.
void InstallInputRules();

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace forms {

// The application-wide input rules: Enter presses a focused button, a held key presses it only
// once, a double click never reaches a window other than the one its first click went to, and
// input still queued for a hidden window is dropped.
void InstallInputRules();
// Forgets every key and click the rules have seen, as a new run of the program would start with
// none: between tests, whose events may carry the same timestamps.
void ForgetInput();

}  // namespace forms

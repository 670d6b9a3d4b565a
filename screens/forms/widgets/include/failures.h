// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a failure is reported where nothing may be thrown on: through the toolkit's event loop, out
// of a Click or a menu. The layer above, the runtime, gives the report (its error report, which
// ends the program); these layers never reach up to it.

#include <exception>

namespace forms {

using FailureReport = void (*)(const std::exception& failure);

// The report every failure goes to from now on.
void ReportFailuresThrough(FailureReport report);

// Reports the failure where it was asked to be, or on standard error before any report was
// given, and ends the program, exit status 1.
[[noreturn]] void ReportFailure(const std::exception& failure);

// Does the work; a failure in it is reported, and ends the program.
template <typename Work>
void ReportingFailures(Work&& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}

}  // namespace forms

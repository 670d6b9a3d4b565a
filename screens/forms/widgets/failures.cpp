// SPDX-License-Identifier: GPL-3.0-or-later
#include "failures.h"

#include <cstdio>
#include <cstdlib>

namespace forms {
namespace {

FailureReport given = nullptr;

}  // namespace

void ReportFailuresThrough(FailureReport report) {
    given = report;
}

void ReportFailure(const std::exception& failure) {
    if (given != nullptr) {
        given(failure);
    }
    std::fprintf(stderr, "%s\n", failure.what());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace forms

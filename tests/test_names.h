// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runtime's error report ends a test program as it ends the program, before Qt Test can
// say which test was running: the report's line names it instead.

#include <QFileInfo>
#include <QTest>

#include <string>

#include "runtime.h"

namespace driver {

// "tst_input::keySequences(Enter tapped)": the test program, the test function and its row.
inline std::string RunningTest() {
    const char* function = QTest::currentTestFunction();
    if (function == nullptr) {
        return {};
    }
    const char* row = QTest::currentDataTag();
    return QFileInfo(QString::fromLocal8Bit(QTest::currentAppName()))
               .completeBaseName()
               .toStdString() +
           "::" + function + "(" + (row != nullptr ? row : "") + ")";
}

inline void NameRunningTestInFailures() {
    forms::Runtime::Instance().NameFailuresBy(&RunningTest);
}

}  // namespace driver

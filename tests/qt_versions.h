// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests ask of Qt that Qt 6 and Qt 5.15 spell differently, in Qt 6's words.
//
// A test program makes its application as Qt Test does, without the program's ScaleToDisplays:
// Qt 5's offscreen platform reports 100 dots per inch, which that would draw at a scale of 1.04;
// unscaled, Qt 5 draws there as Qt 6 does at its offscreen platform's 96.

#include <QFontDatabase>
#include <QStringList>
#include <QTest>

// Qt 5.15 names it QVERIFY_EXCEPTION_THROWN, with its arguments the other way round.
#ifndef QVERIFY_THROWS_EXCEPTION
#define QVERIFY_THROWS_EXCEPTION(type, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), type)
#endif

namespace qt_versions {

// The families the application's font database knows: Qt 6 asks the database itself, Qt 5 an
// object of it.
inline QStringList FontFamilies() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QFontDatabase::families();
#else
    return QFontDatabase().families();
#endif
}

// `count` copies of `text`, as Qt 6's QStringList(count, text), which Qt 5's list lacks.
inline QStringList Copies(int count, const QString& text) {
    QStringList copies;
    for (int i = 0; i < count; ++i) {
        copies << text;
    }
    return copies;
}

}  // namespace qt_versions

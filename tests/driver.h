// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the program's real windows the way a student would, through the window-system side of
// Qt, so that keys go where the focus really is and clicks land where the button is drawn.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "program.h"
#include "runtime.h"
#include "screen_references.h"
#include "test_names.h"
#include "window.h"

namespace driver {

inline forms::Window& WindowOf(int screen) {
    return Form(screen).TheWindow();
}

template <typename Widget>
Widget& ControlOf(int screen, const char* name) {
    auto* widget = qobject_cast<Widget*>(&WindowOf(screen).Control(name));
    if (widget == nullptr) {
        qFatal("Form%d has no %s of the expected kind", screen, name);
    }
    return *widget;
}

// The screens the student can see now, by number.
inline QList<int> VisibleScreens() {
    QList<int> visible;
    for (int screen = 1; screen <= int(AllScreens().size()); ++screen) {
        if (Form(screen).Exists() && WindowOf(screen).isVisible()) {
            visible << screen;
        }
    }
    return visible;
}

// How long a test waits for the window system at most: long enough for the busiest machine,
// since a wait ends as soon as its condition holds.
inline constexpr int kPatienceMs = 120'000;

// Waits until the screen's window is the active one, as it is for the student.
inline bool WaitActive(int screen) {
    return QTest::qWaitForWindowActive(WindowOf(screen).windowHandle(), kPatienceMs);
}

inline bool WaitExposed(QWidget& window) {
    return QTest::qWaitForWindowExposed(&window, kPatienceMs);
}

inline QWindow* Handle(int screen) {
    return WindowOf(screen).windowHandle();
}

inline QPoint CentreOf(int screen, const char* control) {
    return WindowOf(screen).Control(control).geometry().center();
}

inline void ClickButton(int screen) {
    QTest::mouseClick(Handle(screen), Qt::LeftButton, {}, CentreOf(screen, "Command1"));
}

inline void PressKey(int screen, Qt::Key key) {
    QTest::keyClick(Handle(screen), key);
}

inline void Type(int screen, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, Handle(screen), Qt::Key_unknown, c, {});
        QTest::sendKeyEvent(QTest::Release, Handle(screen), Qt::Key_unknown, c, {});
    }
}

inline QWidget* Focused() {
    return QApplication::focusWidget();
}

inline QString FocusedName() {
    return Focused() == nullptr ? QString() : Focused()->objectName();
}

// The runtime made ready for the program, as its start routine does, its failures naming the
// test; once per test program.
inline void Prepare() {
    forms::Prepare(MechanicsTest());
    NameRunningTestInFailures();
}

// Forgets every window, as a new run of the program would start.
inline void Reset() {
    forms::Runtime::Instance().DestroyAllWindows();
}

}  // namespace driver

// SPDX-License-Identifier: GPL-3.0-or-later
// A program on the forms runtime that fails on purpose, for tst_failures: "start" hands the start
// routine a screen that cannot be built, "tab" one whose tab index is given twice, "foreign" a
// start-up screen not among its screens; "click" runs a Click that fails; "test" runs a Click
// that fails inside a Qt Test function, as the tests of the screens do.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include "runtime.h"
#include "test_names.h"
#include "window.h"

namespace {

forms::ScreenDescription BrokenScreen() {
    using forms::ControlKind;
    forms::ScreenDescription description{
        .name = "Broken", .caption = "probe", .clientArea = {1500, 1500}};
    description.controls.push_back(
        {.name = "Command1",
         .kind = ControlKind::PushButton,
         .rect = {0, 0, 600, 300},
         .tabIndex = 0,
         .click = [] {
             throw forms::RuntimeError(
                 {.english = "the Click failed", .russian = "нажатие не удалось"});
         }});
    return description;
}

// The screen the mode starts with: "start" names two controls Command1, "tab" gives two the
// tab index 0.
forms::ScreenDescription ScreenFor(const std::string& mode) {
    using forms::ControlKind;
    forms::ScreenDescription description = BrokenScreen();
    if (mode == "start") {
        description.controls.push_back(
            {.name = "Command1", .kind = ControlKind::Label, .rect = {0, 300, 600, 300}});
    } else if (mode == "tab") {
        description.controls.push_back({.name = "Command2",
                                        .kind = ControlKind::PushButton,
                                        .rect = {0, 300, 600, 300},
                                        .tabIndex = 0});
    }
    return description;
}

void Click(forms::Screen& screen) {
    qobject_cast<QPushButton*>(&screen.TheWindow().Control("Command1"))->click();
}

class FailingClick : public QObject {
    Q_OBJECT

private slots:
    void clickFails_data() {
        QTest::addColumn<int>("unused");
        QTest::newRow("the row") << 0;
    }
    void clickFails() {
        forms::Screen screen(BrokenScreen());
        forms::Screen* screens[] = {&screen};
        forms::Prepare({"probe", screens, &screen});
        driver::NameRunningTestInFailures();
        Click(screen);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "test") {
        QApplication application(argc, argv);
        FailingClick test;
        return QTest::qExec(&test, {argv[0]});
    }
    const forms::ScreenDescription description = ScreenFor(mode);
    if (mode == "start") {
        forms::Screen screen(description);
        forms::Screen* screens[] = {&screen};
        forms::Start({"probe", screens, &screen});
    }
    QApplication application(argc, argv);
    forms::Screen screen(description);
    forms::Screen elsewhere(BrokenScreen());
    forms::Screen* screens[] = {&screen};
    if (mode == "click") {
        QTimer::singleShot(0, [&] { Click(screen); });
    } else {
        // The runtime refuses to start, with its error: a window that opens ends the probe well.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    }
    return forms::RunProgram({"probe", screens, mode == "foreign" ? &elsewhere : &screen});
}

#include "failure_probe.moc"

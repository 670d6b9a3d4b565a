// SPDX-License-Identifier: GPL-3.0-or-later
// A program on the forms runtime that fails on purpose, for tst_failures: "start" hands the start
// routine a screen that cannot be built; "click" runs a Click that fails; "test" runs a Click that
// fails inside a Qt Test function, as the tests of the screens do.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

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

void Click(forms::Screen& screen) {
    qobject_cast<QPushButton*>(&screen.Use().Control("Command1"))->click();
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
    const auto mode = [&](const char* name) { return argc > 1 && std::strcmp(argv[1], name) == 0; };
    forms::ScreenDescription description = BrokenScreen();
    if (mode("test")) {
        QApplication application(argc, argv);
        FailingClick test;
        return QTest::qExec(&test, {argv[0]});
    }
    if (!mode("click")) {
        description.controls.push_back(
            {.name = "Command1", .kind = forms::ControlKind::Label, .rect = {0, 300, 600, 300}});
        forms::Screen screen(description);
        forms::Screen* screens[] = {&screen};
        forms::Start({"probe", screens, &screen});
    }
    QApplication application(argc, argv);
    forms::Screen screen(description);
    forms::Screen* screens[] = {&screen};
    QTimer::singleShot(0, [&] { Click(screen); });
    return forms::RunProgram({"probe", screens, &screen});
}

#include "failure_probe.moc"

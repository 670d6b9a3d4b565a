// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "driver.h"

using namespace driver;

namespace {

// Three focusable controls, listed in the reverse of their tab order: the toolkit's own round,
// which follows the order of making, would go the other way.
forms::ScreenDescription Probe() {
    using forms::ControlKind;
    forms::ScreenDescription screen{
        .name = "Probe", .caption = "probe", .clientArea = {4500, 1500}};
    screen.controls = {
        {.name = "Text1",
         .kind = ControlKind::TextBox,
         .rect = {0, 0, 495, 495},
         .text = " ",
         .tabIndex = 2},
        {.name = "Command1",
         .kind = ControlKind::PushButton,
         .rect = {1500, 0, 1200, 495},
         .text = "probe",
         .tabIndex = 1},
        {.name = "Text2",
         .kind = ControlKind::TextBox,
         .rect = {3000, 0, 495, 495},
         .text = " ",
         .tabIndex = 0},
    };
    return screen;
}

}  // namespace

// The focus of a screen that lists its controls out of tab order: Tab and Shift+Tab go round by
// the tab indices, as a screen's table gives them, not by the order of the table.
class TestTabOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }
    void cleanup() { Reset(); }
    void tabGoesByTabIndex();
};

void TestTabOrder::tabGoesByTabIndex() {
    forms::Screen screen(Probe());
    screen.Show();
    QWindow* window = screen.TheWindow().windowHandle();
    QVERIFY(QTest::qWaitForWindowActive(window, kPatienceMs));
    QCOMPARE(FocusedName(), QString("Text2"));
    for (const char* next : {"Command1", "Text1", "Text2"}) {
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(FocusedName(), QString(next));
    }
    QTest::keyClick(window, Qt::Key_Backtab);
    QCOMPARE(FocusedName(), QString("Text1"));
    QTest::keyClick(window, Qt::Key_Backtab);
    QCOMPARE(FocusedName(), QString("Command1"));
}

QTEST_MAIN(TestTabOrder)
#include "tst_tab_order.moc"

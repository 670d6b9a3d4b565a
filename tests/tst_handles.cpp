// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include <optional>

#include "driver.h"

using namespace driver;

namespace {

// A screen with one label and one text box, the two kinds the program's handles reach.
forms::ScreenDescription Probe() {
    using forms::ControlKind;
    forms::ScreenDescription screen{
        .name = "Probe", .caption = "probe", .clientArea = {3000, 1500}};
    screen.controls = {
        {.name = "Label1", .kind = ControlKind::Label, .rect = {0, 0, 1500, 375}, .text = " "},
        {.name = "Text1",
         .kind = ControlKind::TextBox,
         .rect = {0, 600, 495, 495},
         .text = " ",
         .tabIndex = 0},
    };
    return screen;
}

template <typename Widget>
Widget& Shown(forms::Screen& screen, const char* name) {
    return *qobject_cast<Widget*>(&screen.TheWindow().Control(name));
}

}  // namespace

// The program's handles on its screens' controls, bound by name when a screen is made.
class TestHandles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }
    void cleanup() { Reset(); }
    void nameThatBindsToNothingFailsWhenTheScreenIsMade_data();
    void nameThatBindsToNothingFailsWhenTheScreenIsMade();
    void handlesReachTheWindowTheScreenHasNow();
};

void TestHandles::nameThatBindsToNothingFailsWhenTheScreenIsMade_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("russian");  // as the error box says it
    QTest::newRow("misspelt") << "text box"
                              << "Text2"
                              << "screen Probe has no control Text2"
                              << "на экране Probe нет элемента Text2";
    QTest::newRow("a label as a text box") << "text box"
                                           << "Label1"
                                           << "screen Probe: Label1 is no text box"
                                           << "экран Probe: Label1 — не поле ввода";
    QTest::newRow("a text box as a label") << "label"
                                           << "Text1"
                                           << "screen Probe: Text1 is no label"
                                           << "экран Probe: Text1 — не надпись";
}

void TestHandles::nameThatBindsToNothingFailsWhenTheScreenIsMade() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QFETCH(QString, russian);
    forms::Screen screen(Probe());
    // A right handle beside the wrong one binds as ever.
    forms::TextBox box(screen, "Text1");
    std::optional<forms::TextBox> wrongBox;
    std::optional<forms::Label> wrongLabel;
    if (kind == "text box") {
        wrongBox.emplace(screen, name.toStdString());
    } else {
        wrongLabel.emplace(screen, name.toStdString());
    }
    // Showing the screen is its first use; no control of it has been read or written yet.
    try {
        screen.Show();
        QFAIL("a screen whose handle names no control of its kind was made");
    } catch (const forms::RuntimeError& error) {
        QCOMPARE(QString(error.what()), failure);
        QCOMPARE(QString::fromStdString(error.message().russian), russian);
    }
    QVERIFY(!screen.Exists());
}

void TestHandles::handlesReachTheWindowTheScreenHasNow() {
    forms::Screen screen(Probe());
    forms::TextBox box(screen, "Text1");
    forms::Label label(screen, "Label1");
    QVERIFY(!screen.Exists());
    QCOMPARE(box.Text(), std::string(" "));  // its first use makes the screen
    QVERIFY(screen.Exists());

    Shown<QLineEdit>(screen, "Text1").setText("4");
    QCOMPARE(box.Text(), std::string("4"));
    label.SetCaption("10");
    QCOMPARE(Shown<QLabel>(screen, "Label1").text(), QString("10"));

    // A handle declared once the window is made would have been bound to nothing.
    try {
        forms::Label late(screen, "Label1");
        QFAIL("a handle was declared on a screen already made");
    } catch (const forms::RuntimeError& error) {
        QCOMPARE(QString(error.what()),
                 QString("screen Probe: the handle on Label1 comes after the screen was made"));
    }

    // Every window destroyed, as at the end of a run: the next use makes a new window, and the
    // handles reach its controls, not the old ones.
    Reset();
    QVERIFY(!screen.Exists());
    QCOMPARE(box.Text(), std::string(" "));
    label.SetCaption("7");
    QCOMPARE(Shown<QLabel>(screen, "Label1").text(), QString("7"));
}

QTEST_MAIN(TestHandles)
#include "tst_handles.moc"

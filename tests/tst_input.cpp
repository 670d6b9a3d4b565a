// SPDX-License-Identifier: GPL-3.0-or-later
#include <QKeyEvent>
#include <QTest>

#include "answer_key.h"
#include "driver.h"
#include "module1.h"

using namespace driver;

namespace {

// Sends one key event to a screen's window the way the window system hands it over, with the
// timestamp and repeat flag the toolkit gives it.
void SendKey(int screen, QEvent::Type type, int key, quint64 time, bool flaggedRepeat) {
    const QString text = key == Qt::Key_Space ? " " : key == Qt::Key_Escape ? "\x1b" : "\r";
    QKeyEvent event(type, key, Qt::NoModifier, text, flaggedRepeat);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(Handle(screen), &event);
}

// The screen the keyboard is on: the one the student sees.
int ShownScreen() {
    const QList<int> visible = VisibleScreens();
    return visible.size() == 1 ? visible.first() : 0;
}

// Plays a sequence such as "P0 R600r P600r R900": P is a press and R a release of the row's
// key at that time in milliseconds (none given: an event with no timestamp); "r" marks an event the
// toolkit flagged as an auto-repeat;
// "@4" sends it to Form4's window however the screens have moved on since.
void Play(int key, const QString& sequence, quint64 base) {
    for (QString token : sequence.split(' ', Qt::SkipEmptyParts)) {
        int screen = ShownScreen();
        if (const qsizetype at = token.indexOf('@'); at >= 0) {
            screen = token.mid(at + 1).toInt();
            token.truncate(at);
        }
        const bool flagged = token.endsWith('r');
        if (flagged) {
            token.chop(1);
        }
        QVERIFY2(screen != 0 && (token[0] == 'P' || token[0] == 'R'), qPrintable(token));
        const QEvent::Type type = token[0] == 'P' ? QEvent::KeyPress : QEvent::KeyRelease;
        const QString time = token.mid(1);
        SendKey(screen, type, key, time.isEmpty() ? 0 : base + time.toULongLong(), flagged);
    }
}

}  // namespace

class TestInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }
    void init() { Reset(); }
    void cleanup() { Reset(); }

    void keySequences_data();
    void keySequences();
    void clickQueuedForAHiddenScreenPressesNothing();
};

void TestInput::keySequences_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("presses");

    const int enter = Qt::Key_Return;
    const int keypad = Qt::Key_Enter;
    const int space = Qt::Key_Space;
    // Form4 opens with the focus on its button, and so do the screens after it.
    QTest::newRow("Enter tapped") << 4 << enter << "P0 R90" << 1;
    QTest::newRow("keypad Enter tapped") << 7 << keypad << "P0 R90" << 1;
    QTest::newRow("Space tapped") << 4 << space << "P0 R90" << 1;
    QTest::newRow("Escape tapped") << 4 << int(Qt::Key_Escape) << "P0 R90" << 0;
    QTest::newRow("Enter tapped twice") << 4 << enter << "P0 R90 P130 R220" << 2;
    QTest::newRow("Space tapped twice") << 4 << space << "P0 R90 P130 R220" << 2;
    // The row before let Space go at this very time, as a repeat's pair would.
    QTest::newRow("Space tapped when the row before let it go") << 4 << space << "P220 R300" << 1;

    // X11 repeats a held key as a release and a press with one timestamp. The toolkit flags
    // the pair when the press is already queued behind the release (an idle machine) ...
    const QString flaggedPairs = "P0 R660r P660r R700r P700r R740r P740r R1000";
    QTest::newRow("Enter held, pairs flagged") << 4 << enter << flaggedPairs << 1;
    QTest::newRow("Space held, pairs flagged") << 5 << space << flaggedPairs << 1;
    // ... and not when it has yet to arrive (a busy one).
    const QString unflaggedPairs = "P0 R660 P660 R700 P700 R740 P740 R1000";
    QTest::newRow("Enter held, pairs unflagged") << 4 << enter << unflaggedPairs << 1;
    QTest::newRow("keypad Enter held, pairs unflagged") << 6 << keypad << unflaggedPairs << 1;
    QTest::newRow("Space held, pairs unflagged") << 4 << space << unflaggedPairs << 1;
    QTest::newRow("Enter held, some pairs flagged")
        << 4 << enter << "P0 R660r P660r R700 P700 R740r P740r R1000" << 1;
    // The repeat's release still reached the screen the key went down on; its press arrives
    // on the next screen.
    QTest::newRow("Enter held, repeat split across screens")
        << 4 << enter << "P0 R660@4 P660 R700 P700 R1000" << 1;
    // Windows repeats by flagged presses alone.
    QTest::newRow("Enter held, flagged presses") << 4 << enter << "P0 P500r P530r P560r R900" << 1;
    QTest::newRow("Space held, flagged presses") << 4 << space << "P0 P500r P530r P560r R900" << 1;
    // A press with no release since the last one: the release went missing while none of the
    // program's windows had the keyboard.
    QTest::newRow("Enter pressed again, its release missed") << 4 << enter << "P0 P500 R600" << 2;
    // A release, and a real press 40 ms later, is a new press.
    QTest::newRow("Enter released and pressed again")
        << 4 << enter << "P0 R660 P660 R700 P740 R800" << 2;
    // Input queued for a screen that has already gone was meant for that screen.
    QTest::newRow("Enter queued for the screen before")
        << 4 << enter << "P0 R90@4 P130@4 R220@4" << 1;
    QTest::newRow("Space queued for the screen before")
        << 4 << space << "P0 R90 P130@4 R220@4" << 1;
    // Input sources that give no time at all.
    QTest::newRow("Enter tapped twice, no timestamps") << 4 << enter << "P R P R" << 2;

    // In the answer box, Enter and Escape press nothing and Space is typed.
    QTest::newRow("Enter in the box") << 1 << enter << "P0 R90" << 0;
    QTest::newRow("keypad Enter in the box") << 2 << keypad << "P0 R90" << 0;
    QTest::newRow("Escape in the box") << 1 << int(Qt::Key_Escape) << "P0 R90" << 0;
    QTest::newRow("Space in the box") << 3 << space << "P0 R90" << 0;
}

void TestInput::keySequences() {
    QFETCH(int, screen);
    QFETCH(int, key);
    QFETCH(QString, sequence);
    QFETCH(int, presses);

    // Every box holds its right answer, so that the count says how many times any button was
    // pressed, also a button of a screen that has already gone.
    for (int question = screen; question <= 10; ++question) {
        ControlOf<QLineEdit>(question, "Text1").setText(QString::number(AnswerKey[question - 1]));
    }
    Модуль1::CorrectCount = 0;
    Form(screen).Show();
    QVERIFY(WaitActive(screen));

    // Every row starts at the same time: the runtime forgets the input it saw between tests.
    Play(key, sequence, 1000);
    QCoreApplication::processEvents();

    QCOMPARE(int(Модуль1::CorrectCount), presses);
    QCOMPARE(VisibleScreens(), QList<int>{screen + presses});
}

void TestInput::clickQueuedForAHiddenScreenPressesNothing() {
    // The second click of a burst reaches Form2's window after its first click has hidden it.
    ControlOf<QLineEdit>(2, "Text1").setText("4");
    Модуль1::CorrectCount = 0;
    Form(2).Show();
    QVERIFY(WaitActive(2));
    ClickButton(2);
    QCOMPARE(VisibleScreens(), QList<int>{3});
    QTest::mouseClick(Handle(2), Qt::LeftButton, {}, CentreOf(2, "Command1"), 600);
    QCoreApplication::processEvents();
    QCOMPARE(int(Модуль1::CorrectCount), 1);
    QCOMPARE(VisibleScreens(), QList<int>{3});
}

QTEST_MAIN(TestInput)
#include "tst_input.moc"

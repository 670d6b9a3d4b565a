// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include "driver.h"
#include "expected_screens.h"
#include "module1.h"
#include "qt_versions.h"
#include "runtime.h"

using namespace driver;

namespace {

QString ExpectedFocus(int screen) {
    const std::string_view name = FirstFocus(screen);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Answers question `screen` as a student would: Tab into the box when the focus is on the
// button, type, then press the button with the mouse.
void Answer(int screen, const QString& text) {
    QVERIFY(WaitActive(screen));
    if (!text.isEmpty()) {
        if (FocusedName() == "Command1") {
            PressKey(screen, Qt::Key_Tab);
        }
        QCOMPARE(FocusedName(), QString("Text1"));
        Type(screen, text);
    }
    ClickButton(screen);
}

}  // namespace

class TestWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }
    void init();
    void cleanup();
    void eachScreenHasOneReference();
    void startShowsOnlyTheFirstScreen();
    void eachNextHidesThisScreenAndShowsTheNext();
    void hiddenScreenKeepsWhatWasTyped();
    void wholeTest_data();
    void wholeTest();
    void resultStaysTheSameWhenPressedAgain();
    void enterOnTheFocusedButtonSubmits();
    void closingTheVisibleWindowEndsTheProgram();
    void boxHoldsWhatItDraws_data();
    void boxHoldsWhatItDraws();

private:
    void StartProgram() {
        Form(1).Show();
        QVERIFY(WaitActive(1));
    }
};

void TestWalk::init() {
    Reset();
    Модуль1::CorrectCount = 99;  // whatever an earlier run left: question 1 starts afresh
}

void TestWalk::cleanup() {
    Reset();
}

void TestWalk::eachScreenHasOneReference() {
    // The walk's numbers lead to the screens' own references, and to nothing past them.
    for (int question = 1; question <= 10; ++question) {
        QCOMPARE(&Form(question), static_cast<forms::Screen*>(&FormOfQuestion(question)));
    }
    QCOMPARE(&Form(11), static_cast<forms::Screen*>(&Form11()));
    QCOMPARE(AllScreens().size(), size_t(11));
    for (int screen = 1; screen <= 11; ++screen) {
        QCOMPARE(AllScreens()[screen - 1], &Form(screen));
    }
    QVERIFY_THROWS_EXCEPTION(forms::RuntimeError, Form(0));
    QVERIFY_THROWS_EXCEPTION(forms::RuntimeError, Form(12));
    QVERIFY_THROWS_EXCEPTION(forms::RuntimeError, FormOfQuestion(11));
}

void TestWalk::startShowsOnlyTheFirstScreen() {
    StartProgram();
    QCOMPARE(VisibleScreens(), QList<int>{1});
    for (int screen = 2; screen <= 11; ++screen) {
        QVERIFY2(!Form(screen).Exists(), qPrintable(QString("Form%1 exists").arg(screen)));
    }
    QCOMPARE(FocusedName(), QString("Text1"));
    QCOMPARE(Focused()->window(), &WindowOf(1));
}

void TestWalk::eachNextHidesThisScreenAndShowsTheNext() {
    StartProgram();
    for (int screen = 1; screen <= 10; ++screen) {
        QVERIFY(WaitActive(screen));
        ClickButton(screen);
        const int next = screen + 1;
        QCOMPARE(VisibleScreens(), QList<int>{next});
        QVERIFY(WaitActive(next));
        QCOMPARE(Focused()->window(), &WindowOf(next));
        QCOMPARE(FocusedName(), ExpectedFocus(next));
        // Screens come into being one at a time, when the walk reaches them.
        for (int later = next + 1; later <= 11; ++later) {
            QVERIFY2(!Form(later).Exists(), qPrintable(QString("Form%1 exists").arg(later)));
        }
    }
    for (int screen = 1; screen <= 10; ++screen) {
        QVERIFY(Form(screen).Exists());  // hidden, never destroyed
    }
}

void TestWalk::hiddenScreenKeepsWhatWasTyped() {
    StartProgram();
    Answer(1, "4");
    Answer(2, "1,5");
    QCOMPARE(VisibleScreens(), QList<int>{3});
    QCOMPARE(ControlOf<QLineEdit>(1, "Text1").text(), QString(" 4"));
    QCOMPARE(ControlOf<QLineEdit>(2, "Text1").text(), QString(" 1,5"));
}

void TestWalk::wholeTest_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing typed") << qt_versions::Copies(10, QString()) << "0";
    QTest::newRow("all right") << QStringList{"3", "4", "5", "2", "3", "4", "3", "1", "1", "5"}
                               << "10";
    QTest::newRow("right in other forms")
        << QStringList{"3 ", "4.0", "05", "2,0", "+3", "4e0", "3", "1.", "01", "5"} << "10";
    QTest::newRow("near misses") << QStringList{"3.5",   "30", "2.9", "0", "-3",
                                                "1e400", "33", "4",   "1", "5"}
                                 << "2";
}

void TestWalk::wholeTest() {
    QFETCH(QStringList, answers);
    QFETCH(QString, shown);
    StartProgram();
    for (int screen = 1; screen <= 10; ++screen) {
        Answer(screen, answers[screen - 1]);
    }
    QCOMPARE(VisibleScreens(), QList<int>{11});
    QLabel& score = ControlOf<QLabel>(11, "Label1");
    QCOMPARE(score.text(), QString(" "));  // nothing until the button is pressed
    QVERIFY(WaitActive(11));
    ClickButton(11);
    QCOMPARE(score.text(), shown);
    QCOMPARE(VisibleScreens(), QList<int>{11});
}

void TestWalk::resultStaysTheSameWhenPressedAgain() {
    StartProgram();
    for (int screen = 1; screen <= 10; ++screen) {
        Answer(screen, screen == 1 ? "3" : "");
    }
    QVERIFY(WaitActive(11));
    PressKey(11, Qt::Key_Space);  // the focus is on the button
    QCOMPARE(ControlOf<QLabel>(11, "Label1").text(), QString("1"));
    ClickButton(11);
    QCOMPARE(ControlOf<QLabel>(11, "Label1").text(), QString("1"));
    QCOMPARE(Модуль1::CorrectCount, std::int16_t(1));
}

void TestWalk::enterOnTheFocusedButtonSubmits() {
    StartProgram();
    for (int screen = 1; screen <= 3; ++screen) {
        Answer(screen, "1");
    }
    // Form4 opens with the focus on its button: Enter submits the untouched box at once.
    QVERIFY(WaitActive(4));
    QCOMPARE(FocusedName(), QString("Command1"));
    PressKey(4, Qt::Key_Return);
    QCOMPARE(VisibleScreens(), QList<int>{5});
    QCOMPARE(ControlOf<QLineEdit>(4, "Text1").text(), QString(" "));
}

void TestWalk::closingTheVisibleWindowEndsTheProgram() {
    // The start routine's own loop, with the student closing the third screen.
    QTimer::singleShot(0, [] {
        ClickButton(1);
        ClickButton(2);
        QVERIFY(WaitActive(3));
        WindowOf(3).close();
    });
    // A hang fails the test rather than the whole run; the guard goes with the loop.
    QTimer hang;
    hang.callOnTimeout([] { QCoreApplication::exit(42); });
    hang.start(kPatienceMs);
    const int status = forms::RunProgram(MechanicsTest());
    QCOMPARE(status, 0);
    QCOMPARE(VisibleScreens(), QList<int>{});
}

void TestWalk::boxHoldsWhatItDraws_data() {
    QTest::addColumn<QString>("how");  // typed, pasted, or an input method's commit
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held");  // what the box holds then after its own text
    QTest::addColumn<bool>("right");    // question 1's answer is 3

    // Drawn as blanks, taken as blanks.
    QTest::newRow("CR pasted") << "pasted"
                               << "\r3"
                               << " 3" << true;
    QTest::newRow("LF pasted") << "pasted"
                               << "3\n"
                               << "3 " << true;
    QTest::newRow("CR LF pasted") << "pasted"
                                  << "\r\n3"
                                  << "  3" << true;
    QTest::newRow("tab pasted") << "pasted"
                                << "\t3"
                                << " 3" << true;
    QTest::newRow("LF from an input method") << "input method"
                                             << "3\n"
                                             << "3 " << true;
    // Not drawn at all, not taken.
    QTest::newRow("zero-width space pasted") << "pasted"
                                             << "\u200B3"
                                             << "3" << true;
    QTest::newRow("byte order mark pasted") << "pasted"
                                            << "\uFEFF3"
                                            << "3" << true;
    QTest::newRow("right-to-left mark pasted") << "pasted"
                                               << "\u200F3"
                                               << "3" << true;
    QTest::newRow("right-to-left override pasted") << "pasted"
                                                   << "\u202E3\u202C"
                                                   << "3" << true;
    QTest::newRow("zero-width joiner pasted") << "pasted"
                                              << "3\u200D"
                                              << "3" << true;
    QTest::newRow("another control character pasted") << "pasted"
                                                      << QString(
                                                             "\x01"
                                                             "3\x7F")
                                                      << "3" << true;
    QTest::newRow("a tag character pasted") << "pasted"
                                            << "3\U000E0001"
                                            << "3" << true;
    QTest::newRow("zero-width space from an input method") << "input method"
                                                           << "\u200B3"
                                                           << "3" << true;
    QTest::newRow("zero-width space typed") << "typed"
                                            << "\u200B3"
                                            << "3" << true;
    // What looks like 33 is 33.
    QTest::newRow("zero-width space between digits pasted") << "pasted"
                                                            << "3\u200B3"
                                                            << "33" << false;
    // Nothing else changes: a no-break space is a blank, other scripts' digits no digits.
    QTest::newRow("no-break space typed") << "typed"
                                          << "\u00A03"
                                          << "\u00A03" << true;
    QTest::newRow("Arabic-Indic three pasted") << "pasted"
                                               << "\u0663"
                                               << "\u0663" << false;
    // Far past the toolkit's own limit of 32767 characters.
    const QString zeros = QString(1'000'000, '0') + '3';
    QTest::newRow("a million zeros, then 3, pasted") << "pasted" << zeros << zeros << true;
}

void TestWalk::boxHoldsWhatItDraws() {
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, held);
    QFETCH(bool, right);
    StartProgram();
    auto& box = ControlOf<QLineEdit>(1, "Text1");
    QCOMPARE(QApplication::focusWidget(), &box);
    const QString before = box.text();
    if (how == "typed") {
        Type(1, text);
    } else if (how == "pasted") {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(Handle(1), Qt::Key_V, Qt::ControlModifier);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&box, &commit);
    }
    QVERIFY2(box.text() == before + held,
             qPrintable(box.text().left(40).toUtf8().toPercentEncoding()));
    ClickButton(1);
    QCOMPARE(int(Модуль1::CorrectCount), right ? 1 : 0);
}

QTEST_MAIN(TestWalk)
#include "tst_walk.moc"

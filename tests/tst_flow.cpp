// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include <string>

#include "module1.h"
#include "test_flow.h"

namespace {

// The screens the walk is given, as a log of what it asked of them and what the count was at
// each step: the order of scoring, hiding and showing is what the student sees.
class RecordingScreens : public NextActionScreens {
public:
    explicit RecordingScreens(std::string answer) : answer_(std::move(answer)) {}

    std::string AnswerText(int screen) override {
        Log("read", screen);
        return answer_;
    }
    void Hide(int screen) override { Log("hide", screen); }
    void Show(int screen) override { Log("show", screen); }

    QStringList log;

private:
    void Log(const char* what, int screen) {
        log << QString("%1 %2, count %3").arg(what).arg(screen).arg(Модуль1::CorrectCount);
    }

    std::string answer_;
};

}  // namespace

class TestFlow : public QObject {
    Q_OBJECT

private slots:
    void nextScoresThenHidesThenShows_data();
    void nextScoresThenHidesThenShows();
};

void TestFlow::nextScoresThenHidesThenShows_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("question 1, right: a new count")
        << 1 << "3" << 7 << QStringList{"read 1, count 7", "hide 1, count 1", "show 2, count 1"};
    QTest::newRow("question 5, wrong")
        << 5 << "1" << 2 << QStringList{"read 5, count 2", "hide 5, count 2", "show 6, count 2"};
    QTest::newRow("question 10, right: the result next")
        << 10 << "5" << 9
        << QStringList{"read 10, count 9", "hide 10, count 10", "show 11, count 10"};
}

void TestFlow::nextScoresThenHidesThenShows() {
    QFETCH(int, question);
    QFETCH(QString, answer);
    QFETCH(int, countBefore);
    QFETCH(QStringList, expected);
    Модуль1::CorrectCount = std::int16_t(countBefore);
    RecordingScreens screens(answer.toStdString());
    NextAction(question, screens);
    QCOMPARE(screens.log, expected);
}

QTEST_APPLESS_MAIN(TestFlow)
#include "tst_flow.moc"

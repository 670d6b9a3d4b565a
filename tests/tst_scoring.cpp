// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include <array>
#include <string>

#include "answer_key.h"
#include "module1.h"
#include "qt_versions.h"
#include "scoring.h"

class TestScoring : public QObject {
    Q_OBJECT

private slots:
    void firstQuestion_data();
    void firstQuestion();
    void wholeTest_data();
    void wholeTest();
    void onlyQuestionOneStartsANewCount();
};

void TestScoring::firstQuestion_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("right");
    QTest::newRow("untouched box") << " " << false;
    QTest::newRow("3") << "3" << true;
    QTest::newRow("blank before") << " 3" << true;
    QTest::newRow("blank after") << "3 " << true;
    QTest::newRow("3.0") << "3.0" << true;
    QTest::newRow("3,0") << "3,0" << true;
    QTest::newRow("03") << "03" << true;
    QTest::newRow("4") << "4" << false;
    QTest::newRow("3.5") << "3.5" << false;
    QTest::newRow("30") << "30" << false;
    QTest::newRow("2.9") << "2.9" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("words") << "три" << false;
    QTest::newRow("out of range") << "1e400" << false;
}

void TestScoring::firstQuestion() {
    QFETCH(QString, answer);
    QFETCH(bool, right);
    Модуль1::CorrectCount = 5;  // left over from an earlier run
    ScoreAnswer(1, answer.toStdString());
    QCOMPARE(Модуль1::CorrectCount, std::int16_t(right ? 1 : 0));
}

void TestScoring::wholeTest_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("count");
    QTest::newRow("all right") << QStringList{"3", "4", "5", "2", "3", "4", "3", "1", "1", "5"}
                               << 10;
    QTest::newRow("none answered") << qt_versions::Copies(10, " ") << 0;
    QTest::newRow("all wrong") << QStringList{"1", "1", "1", "1", "1", "1", "1", "2", "2", "1"}
                               << 0;
    QTest::newRow("right in other forms")
        << QStringList{" 3 ", "4.0", "05", "2,0", "+3", "4e0", "3abc", "1.", "01,000", "5\t"} << 10;
    QTest::newRow("every other") << QStringList{"3", "", "5", "", "3", "", "3", "", "1", ""} << 5;
}

void TestScoring::wholeTest() {
    QFETCH(QStringList, answers);
    QFETCH(int, count);
    for (int question = 1; question <= 10; ++question) {
        ScoreAnswer(question, answers[question - 1].toStdString());
    }
    QCOMPARE(Модуль1::CorrectCount, std::int16_t(count));
}

void TestScoring::onlyQuestionOneStartsANewCount() {
    Модуль1::CorrectCount = 4;
    ScoreAnswer(2, "4");
    QCOMPARE(Модуль1::CorrectCount, std::int16_t(5));
    ScoreAnswer(10, "junk");
    QCOMPARE(Модуль1::CorrectCount, std::int16_t(5));
    ScoreAnswer(1, "4");
    QCOMPARE(Модуль1::CorrectCount, std::int16_t(0));
}

QTEST_APPLESS_MAIN(TestScoring)
#include "tst_scoring.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The spoken texts of the ten items, as Debian's speech synthesizer (espeak-ng, which screen
// readers there speak with) reads them: every word in Russian, nothing spelt out as a letter or
// a symbol's name.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "question_items.h"

namespace {

// One line of the synthesizer's trace (-X) that betrays a reading no teacher would give, and
// what a listener would hear.
struct Forbidden {
    const char* heard;
    QRegularExpression trace;
};

// Russian words of one letter, with the sounds the synthesizer gives them as words. It looks
// them up as letters, so any other sound is the letter's name. Debian's espeak-ng 1.51 reads the
// preposition «к» by its letter's name, «ка», whatever follows: a fault of the synthesizer, not of
// the texts, which keep the preposition the item prints.
const QStringList kOneLetterWords = {"а [a]", "в [v]", "и [i]", "к [kA]",
                                     "о [o]", "с [s]", "у [u]", "я [ja]"};

const std::vector<Forbidden>& ForbiddenReadings() {
    static const std::vector<Forbidden> table = {
        {"a switch to another language's voice", QRegularExpression(R"(\((?!ru\))[a-z]{2,3}\))")},
        {"a symbol read out by a word of another language", QRegularExpression("^Replace: ")},
        {"a decimal fraction read digit by digit", QRegularExpression("^Found: '_dpt")},
        {"«слэш»", QRegularExpression("sl'ES")},
        {"a symbol taken for a word", QRegularExpression(R"(^Translate '[^\p{L}]+')")},
        {"a letter or a symbol read by its name",
         QRegularExpression(R"(^Found: '(\S)' (\[[^\]]*\]))")},
    };
    return table;
}

// What the synthesizer's trace of the text shows that is forbidden, one line per finding; empty
// when it reads the whole text as words.
QString ForbiddenIn(const QString& trace) {
    QStringList found;
    for (const QString& line : trace.split('\n')) {
        for (const Forbidden& forbidden : ForbiddenReadings()) {
            const QRegularExpressionMatch match = forbidden.trace.match(line);
            if (!match.hasMatch() ||
                (match.lastCapturedIndex() == 2 &&
                 kOneLetterWords.contains(match.captured(1) + ' ' + match.captured(2)))) {
                continue;
            }
            found << QString("%1: %2").arg(forbidden.heard, line.trimmed());
        }
    }
    return found.join('\n');
}

}  // namespace

class TestSpeech : public QObject {
    Q_OBJECT

private slots:
    void spokenTextHoldsTheWholeItem_data();
    void spokenTextHoldsTheWholeItem();
    void synthesizerReadsEveryWordInRussian_data();
    void synthesizerReadsEveryWordInRussian();
    void noSymbolAScreenReaderNames_data();
    void noSymbolAScreenReaderNames();
};

void TestSpeech::spokenTextHoldsTheWholeItem_data() {
    QTest::addColumn<int>("question");
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question) << question;
    }
}

void TestSpeech::spokenTextHoldsTheWholeItem() {
    // The question's number first, then the statement, then the five options by their numbers,
    // in order, so that a listener knows what to type.
    QFETCH(int, question);
    const QString text = QString::fromUtf8(pictures::kItems[question - 1].speech);
    const QString opening = QString("Вопрос %1. ").arg(question);
    QVERIFY2(text.startsWith(opening), qPrintable(text.left(20)));
    qsizetype at = opening.size();
    for (int option = 1; option <= 5; ++option) {
        const qsizetype next = text.indexOf(QString(" Вариант %1, ").arg(option), at);
        QVERIFY2(next > at, qPrintable(QString("option %1").arg(option)));
        at = next;
    }
    QCOMPARE(text.count("Вариант"), 5);
    QVERIFY(text.endsWith('.'));
}

void TestSpeech::synthesizerReadsEveryWordInRussian_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");  // what the check must find; nothing for the items
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question)
            << QString::fromUtf8(pictures::kItems[question - 1].speech) << QString();
    }
    // The items' own notation, read out as it is printed.
    QTest::newRow("unit with a slash")
        << QStringLiteral("Скорость пули 400 м/с.") << QStringLiteral("«слэш»: Found: '/' [sl'ES]");
    QTest::newRow("unit as a letter")
        << QStringLiteral("Ширина захвата 2 м.") << QStringLiteral("by its name: Found: 'м' [Em]");
    QTest::newRow("seconds at the end")
        << QStringLiteral("Время равно одна с.") << QStringLiteral("by its name: Found: 'с' [Es]");
    QTest::newRow("Latin letter") << QStringLiteral("Шарик массой m.")
                                  << QStringLiteral("another language's voice");
    QTest::newRow("minus sign") << QStringLiteral("Вариант 1: −4 ньютона.")
                                << QStringLiteral("Replace: −");
    QTest::newRow("decimal comma")
        << QStringLiteral("Вариант 1: 0,25 метра.") << QStringLiteral("digit by digit");
    QTest::newRow("degree sign") << QStringLiteral("Под углом 60° к горизонту.")
                                 << QStringLiteral("symbol taken for a word: Translate '°'");
    QTest::newRow("middle dot") << QStringLiteral("Импульс 8 кг·м.")
                                << QStringLiteral("symbol taken for a word: Translate '·'");
}

void TestSpeech::synthesizerReadsEveryWordInRussian() {
#if defined(Q_OS_WIN)
    QSKIP("espeak-ng reads the texts on the Linux build");
#endif
    QFETCH(QString, text);
    QFETCH(QString, fault);
    if (QStandardPaths::findExecutable("espeak-ng").isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) {
            QFAIL("espeak-ng is missing (tools/setup-debian installs it)");
        }
        QSKIP("espeak-ng is not installed (Debian's espeak-ng; ctest's test_tools names it)");
    }
    // The text as one argument: read from its standard input, espeak-ng splits words where its
    // buffer ends. The trace of how each word was read comes on the output.
    QProcess espeak;
    espeak.start("espeak-ng", {"-v", "ru", "-q", "-X", "-b", "1", text});
    QVERIFY(espeak.waitForFinished(60000));
    QCOMPARE(espeak.exitCode(), 0);
    const QString trace = QString::fromUtf8(espeak.readAllStandardOutput());
    QVERIFY2(trace.contains("Translate"), "espeak-ng gave no trace");
    const QString found = ForbiddenIn(trace);
    if (fault.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found));
    } else {
        QVERIFY2(found.contains(fault), qPrintable("found: " + found));
    }
}

void TestSpeech::noSymbolAScreenReaderNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");  // the symbols a screen reader would name
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question)
            << QString::fromUtf8(pictures::kItems[question - 1].speech) << QString();
    }
    QTest::newRow("colon after an option's number")
        << QStringLiteral("Вариант 1: один метр.") << QStringLiteral(":");
    QTest::newRow("hyphenated unit")
        << QStringLiteral("Момент сто ньютон-метров.") << QStringLiteral("-");
    QTest::newRow("brackets and a dash")
        << QStringLiteral("Сила (сто ньютонов) — вверх.") << QStringLiteral("()—");
}

void TestSpeech::noSymbolAScreenReaderNames() {
    // Orca's usual punctuation level, as speech-dispatcher applies it: these are spoken by their
    // names («двоеточие», «дефис», «левая круглая») wherever they stand.
    static const QString kNamed = QStringLiteral(":;-()[]{}<>\"«»„“”–—_|~`\\");
    QFETCH(QString, text);
    QFETCH(QString, named);
    QString found;
    for (const QChar c : text) {
        if (kNamed.contains(c) && !found.contains(c)) {
            found += c;
        }
    }
    QCOMPARE(found, named);
}

QTEST_GUILESS_MAIN(TestSpeech)
#include "tst_speech.moc"

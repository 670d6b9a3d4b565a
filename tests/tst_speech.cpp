// SPDX-License-Identifier: GPL-3.0-or-later
// The spoken texts of the ten items, as Debian's speech synthesizer (espeak-ng, which screen
// readers there speak with) reads them: every word in Russian, nothing spelt out as a letter or
// a symbol's name.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <optional>
#include <tuple>

#include "question_items.h"

// The synthesizer the tests that listen need: the Linux build's espeak-ng. Missing, such a test
// is skipped, and fails in CI. A macro, since QSKIP and QFAIL end the test function they stand in.
#if defined(Q_OS_WIN)
#define NEED_ESPEAK_NG() QSKIP("espeak-ng reads the texts on the Linux build")
#else
#define NEED_ESPEAK_NG()                                                                           \
    do {                                                                                           \
        if (QStandardPaths::findExecutable("espeak-ng").isEmpty()) {                               \
            if (qEnvironmentVariableIsSet("CI")) {                                                 \
                QFAIL("espeak-ng is missing (tools/setup-debian installs it)");                    \
            }                                                                                      \
            QSKIP("espeak-ng is not installed (Debian's espeak-ng; ctest's test_tools names it)"); \
        }                                                                                          \
    } while (false)
#endif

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

// The synthesizer's speech of the text at its default rate: the lengths of its silences, in
// milliseconds from the start, as a listener hears the pauses. Empty when it cannot be read.
struct Pause {
    int start;
    int length;
};

std::vector<Pause> PausesHeard(const QString& text) {
    QProcess espeak;
    espeak.start("espeak-ng", {"-v", "ru", "--stdout", text});
    if (!espeak.waitForFinished(60000) || espeak.exitCode() != 0) {
        return {};
    }
    const QByteArray wav = espeak.readAllStandardOutput();
    const qsizetype data = wav.indexOf("data");
    if (!wav.startsWith("RIFF") || data < 0 || wav.size() < 28) {
        return {};
    }
    const auto word = [&wav](qsizetype at) {
        return std::uint32_t(uchar(wav.at(at))) | std::uint32_t(uchar(wav.at(at + 1))) << 8 |
               std::uint32_t(uchar(wav.at(at + 2))) << 16 |
               std::uint32_t(uchar(wav.at(at + 3))) << 24;
    };
    const int perMillisecond = int(word(24) / 1000);  // 16-bit mono samples
    const qsizetype first = data + 8;
    const qsizetype samples = (wav.size() - first) / 2;
    std::vector<Pause> pauses;
    int silentSince = -1;
    const int milliseconds = int(samples / perMillisecond);
    for (int ms = 0; ms <= milliseconds; ++ms) {
        bool silent = ms < milliseconds;
        for (int i = 0; silent && i < perMillisecond; ++i) {
            const qsizetype at = first + 2 * (qsizetype(ms) * perMillisecond + i);
            silent = std::abs(int(qint16(uchar(wav.at(at)) | uchar(wav.at(at + 1)) << 8))) < 200;
        }
        if (silent && silentSince < 0) {
            silentSince = ms;
        } else if (!silent && silentSince >= 0) {
            if (ms - silentSince >= 20) {
                pauses.push_back({silentSince, ms - silentSince});
            }
            silentSince = -1;
        }
    }
    return pauses;
}

// Each option of a spoken text, from «Вариант N» to the next one.
QStringList OptionsOf(const QString& text) {
    static const QRegularExpression option(QStringLiteral("Вариант \\d"));
    QStringList options;
    for (auto it = option.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype next = text.indexOf(option, match.capturedEnd());
        options << text.mid(match.capturedStart(), next < 0 ? -1 : next - match.capturedStart())
                       .trimmed();
    }
    return options;
}

// Where the option's number runs into its content: no pause right after «Вариант N» as long as
// the one the synthesizer makes after «Вариант N.» said as a sentence of its own. Empty when the
// pause is there.
QString NumberRunsOn(const QString& option) {
    const std::vector<Pause> heard = PausesHeard(option);
    const std::vector<Pause> numberAlone = PausesHeard(option.left(option.indexOf(' ') + 2) + '.');
    if (heard.empty() || numberAlone.empty()) {
        return "espeak-ng gave no speech";
    }
    const int sentenceEnd = numberAlone.back().length;
    const int numberEnds = numberAlone.back().start;
    for (const Pause& pause : heard) {
        if (std::abs(pause.start - numberEnds) <= 30) {
            return pause.length >= sentenceEnd * 9 / 10
                       ? QString()
                       : QString("%1 ms after the number, %2 at a sentence's end")
                             .arg(pause.length)
                             .arg(sentenceEnd);
        }
    }
    return QString("no pause after the number, %1 ms from the start").arg(numberEnds);
}

// A quantity as it is printed or said: its value, in thousandths, and its unit, empty for a
// pure number.
struct Quantity {
    qint64 thousandths;
    QString unit;
    bool operator==(const Quantity&) const = default;
    bool operator<(const Quantity& other) const {
        return std::tie(thousandths, unit) < std::tie(other.thousandths, other.unit);
    }
};

QString Listed(const std::vector<Quantity>& quantities) {
    QStringList shown;
    for (const Quantity& quantity : quantities) {
        shown << QString::number(double(quantity.thousandths) / 1000) + quantity.unit;
    }
    return '[' + shown.join(", ") + ']';
}

// The quantities of a printed text: each number with the unit that follows it. An index (t₁)
// names, it does not count; the question's own number leads the statement and is left out.
std::vector<Quantity> PrintedQuantities(QString html) {
    html.replace("<sup>2</sup>", QStringLiteral("²")).replace("<sup>3</sup>", QStringLiteral("³"));
    html.remove(QRegularExpression("<sub>[^<]*</sub>"));
    html.remove(QRegularExpression(R"(^<b>\d+\.</b>)"));
    html.remove(QRegularExpression("<[^>]*>"));
    const QString text = html.replace("&nbsp;", " ")
                             .replace("&minus;", QStringLiteral("−"))
                             .replace("&middot;", QStringLiteral("·"))
                             .replace("&deg;", QStringLiteral("°"))
                             .replace("&#8730;", QStringLiteral("√"));
    static const QRegularExpression quantity(
        QStringLiteral("(−)?(\\d+)(?:,(\\d+))?(?: "
                       "?(кг·м/с|кг/м³|Н·м|м/с²|м/с|м²|м³|мин|кг|Дж|Н|м|с|°|раза?)(?!\\p{L}))?"));
    std::vector<Quantity> found;
    for (auto it = quantity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString fraction = (match.captured(3) + "000").left(3);
        qint64 value = match.captured(2).toLongLong() * 1000 + fraction.toLongLong();
        QString unit = match.captured(4);
        found.push_back({match.captured(1).isEmpty() ? value : -value,
                         unit.startsWith(QStringLiteral("раз")) ? QStringLiteral("раз") : unit});
    }
    return found;
}

// The Russian number words the texts say, in the forms they say them.
const QHash<QString, int>& NumberWords() {
    static const QHash<QString, int> words = [] {
        const QList<std::pair<int, QString>> forms = {
            {0, QStringLiteral("ноль нуля нулю")},
            {1, QStringLiteral("один одна одно одну одной одного одному")},
            {2, QStringLiteral("два две двух двум")},
            {3, QStringLiteral("три трёх трём")},
            {4, QStringLiteral("четыре четырёх четырём")},
            {5, QStringLiteral("пять пяти")},
            {6, QStringLiteral("шесть шести")},
            {7, QStringLiteral("семь семи")},
            {8, QStringLiteral("восемь восьми")},
            {9, QStringLiteral("девять девяти")},
            {10, QStringLiteral("десять десяти")},
            {11, QStringLiteral("одиннадцать одиннадцати")},
            {12, QStringLiteral("двенадцать двенадцати")},
            {13, QStringLiteral("тринадцать тринадцати")},
            {14, QStringLiteral("четырнадцать четырнадцати")},
            {15, QStringLiteral("пятнадцать пятнадцати")},
            {16, QStringLiteral("шестнадцать шестнадцати")},
            {17, QStringLiteral("семнадцать семнадцати")},
            {18, QStringLiteral("восемнадцать восемнадцати")},
            {19, QStringLiteral("девятнадцать девятнадцати")},
            {20, QStringLiteral("двадцать двадцати")},
            {30, QStringLiteral("тридцать тридцати")},
            {40, QStringLiteral("сорок сорока")},
            {50, QStringLiteral("пятьдесят пятидесяти")},
            {60, QStringLiteral("шестьдесят шестидесяти")},
            {70, QStringLiteral("семьдесят семидесяти")},
            {80, QStringLiteral("восемьдесят восьмидесяти")},
            {90, QStringLiteral("девяносто девяноста")},
            {100, QStringLiteral("сто ста")},
            {200, QStringLiteral("двести двухсот")},
            {300, QStringLiteral("триста трёхсот")},
            {400, QStringLiteral("четыреста четырёхсот")},
            {500, QStringLiteral("пятьсот пятисот")},
            {600, QStringLiteral("шестьсот шестисот")},
            {700, QStringLiteral("семьсот семисот")},
            {800, QStringLiteral("восемьсот восьмисот")},
            {900, QStringLiteral("девятьсот девятисот")},
            {1000, QStringLiteral("тысяча тысячи тысяч тысячу")},
        };
        QHash<QString, int> table;
        for (const auto& [value, spelt] : forms) {
            for (const QString& form : spelt.split(' ')) {
                table.insert(form, value);
            }
        }
        return table;
    }();
    return words;
}

// The units the texts say, as the items print them, the longest first.
const std::vector<std::pair<QRegularExpression, QString>>& SpokenUnits() {
    static const std::vector<std::pair<QRegularExpression, QString>> units = [] {
        const QList<std::pair<QString, QString>> spelt = {
            {QStringLiteral("килограмм\\p{L}* ?метр\\p{L}* в секунду"), QStringLiteral("кг·м/с")},
            {QStringLiteral("килограмм\\p{L}* на кубический метр"), QStringLiteral("кг/м³")},
            {QStringLiteral("ньютон ?метр\\p{L}*"), QStringLiteral("Н·м")},
            {QStringLiteral("метр\\p{L}* на секунду в квадрате"), QStringLiteral("м/с²")},
            {QStringLiteral("метр\\p{L}* в секунду"), QStringLiteral("м/с")},
            {QStringLiteral("квадратн\\p{L}* метр\\p{L}*"), QStringLiteral("м²")},
            {QStringLiteral("кубическ\\p{L}* метр\\p{L}*"), QStringLiteral("м³")},
            {QStringLiteral("метр\\p{L}*"), QStringLiteral("м")},
            {QStringLiteral("килограмм\\p{L}*"), QStringLiteral("кг")},
            {QStringLiteral("секунд\\p{L}*"), QStringLiteral("с")},
            {QStringLiteral("минут\\p{L}*"), QStringLiteral("мин")},
            {QStringLiteral("ньютон\\p{L}*"), QStringLiteral("Н")},
            {QStringLiteral("джоул\\p{L}*"), QStringLiteral("Дж")},
            {QStringLiteral("градус\\p{L}*"), QStringLiteral("°")},
            {QStringLiteral("раза?"), QStringLiteral("раз")},
        };
        std::vector<std::pair<QRegularExpression, QString>> table;
        for (const auto& [words, unit] : spelt) {
            // Right where the number ends (\G), and ending with a word.
            table.emplace_back(QRegularExpression("\\G" + words + QStringLiteral("(?!\\p{L})")),
                               unit);
        }
        return table;
    }();
    return units;
}

// The quantities of a spoken text: each number said in words (a sign, whole thousands, hundreds,
// tens and units, «целых» and tenths or hundredths) with the unit said right after it.
std::vector<Quantity> SpokenQuantities(const QString& spoken) {
    const QString text = spoken.toLower();
    static const QRegularExpression wordPattern(QStringLiteral("\\p{L}+"));
    std::vector<QRegularExpressionMatch> words;
    for (auto it = wordPattern.globalMatch(text); it.hasNext();) {
        words.push_back(it.next());
    }
    const auto numberAt = [&words](std::size_t& at) {
        qint64 total = 0;
        qint64 group = 0;
        bool any = false;
        for (; at < words.size() && NumberWords().contains(words[at].captured()); ++at) {
            const int value = NumberWords().value(words[at].captured());
            any = true;
            if (value == 1000) {
                total += (group == 0 ? 1 : group) * 1000;
                group = 0;
            } else {
                group += value;
            }
        }
        return any ? std::optional<qint64>(total + group) : std::nullopt;
    };
    std::vector<Quantity> found;
    for (std::size_t at = 0; at < words.size();) {
        const bool negative = words[at].captured() == QStringLiteral("минус");
        std::size_t from = negative ? at + 1 : at;
        const std::optional<qint64> whole = numberAt(from);
        if (!whole) {
            ++at;
            continue;
        }
        qint64 thousandths = *whole * 1000;
        static const QRegularExpression wholes(QStringLiteral("цел\\p{L}+"));
        if (from + 1 < words.size() && wholes.match(words[from].captured()).hasMatch()) {
            std::size_t part = from + 1;
            const std::optional<qint64> numerator = numberAt(part);
            if (numerator && part < words.size()) {
                const QString denominator = words[part].captured();
                const qint64 per = denominator.startsWith(QStringLiteral("десят")) ? 100
                                   : denominator.startsWith(QStringLiteral("сот")) ? 10
                                                                                   : 0;
                if (per != 0) {
                    thousandths += *numerator * per;
                    from = part + 1;
                }
            }
        }
        const qsizetype end = words[from - 1].capturedEnd();
        QString unit;
        for (const auto& [pattern, printed] : SpokenUnits()) {
            const QRegularExpressionMatch match = pattern.match(text, end + 1);
            if (match.hasMatch()) {
                unit = printed;
                break;
            }
        }
        found.push_back({negative ? -thousandths : thousandths, unit});
        at = from;
    }
    return found;
}

// What the graph of an item shows, as it is said: each point's time and speed, a speed of nought
// said without its unit, the start of the time left unsaid.
std::vector<Quantity> GraphQuantities() {
    std::vector<Quantity> shown;
    for (const pictures::GraphPoint& point : pictures::kSpeedGraph) {
        if (point.seconds != 0) {
            shown.push_back({point.seconds * 1000, QStringLiteral("с")});
        }
        shown.push_back({point.metresPerSecond * 1000,
                         point.metresPerSecond == 0 ? QString() : QStringLiteral("м/с")});
    }
    return shown;
}

// Where the spoken text says a number or a unit that its printed item does not: the statement
// (with the graph, where the item has one) holds the printed quantities, each option exactly its
// printed one. Empty when every number and unit said is the printed one.
QString SpokenDiffersFromPrinted(const pictures::Item& item, const QString& spoken) {
    const QStringList options = OptionsOf(spoken);
    if (options.size() != 5) {
        return "not five options";
    }
    const QString statement = spoken.left(spoken.indexOf(options.front()))
                                  .remove(QRegularExpression(QStringLiteral("^Вопрос \\d+\\. ")));
    std::vector<Quantity> printed = PrintedQuantities(QString::fromUtf8(item.statement));
    if (item.speedGraph) {
        const std::vector<Quantity> graph = GraphQuantities();
        printed.insert(printed.end(), graph.begin(), graph.end());
    }
    std::vector<Quantity> said = SpokenQuantities(statement);
    std::sort(printed.begin(), printed.end());
    std::sort(said.begin(), said.end());
    if (said != printed) {
        return QString("the statement says %1, the item prints %2")
            .arg(Listed(said), Listed(printed));
    }
    for (int i = 0; i < 5; ++i) {
        const QString option = options[i].mid(options[i].indexOf(". ") + 2);
        const std::vector<Quantity> saidOption = SpokenQuantities(option);
        const std::vector<Quantity> printedOption =
            PrintedQuantities(QString::fromUtf8(item.options[std::size_t(i)]));
        if (saidOption != printedOption) {
            return QString("option %1 says %2, the item prints %3")
                .arg(i + 1)
                .arg(Listed(saidOption), Listed(printedOption));
        }
    }
    return {};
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
    void optionNumberIsHeardApart_data();
    void optionNumberIsHeardApart();
    void spokenNumbersAreThePrinted_data();
    void spokenNumbersAreThePrinted();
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
        const qsizetype next = text.indexOf(QString(" Вариант %1. ").arg(option), at);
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
    NEED_ESPEAK_NG();
    QFETCH(QString, text);
    QFETCH(QString, fault);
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

void TestSpeech::optionNumberIsHeardApart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");  // what the check must find; nothing for the items
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question)
            << QString::fromUtf8(pictures::kItems[question - 1].speech) << QString();
    }
    // As question 8 was spoken before: a comma's pause, too short to part «вариант один» from
    // «два эм», the one word that tells option 1 from option 2.
    QTest::newRow("a comma after the number")
        << QStringLiteral(
               "Вариант 1, два эм, умноженное на корень квадратный из произведения два же аш.")
        << QStringLiteral("ms after the number");
    QTest::newRow("nothing after the number")
        << QStringLiteral("Вариант 3 один ньютон.") << QStringLiteral("no pause after the number");
}

void TestSpeech::optionNumberIsHeardApart() {
    // Each option's number, then a pause as long as a sentence's end, then its content: a listener
    // never takes the first word of the content for part of the number.
    NEED_ESPEAK_NG();
    QFETCH(QString, text);
    QFETCH(QString, fault);
    QStringList found;
    const QStringList options = OptionsOf(text);
    QVERIFY(!options.isEmpty());
    for (const QString& option : options) {
        const QString runsOn = NumberRunsOn(option);
        if (!runsOn.isEmpty()) {
            found << option.left(option.indexOf(' ') + 2) + ": " + runsOn;
        }
    }
    if (fault.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    } else {
        QVERIFY2(found.join('\n').contains(fault), qPrintable("found: " + found.join('\n')));
    }
}

void TestSpeech::spokenNumbersAreThePrinted_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");  // what the check must find; nothing for the items
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question)
            << question << QString::fromUtf8(pictures::kItems[question - 1].speech) << QString();
    }
    const auto changed = [](int question, const QString& from, const QString& to) {
        return QString::fromUtf8(pictures::kItems[question - 1].speech).replace(from, to);
    };
    QTest::newRow("question 1's option 3 said sixty")
        << 1
        << changed(1, QStringLiteral("Шестьсот квадратных"),
                   QStringLiteral("Шестьдесят квадратных"))
        << QStringLiteral("option 3 says [60м²], the item prints [600м²]");
    QTest::newRow("question 10's option 2 in square metres")
        << 10
        << changed(10, QStringLiteral("шесть десятых кубического"),
                   QStringLiteral("шесть десятых квадратного"))
        << QStringLiteral("option 2 says [55.6м²]");
    QTest::newRow("question 4's graph peaking at three metres per second")
        << 4 << changed(4, QStringLiteral("до четырёх метров"), QStringLiteral("до трёх метров"))
        << QStringLiteral("the statement says");
    QTest::newRow("question 6's momentum said as a mass")
        << 6
        << changed(6, QStringLiteral("килограммметров в секунду"), QStringLiteral("килограммов"))
        << QStringLiteral("the statement says");
}

void TestSpeech::spokenNumbersAreThePrinted() {
    // A listener hears the numbers and units a reader sees: each option's own, in order, and the
    // statement's, with the points of the graph where the item has one.
    QFETCH(int, question);
    QFETCH(QString, text);
    QFETCH(QString, fault);
    const QString found = SpokenDiffersFromPrinted(pictures::kItems[question - 1], text);
    if (fault.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found));
    } else {
        QVERIFY2(found.contains(fault), qPrintable("found: " + found));
    }
}

QTEST_GUILESS_MAIN(TestSpeech)
#include "tst_speech.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include <cmath>
#include <string>

#include "conversions.h"
#include "units.h"

// Runs the conversions between text and numbers and from twips and points to pixels against tables
// of expected values. Qt Test calls the function ending in _data first, then the slot of the same
// name once for each row, and the slot fetches its row's values by column name. A column's name
// and type must therefore agree in both functions, and a row must give its values in the order the
// columns were added. The long zero-padded number has a slot of its own without a table. The slots
// share no state, so they can run singly or in any order.
class TestConversions : public QObject {
    Q_OBJECT

private slots:
    void textToNumber_data();
    void textToNumber();
    void longZeroPaddedNumberKeepsItsValue();
    void integerToText_data();
    void integerToText();
    void twipsToPixels_data();
    void twipsToPixels();
    void pointsToPixels_data();
    void pointsToPixels();
};

void TestConversions::textToNumber_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");  // NaN: out of a double's range

    const double nan = std::nan("");
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("one blank") << QByteArray(" ") << 0.0;
    QTest::newRow("digit") << QByteArray("3") << 3.0;
    QTest::newRow("blanks around") << QByteArray(" 3 ") << 3.0;
    // The box starts with a blank; a student who adds one of his own before the digit.
    QTest::newRow("two blanks before") << QByteArray("  3") << 3.0;
    // A number pasted from a document often brings a no-break space before it too.
    QTest::newRow("no-break space before") << QByteArray(
                                                  "\xC2\xA0"
                                                  "3")
                                           << 3.0;
    QTest::newRow("blank, no-break space, tab before") << QByteArray(" \xC2\xA0\t3") << 3.0;
    // The literal is split because a hex escape takes in every hex digit after it: "\xC23" would
    // be one escape, not a byte and a 3. The lone byte is only the first half of a UTF-8 no-break
    // space, so it is not skipped as a blank and no number begins.
    QTest::newRow("half a no-break space before") << QByteArray(
                                                         "\xC2"
                                                         "3")
                                                  << 0.0;
    QTest::newRow("tab and no-break space") << QByteArray("\t3\xC2\xA0") << 3.0;
    QTest::newRow("point zero") << QByteArray("3.0") << 3.0;
    QTest::newRow("leading zero") << QByteArray("03") << 3.0;
    // Comma and point both serve as the decimal separator.
    QTest::newRow("comma zero") << QByteArray("3,0") << 3.0;
    QTest::newRow("comma half") << QByteArray("3,5") << 3.5;
    QTest::newRow("point half") << QByteArray("3.5") << 3.5;
    QTest::newRow("plus") << QByteArray("+3") << 3.0;
    QTest::newRow("minus") << QByteArray("-3") << -3.0;
    QTest::newRow("sign alone") << QByteArray("-") << 0.0;
    QTest::newRow("letters after") << QByteArray("3abc") << 3.0;
    QTest::newRow("bracket after") << QByteArray("3)") << 3.0;
    QTest::newRow("letters before") << QByteArray("abc3") << 0.0;
    QTest::newRow("blank inside ends the number") << QByteArray(" 3 4") << 3.0;
    QTest::newRow("second separator ends it") << QByteArray("3.5.1") << 3.5;
    QTest::newRow("exponent") << QByteArray("2.5e-1") << 0.25;
    QTest::newRow("exponent with its plus") << QByteArray("1e+2") << 100.0;
    QTest::newRow("capital exponent") << QByteArray("3E1") << 30.0;
    // An exponent mark counts only with digits behind it; otherwise the number ends before the
    // mark, and 1 remains.
    QTest::newRow("exponent without digits") << QByteArray("1e") << 1.0;
    QTest::newRow("exponent sign without digits") << QByteArray("1e+") << 1.0;
    QTest::newRow("fraction only") << QByteArray(".5") << 0.5;
    QTest::newRow("separator without fraction") << QByteArray("5.") << 5.0;
    QTest::newRow("separator alone") << QByteArray(".") << 0.0;
    // These three bytes are the UTF-8 form of U+FF13; only ASCII digits are expected to count.
    QTest::newRow("full-width digit") << QByteArray("\xEF\xBC\x93") << 0.0;
    QTest::newRow("too large") << QByteArray("1e400") << nan;
    // Underflow is expected to give NaN just as overflow does, not a quiet 0.
    QTest::newRow("too small") << QByteArray("1e-400") << nan;
    QTest::newRow("5000 digits") << QByteArray(5000, '3') << nan;
    // Here the exponent itself is too long for any integer type, so it must not wrap round to a
    // small one.
    QTest::newRow("huge exponent") << (QByteArray("1e") + QByteArray(5000, '9')) << nan;
}

void TestConversions::textToNumber() {
    QFETCH(QByteArray, text);
    QFETCH(double, expected);

    const double actual = forms::TextToNumber(std::string_view(text.constData(), text.size()));
    // NaN equals nothing, itself included, so these rows need a test of their own.
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(actual), qPrintable(QString::number(actual)));
    } else {
        // Exact: the answer key is compared with no tolerance.
        QVERIFY2(actual == expected, qPrintable(QString::number(actual, 'g', 17)));
    }
}

void TestConversions::longZeroPaddedNumberKeepsItsValue() {
    // A pasted run of zeros is no reason to lose the 3 behind it.
    const std::string text = std::string(1'000'000, '0') + "3," + std::string(1'000, '0');
    QCOMPARE(forms::TextToNumber(text), 3.0);
}

void TestConversions::integerToText_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("full score") << 10 << "10";
    QTest::newRow("negative") << -5 << "-5";
    QTest::newRow("largest") << 32767 << "32767";
    QTest::newRow("smallest") << -32768 << "-32768";
}

void TestConversions::integerToText() {
    QFETCH(int, value);
    QFETCH(QString, expected);
    // The column holds int, but the function is given 16 bits: a row outside -32768 to 32767 would
    // be changed by the cast before the call.
    QCOMPARE(QString::fromStdString(forms::IntegerToText(std::int16_t(value))), expected);
}

// A pixel is 15 twips, rounded to the nearest: 22 / 15 = 1.47 gives 1 and 23 / 15 = 1.53 gives 2.
// As 15 is odd, no whole number of twips falls exactly on a half.
void TestConversions::twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("under half a pixel") << 7 << 0;
    QTest::newRow("half a pixel and more") << 8 << 1;
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("just under one and a half") << 22 << 1;
    QTest::newRow("one and a half") << 23 << 2;
    QTest::newRow("a header's width") << 4695 << 313;
    QTest::newRow("a picture's natural height") << 1983 << 132;
    QTest::newRow("the widest picture") << 10080 << 672;
}

void TestConversions::twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(forms::TwipsToPixels(twips), pixels);
    // The exact form keeps the fraction that the other rounds away: 23 twips are 1.533 pixels, not
    // 2.
    QCOMPARE(forms::TwipsToExactPixels(twips), twips / 15.0);
}

void TestConversions::pointsToPixels_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("the default window font") << 8.0 << 11;  // 10.67
    QTest::newRow("the prompt") << 12.0 << 16;
    QTest::newRow("the headers, a half point") << 13.5 << 18;
    QTest::newRow("Form1's window font") << 18.0 << 24;
    QTest::newRow("the score") << 24.0 << 32;
    // A point is 4/3 of a pixel, and 7.875 * 4 / 3 is exactly 10.5; rounding halves to even would
    // give 10.
    QTest::newRow("rounds up from a half") << 7.875 << 11;  // 10.5
}

void TestConversions::pointsToPixels() {
    QFETCH(double, points);
    QFETCH(int, pixels);
    QCOMPARE(forms::PointsToPixels(points), pixels);
}

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"

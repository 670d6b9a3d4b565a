// SPDX-License-Identifier: GPL-3.0-or-later
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "driver.h"
#include "expected_screens.h"
#include "halftone.h"
#include "item_layout.h"
#include "picture_frame.h"
#include "question_items.h"
#include "question_screens.h"
#include "units.h"

using namespace driver;
namespace wmf = forms::wmf;

namespace {

// Each question's picture as its item gives it: the natural size, the scan and the blank.
void AddPictureRows() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QSize>("natural");  // twips
    QTest::addColumn<QSize>("scan");     // pixels
    QTest::addColumn<bool>("blank");
    for (int question = 1; question <= int(pictures::kItems.size()); ++question) {
        const pictures::Item& item = pictures::kItems[std::size_t(question - 1)];
        QTest::addRow("question %d", question)
            << question << QSize(item.widthTwips, item.heightTwips)
            << QSize(item.bitmapWidth, item.bitmapHeight) << item.blankText;
    }
}

QString AssetPath(int question) {
    return QString(ASSETS_DIR "/question%1.wmf").arg(question);
}

// How many records with that function a picture holds; its record sizes have been checked.
int CountRecords(const QByteArray& file, std::uint16_t function) {
    int count = 0;
    for (qsizetype at = 22 + 18; at < file.size();) {  // behind the two headers
        const auto byte = [&](qsizetype i) { return std::uint32_t(uchar(file[at + i])); };
        const std::uint32_t words = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        count += (byte(4) | byte(5) << 8) == function;
        at += qsizetype(words) * 2;
    }
    return count;
}

forms::PictureFrame& FrameOf(int screen) {
    auto* frame = dynamic_cast<forms::PictureFrame*>(&WindowOf(screen).Control("Image1"));
    if (frame == nullptr) {
        qFatal("Form%d has no picture frame", screen);
    }
    return *frame;
}

// The built-in picture that the description of the question's screen names.
std::string PictureOf(int question) {
    for (const forms::ControlDescription& control : QuestionScreen(question).controls) {
        if (control.kind == forms::ControlKind::PictureFrame) {
            return control.picture;
        }
    }
    return {};
}

// Where the laid-out lines of a paragraph tear a value apart: a unit beginning a line right after
// a number that ends the line before, a formula broken at "=", or an option's number left at the
// end of a line without its value. Empty when the lines keep every value whole.
QString TornValue(const QStringList& lines) {
    static const QRegularExpression unitFirst(u"^(мин|кг|Дж|Н|м|с)(?![а-яё])"_qs);
    static const QRegularExpression numberLast(R"(\d$)");
    static const QRegularExpression optionNumberLast(R"((^|\s)\d\)$)");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString where = QString("line %1: \"%2\"").arg(i + 1).arg(line);
        if (i > 0 && numberLast.match(lines[i - 1].trimmed()).hasMatch() &&
            unitFirst.match(line).hasMatch()) {
            return where + " begins with the unit of a number on the line before";
        }
        if (line.startsWith('=') || line.endsWith('=')) {
            return where + " breaks a formula at \"=\"";
        }
        if (optionNumberLast.match(line).hasMatch()) {
            return where + " ends with an option's number";
        }
    }
    return {};
}

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }
    void init() { Reset(); }
    void cleanup() { Reset(); }
    void builtInPictureMatchesItsItem_data() { AddPictureRows(); }
    void builtInPictureMatchesItsItem();
    void anotherReaderAcceptsIt_data() { AddPictureRows(); }
    void anotherReaderAcceptsIt();
    void frameDrawsTheReducedScan_data() { AddPictureRows(); }
    void frameDrawsTheReducedScan();
    void reducedAtDevicePixels();
    void missingPictureIsARuntimeFailure();
    void itemKeepsValuesWhole_data();
    void itemKeepsValuesWhole();
};

void TestPictures::builtInPictureMatchesItsItem() {
    QFETCH(int, question);
    QFETCH(QSize, natural);
    QFETCH(QSize, scan);
    QFETCH(bool, blank);

    QFile file(AssetPath(question));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    // The picture the question screen names is the committed file, built into the program.
    const std::string name = PictureOf(question);
    QFile builtIn(QString::fromStdString(name));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    QCOMPARE(builtIn.readAll(), committed);

    const forms::Metafile picture = forms::LoadBuiltInPicture(name);
    QCOMPARE(QSize(picture.widthTwips, picture.heightTwips), natural);
    QCOMPARE(QSize(picture.bitmap.width, picture.bitmap.height), scan);
    QCOMPARE(picture.bitmap.xPixelsPerMetre, 11811);  // 300 dots per inch
    QCOMPARE(picture.bitmap.yPixelsPerMetre, 11811);
    QCOMPARE(picture.bitmap.grey[0], std::uint8_t(0));
    QCOMPARE(picture.bitmap.grey[1], std::uint8_t(255));
    // The blank drawn transparently that some of the items carry.
    QCOMPARE(CountRecords(committed, wmf::kTextOut), blank ? 1 : 0);
}

void TestPictures::anotherReaderAcceptsIt() {
    QFETCH(int, question);
    QFETCH(QSize, natural);
#if defined(Q_OS_WIN)
    // wmf2svg is a Debian tool; the Linux run reads these same committed files with it.
    QSKIP("wmf2svg reads the pictures on the Linux build");
#endif
    if (QStandardPaths::findExecutable("wmf2svg").isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) {
            QFAIL("wmf2svg is missing (Debian's libwmf-bin, which tools/setup-debian installs)");
        }
        QSKIP("wmf2svg is not installed");
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString svg = folder.filePath("picture.svg");
    QProcess convert;
    convert.start("wmf2svg", {"--inline", "-o", svg, AssetPath(question)});
    QVERIFY(convert.waitForFinished(30000));
    QCOMPARE(convert.exitCode(), 0);
    QVERIFY2(convert.readAllStandardError().isEmpty(), "wmf2svg complained");
    QFile output(svg);
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QByteArray text = output.readAll();
    // The other reader finds the same one bitmap, with the picture's proportions.
    QCOMPARE(text.count("<image"), 1);
    const QRegularExpression size(R"re(<svg width="(\d+)" height="(\d+)")re");
    const auto match = size.match(QString::fromUtf8(text));
    QVERIFY(match.hasMatch());
    const double ratio = match.captured(1).toDouble() / match.captured(2).toDouble();
    QVERIFY2(qAbs(ratio - double(natural.width()) / natural.height()) < 0.05,
             qPrintable(QString::number(ratio)));
}

void TestPictures::frameDrawsTheReducedScan() {
    QFETCH(int, question);
    QFETCH(QSize, natural);
    const Expected& layout = kQuestionScreens[question - 1];
    const QSize frame(layout.image1[2], layout.image1[3]);  // twips
    Form(question).Show();
    QVERIFY(WaitExposed(WindowOf(question)));
    forms::PictureFrame& picture = FrameOf(question);
    QCOMPARE(picture.size(),
             QSize(forms::TwipsToPixels(frame.width()), forms::TwipsToPixels(frame.height())));
    QCOMPARE(picture.focusPolicy(), Qt::NoFocus);

    // What the frame shows is the scan averaged down to its natural size, top-left aligned.
    const QImage drawn = picture.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const forms::GreyImage expected =
        forms::Halftone(picture.Picture().bitmap, forms::TwipsToExactPixels(natural.width()),
                        forms::TwipsToExactPixels(natural.height()));
    // The natural size in whole pixels is the frame's (8460 x 1983 twips: 564 x 132 pixels).
    QCOMPARE(QSize(expected.width, expected.height),
             QSize(frame.width() / forms::kTwipsPerPixel, frame.height() / forms::kTwipsPerPixel));
    int differences = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            differences += qAbs(drawn.pixelColor(x, y).value() - expected.At(x, y)) > 1;
        }
    }
    QCOMPARE(differences, 0);
    // A scan that is not blank.
    QVERIFY(std::count(expected.pixels.begin(), expected.pixels.end(), 255) <
            long(expected.pixels.size()));
}

void TestPictures::reducedAtDevicePixels() {
    Form(7).Show();
    forms::PictureFrame& picture = FrameOf(7);
    // 10080 x 2343 twips: 672 x 156.2 pixels, twice that on a screen of double density.
    QCOMPARE(picture.Rendered(1.0).size(), QSize(672, 156));
    const QImage sharp = picture.Rendered(2.0);
    QCOMPARE(sharp.size(), QSize(1344, 312));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
}

void TestPictures::missingPictureIsARuntimeFailure() {
    forms::ScreenDescription screen;
    screen.name = "Broken";
    screen.clientArea = {1500, 1500};
    screen.controls = {{.name = "Image1",
                        .kind = forms::ControlKind::PictureFrame,
                        .rect = {0, 0, 300, 300},
                        .picture = ":/pictures/question99.wmf"}};
    forms::Screen reference(screen);
    try {
        reference.Show();
        QFAIL("a screen with a missing picture was shown");
    } catch (const forms::RuntimeError& error) {
        QCOMPARE(QString(error.what()),
                 QString("picture :/pictures/question99.wmf is not built into the program"));
    }
    QVERIFY(!reference.Exists());
}

void TestPictures::itemKeepsValuesWhole_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("statement");  // in place of the item's own, when given
    QTest::addColumn<QString>("fault");      // what the check must find; nothing for the items
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question) << question << QString() << QString();
    }
    // The two items as they were first set, with ordinary spaces, where a reader found "g =" at
    // the end of one line and "кг/м³" at the start of the next.
    QTest::newRow("question 2, ordinary spaces")
        << 2
        << u"<b>2.</b> Из винтовки произведён выстрел в горизонтальном направлении. Скорость пули "
           "400 м/с. На сколько снизится пуля к моменту попадания в мишень, находящуюся на "
           "расстоянии 200 м? Сопротивлением воздуха пренебречь, <i>g</i> = 10 м/с<sup>2</sup>."_qs
        << "breaks a formula";
    QTest::newRow("question 10, ordinary spaces")
        << 10
        << u"<b>10.</b> Над поверхностью воды находится часть льдины объёмом 50 м<sup>3</sup>. "
           "Чему равен объём всей льдины? Плотность воды 1000 кг/м<sup>3</sup>, плотность льда "
           "900 кг/м<sup>3</sup>."_qs
        << "begins with the unit";
}

void TestPictures::itemKeepsValuesWhole() {
#if defined(Q_OS_WIN)
    // Windows lays text out with metrics of its own, so its lines break elsewhere.
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
    QFETCH(int, question);
    QFETCH(QString, statement);
    QFETCH(QString, fault);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    pictures::Item item = pictures::kItems[question - 1];
    const QByteArray own = statement.toUtf8();
    if (!statement.isEmpty()) {
        item.statement = own.constData();
    }
    // The text as the picture generator sets it, paragraph by paragraph.
    const pictures::SetItem set = pictures::Set(item);
    const std::vector<QStringList> paragraphs = pictures::LinesOf(set);
    QCOMPARE(paragraphs.size(), std::size_t(6));  // the statement and five options
    QString found;
    for (const QStringList& lines : paragraphs) {
        if (found.isEmpty()) {
            found = TornValue(lines);
        }
    }
    if (fault.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found));
    } else {
        QVERIFY2(found.contains(fault), qPrintable("found: " + found));
    }
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"

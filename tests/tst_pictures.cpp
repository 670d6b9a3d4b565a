// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThreadPool>
#include <QtMath>

#include "driver.h"
#include "expected_screens.h"
#include "halftone.h"
#ifdef PICTURE_GENERATOR
#include "item_layout.h"
#include "item_picture.h"
#endif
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
        const auto byte = [&](qsizetype i) { return std::uint32_t(uchar(file.at(at + i))); };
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

// The one- and two-letter prepositions and conjunctions, which Russian typesetting keeps on the
// line of the word after them.
bool BindsToTheNextWord(const QString& word) {
    static const QStringList kShortWords = {
        QStringLiteral("а"),  QStringLiteral("в"),  QStringLiteral("и"),  QStringLiteral("к"),
        QStringLiteral("о"),  QStringLiteral("с"),  QStringLiteral("у"),  QStringLiteral("во"),
        QStringLiteral("да"), QStringLiteral("до"), QStringLiteral("за"), QStringLiteral("из"),
        QStringLiteral("ко"), QStringLiteral("на"), QStringLiteral("но"), QStringLiteral("об"),
        QStringLiteral("от"), QStringLiteral("по"), QStringLiteral("со")};
    return kShortWords.contains(word.toLower());
}

// Where the laid-out lines of a paragraph break badly: a unit beginning a line right after a
// number that ends the line before, a formula broken at "=", a unit broken at its slash, an
// option's number left at the end of a line without its value, a one- or two-letter preposition or
// conjunction at the end of a line, or a word alone on the last line. Empty when they break well.
QString BadBreak(const QStringList& lines) {
    static const QRegularExpression unitFirst(QStringLiteral("^(мин|кг|Дж|Н|м|с)(?![а-яё])"));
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
        if (line.endsWith('/')) {
            return where + " breaks a unit at its slash";
        }
        if (optionNumberLast.match(line).hasMatch()) {
            return where + " ends with an option's number";
        }
        if (i + 1 < lines.size() && BindsToTheNextWord(line.split(' ').last())) {
            return where + " ends with a short word that belongs to the next line";
        }
    }
    // A no-break space binds words as firmly as an ordinary one parts them.
    if (lines.size() > 1 && lines.last().simplified().split(' ').size() == 1) {
        return QString("the last line, \"%1\", is a word alone").arg(lines.last().trimmed());
    }
    return {};
}

#ifdef PICTURE_GENERATOR
// Where a line of the statement ends before it must: the first word of the next line would fit
// on it, and no rule holds that word on the next line. The rules: the item's own no-break spaces
// (a number and its unit, a short formula), a one- or two-letter preposition or conjunction kept
// with the word after it, and no word alone on the last line. Empty when no line ends early.
QString EarlyBreak(const pictures::SetItem& set, const pictures::Item& item) {
    const QTextBlock statement = set.text->begin();
    const QString text = statement.text();
    // The item's own text, position for position with the set one: the word joiners the setter
    // puts into units are not the item's.
    QTextDocument printed;
    printed.setHtml(QString("<p>%1</p>").arg(QString::fromUtf8(item.statement)));
    const QString printedText = printed.begin().text();
    QString own;
    qsizetype at = 0;
    for (const QChar c : text) {
        own +=
            c == QChar(pictures::kWordJoiner) || at >= printedText.size() ? c : printedText[at++];
    }
    const QTextLayout* layout = statement.layout();
    const auto wordEnd = [&text](qsizetype from) {
        while (from < text.size() && text[from] != QChar::Space && text[from] != QChar::Nbsp) {
            ++from;
        }
        return from;
    };
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QTextLine next = layout->lineAt(i + 1);
        qsizetype lineEnd = line.textStart() + line.textLength();
        while (lineEnd > line.textStart() && text[lineEnd - 1].isSpace()) {
            --lineEnd;
        }
        QTextCursor atBreak(set.text.get());
        atBreak.setPosition(statement.position() + int(lineEnd) + 1);
        const QFont font = atBreak.charFormat().font();
        const double space =
            QFontMetricsF(font).horizontalAdvance(QChar::Space) + font.wordSpacing();
        const double endX = line.cursorToX(int(lineEnd));
        const qsizetype end = wordEnd(next.textStart());
        const QString word = text.mid(next.textStart(), end - next.textStart());
        const double width = next.cursorToX(int(end)) - next.cursorToX(next.textStart());
        if (endX + space + width > set.text->textWidth()) {
            continue;  // the word does not fit
        }
        const bool bound = end < text.size() && text[end] == QChar::Nbsp;
        if (bound && (own[end] == QChar::Nbsp || BindsToTheNextWord(word))) {
            continue;
        }
        // The word went down with the last one, which would otherwise stand alone.
        const QString rest = text.mid(next.textStart()).simplified();
        if (bound && i + 2 == layout->lineCount() && rest.split(' ').size() == 2) {
            continue;
        }
        return QString("line %1 ends before \"%2\", which fits on it").arg(i + 1).arg(word);
    }
    return {};
}

// The picture as its frame shows it: the scan written from the item today, reduced to its
// natural size.
forms::GreyImage ShownPicture(int question) {
    const pictures::Item& item = pictures::kItems[std::size_t(question - 1)];
    const std::vector<std::uint8_t> bytes = pictures::ItemPicture(item, question);
    const forms::Metafile picture = forms::ReadMetafile(bytes);
    return forms::Halftone(picture.bitmap, forms::TwipsToExactPixels(item.widthTwips),
                           forms::TwipsToExactPixels(item.heightTwips));
}

// How ink of the set text is shown at natural size: the darkest of its pixels, and how many rows
// it spans in pixels darker than mid-grey.
struct ShownInk {
    int darkest = 255;
    int rows = 0;
};

ShownInk Shown(const forms::GreyImage& shown, const pictures::SetItem& set,
               const pictures::Item& item, const QRect& ink) {
    const double across = forms::TwipsToExactPixels(item.widthTwips) / item.bitmapWidth;
    const double down = forms::TwipsToExactPixels(item.heightTwips) / item.bitmapHeight;
    const int left = qFloor(set.stretch * (set.origin.x() + ink.left()) * across);
    const int right = qCeil(set.stretch * (set.origin.x() + ink.right() + 1) * across);
    const int top = qFloor((set.origin.y() + ink.top()) * down);
    const int bottom = qCeil((set.origin.y() + ink.bottom() + 1) * down);
    ShownInk result;
    for (int y = std::max(top, 0); y < std::min(bottom, shown.height); ++y) {
        bool dark = false;
        for (int x = std::max(left, 0); x < std::min(right, shown.width); ++x) {
            result.darkest = std::min(result.darkest, int(shown.At(x, y)));
            dark = dark || shown.At(x, y) < 128;
        }
        result.rows += dark;
    }
    return result;
}

// The ink drawn between two positions of the set text, on the line of the first, as the picture
// generator draws it at the scan's resolution before the stretch.
QRect DrawnInk(const pictures::SetItem& set, int from, int to) {
    const QSizeF size = set.text->size();
    QImage page(qCeil(size.width()) + 8, qCeil(size.height()), QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    pictures::DrawText(painter, set);
    painter.end();
    const QTextBlock block = set.text->findBlock(from);
    const QTextLine line = block.layout()->lineForTextPosition(from - block.position());
    const QPointF origin = set.text->documentLayout()->blockBoundingRect(block).topLeft();
    const int left = qFloor(origin.x() + line.cursorToX(from - block.position()));
    const int right = qCeil(origin.x() + line.cursorToX(to - block.position()));
    const int top = qFloor(origin.y() + line.y());
    const int bottom = qCeil(origin.y() + line.y() + line.height());
    QRect ink;
    for (int y = std::max(top, 0); y < std::min(bottom, page.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, page.width()); ++x) {
            if (page.pixelColor(x, y).value() < 128) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The baseline of the line that the text position lies on, in the text's coordinates.
double BaselineAt(const pictures::SetItem& set, int position) {
    const QTextBlock block = set.text->findBlock(position);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return set.text->documentLayout()->blockBoundingRect(block).top() + line.y() + line.ascent();
}

// Every superscript (raised) or subscript (dropped) of the set text: where it starts and ends.
std::vector<std::pair<int, int>> Scripts(const pictures::SetItem& set, bool raised) {
    std::vector<std::pair<int, int>> runs;
    for (int at = 0; at + 1 < set.text->characterCount(); ++at) {
        QTextCursor cursor(set.text.get());
        cursor.setPosition(at + 1);  // the format of the character before
        const double offset = cursor.charFormat().baselineOffset();
        if (raised ? offset <= 0 : offset >= 0) {
            continue;
        }
        if (!runs.empty() && runs.back().second == at) {
            runs.back().second = at + 1;
        } else {
            runs.emplace_back(at, at + 1);
        }
    }
    return runs;
}
#else
// The picture generator raises the items' powers by Qt 6's baseline offsets, which Qt 5 lacks:
// it is built on Qt 6 alone, whose build holds the committed pictures to their items.
constexpr char kNoGenerator[] =
    "the picture generator is built on Qt 6 alone; the Qt 6 build holds the pictures to it";
#endif

// One row a question, each named by its number.
void AddEveryQuestion() {
    QTest::addColumn<int>("question");
    for (int question = 1; question <= 10; ++question) {
        QTest::addRow("question %d", question) << question;
    }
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
    void pictureIsWrittenFromItsItem_data() { AddPictureRows(); }
    void pictureIsWrittenFromItsItem();
    void frameHandsOnTheDescription_data() { AddPictureRows(); }
    void frameHandsOnTheDescription();
    void anotherReaderAcceptsIt_data() { AddPictureRows(); }
    void anotherReaderAcceptsIt();
    void frameDrawsTheReducedScan_data() { AddPictureRows(); }
    void frameDrawsTheReducedScan();
    void reducedAtDevicePixels();
    void reducedByWhicheverComesFirst_data();
    void reducedByWhicheverComesFirst();
    void missingPictureIsARuntimeFailure();
    void radicalCoversItsRadicand();
    void superscriptsAreSetAsPowers_data();
    void superscriptsAreSetAsPowers();
    void scriptsShowAsDarkAsTheOptionsDigits_data();
    void scriptsShowAsDarkAsTheOptionsDigits();
    void optionsStandApart_data();
    void optionsStandApart();
    void graphLettersAreTheStatements();
    void itemBreaksItsLinesWell_data();
    void itemBreaksItsLinesWell();
    void earlyBreakIsFound_data();
    void earlyBreakIsFound();
    void badBreakIsFound_data();
    void badBreakIsFound();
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
    QCOMPARE(picture.bitmap.grey[0], std::uint8_t(0));
    QCOMPARE(picture.bitmap.grey[1], std::uint8_t(255));
    // The blank drawn transparently that some of the items carry.
    QCOMPARE(CountRecords(committed, wmf::kTextOut), blank ? 1 : 0);
    // The spoken text of its item, and the two comments its producer leaves.
    QCOMPARE(QString::fromStdString(picture.description),
             QString::fromUtf8(pictures::kItems[question - 1].speech));
    QCOMPARE(CountRecords(committed, wmf::kEscape), 3);
}

void TestPictures::pictureIsWrittenFromItsItem() {
    // The committed picture is what the picture generator writes from the item source today:
    // a wording changed in one place and not regenerated, in the text or the speech, fails here.
#if defined(Q_OS_WIN)
    QSKIP("the pictures are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    QFETCH(int, question);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QFile file(AssetPath(question));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    const std::vector<std::uint8_t> bytes =
        pictures::ItemPicture(pictures::kItems[question - 1], question);
    const QByteArray written(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const auto differs =
        std::mismatch(committed.begin(), committed.end(), written.begin(), written.end());
    QVERIFY2(committed == written,
             qPrintable(QString("%1 bytes committed, %2 written, the first difference at byte %3; "
                                "run make pictures")
                            .arg(committed.size())
                            .arg(written.size())
                            .arg(differs.first - committed.begin())));
#endif
}

void TestPictures::frameHandsOnTheDescription() {
    // Assistive technology finds the frame as a picture whose description is the item's spoken
    // text; its name stays the window's.
    QFETCH(int, question);
    Form(question).Show();
    forms::PictureFrame& frame = FrameOf(question);
    const QString speech = QString::fromUtf8(pictures::kItems[question - 1].speech);
    QCOMPARE(frame.Description(), speech);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&frame);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Graphic);
    QCOMPARE(accessible->text(QAccessible::Description), speech);
    QCOMPARE(accessible->text(QAccessible::Name), WindowOf(question).windowTitle());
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
        QSKIP("wmf2svg is not installed (Debian's libwmf-bin; ctest's test_tools names it)");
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

void TestPictures::reducedByWhicheverComesFirst_data() {
    QTest::addColumn<bool>("threadFirst");
    QTest::newRow("by the other thread, before the paint") << true;
    QTest::newRow("by the paint, the other thread not yet begun") << false;
}

void TestPictures::reducedByWhicheverComesFirst() {
    // The frame hands its reduction to another thread as it is made; the picture is the same
    // whoever draws it, and only one of them draws it.
    QFETCH(bool, threadFirst);
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.waitForDone();  // no frame of another test still being drawn
    const int drawnBefore = forms::PictureFrame::ReductionsDrawn();
    QSemaphore release;
    if (!threadFirst) {
        pool.setMaxThreadCount(1);
        pool.start([&release] { release.acquire(); });  // holds the pool's only thread
    }
    QWidget window;
    forms::PictureFrame frame(PictureOf(4), &window);
    if (threadFirst) {
        pool.waitForDone();
    }
    const QImage rendered = frame.Rendered(1.0);
    release.release();
    pool.waitForDone();
    pool.setMaxThreadCount(threads);
    QCOMPARE(forms::PictureFrame::ReductionsDrawn() - drawnBefore, 1);

    const forms::Metafile& picture = frame.Picture();
    const forms::GreyImage expected =
        forms::Halftone(picture.bitmap, forms::TwipsToExactPixels(picture.widthTwips),
                        forms::TwipsToExactPixels(picture.heightTwips));
    QCOMPARE(rendered.size(), QSize(expected.width, expected.height));
    for (int y = 0; y < expected.height; ++y) {
        QVERIFY2(std::equal(expected.pixels.begin() + std::ptrdiff_t(y) * expected.width,
                            expected.pixels.begin() + std::ptrdiff_t(y + 1) * expected.width,
                            rendered.constScanLine(y)),
                 qPrintable(QString("row %1 differs").arg(y)));
    }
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

void TestPictures::radicalCoversItsRadicand() {
    // Question 8's three radicals, as the generator draws them: the sign reaches from the foot of
    // what it covers to a bar clear above its top, and the bar stays clear of the line above.
#if defined(Q_OS_WIN)
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const pictures::SetItem set = pictures::Set(pictures::kItems[7]);
    QCOMPARE(set.radicals.size(), std::size_t(3));
    const double em = set.pixelSize;
    const QTextBlock statement = set.text->begin();
    const QTextLine last = statement.layout()->lineAt(statement.layout()->lineCount() - 1);
    const double lineAbove = set.text->documentLayout()->blockBoundingRect(statement).top() +
                             last.y() + last.ascent() + last.descent();
    for (const pictures::Radical& radical : set.radicals) {
        const QRectF sign = radical.stroke.boundingRect();
        const double barTop = sign.top() - radical.weight / 2;
        const double clearance = radical.radicand.top() - (barTop + radical.weight);
        QVERIFY2(clearance >= 0.08 * em,
                 qPrintable(QString("the bar %1 px above the radicand").arg(clearance)));
        QVERIFY(sign.bottom() >= radical.radicand.bottom());
        QVERIFY2(barTop - lineAbove >= 0.15 * em,
                 qPrintable(QString("the bar %1 px below the line above").arg(barTop - lineAbove)));
        // The bar runs on a little past the radicand's ink, so that its end shows.
        const double overhang = sign.right() - radical.radicand.right();
        QVERIFY2(overhang >= 0.15 * em && overhang <= 0.3 * em,
                 qPrintable(QString("the bar %1 px past the radicand").arg(overhang)));
    }
#endif
}

void TestPictures::superscriptsAreSetAsPowers_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("count");  // the powers of the metre its text holds
    QTest::newRow("question 1, square metres") << 1 << 5;
    QTest::newRow("question 2, g in м/с²") << 2 << 1;
    QTest::newRow("question 10, cubic metres") << 10 << 8;
}

void TestPictures::superscriptsAreSetAsPowers() {
    // As print sets a power, measured in what is drawn: about 70 % of the body's digits with its
    // strokes thickened, its top at or above the capitals' top, a hair of space after the letter
    // it follows.
#if defined(Q_OS_WIN)
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    QFETCH(int, question);
    QFETCH(int, count);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const pictures::SetItem set = pictures::Set(pictures::kItems[question - 1]);
    QFont body("Liberation Serif");
    body.setPixelSize(set.pixelSize);
    const QFontMetricsF metrics(body);
    const double em = set.pixelSize;
    const auto powers = Scripts(set, true);
    QCOMPARE(int(powers.size()), count);
    for (const auto& [from, to] : powers) {
        const QRect power = DrawnInk(set, from, to);
        const QRect letter = DrawnInk(set, from - 1, from);
        const QString where = QString("at %1: ").arg(from);
        QVERIFY2(!power.isEmpty() && !letter.isEmpty(), qPrintable(where + "nothing drawn"));
        const double digit =
            metrics.tightBoundingRect(QString(set.text->characterAt(from))).height();
        const double share = power.height() / digit;
        QVERIFY2(share >= 0.65 && share <= 0.82,
                 qPrintable(where + QString("%1 of a digit").arg(share)));
        const double capTop = BaselineAt(set, from) - metrics.capHeight();
        QVERIFY2(
            power.top() <= capTop + 0.5 && power.top() >= capTop - 0.2 * em,
            qPrintable(where + QString("top %1 px under the capitals'").arg(power.top() - capTop)));
        const int gap = power.left() - (letter.right() + 1);
        QVERIFY2(gap >= 0.09 * em && gap <= 0.2 * em,
                 qPrintable(where + QString("%1 px after the letter").arg(gap)));
    }
#endif
}

void TestPictures::scriptsShowAsDarkAsTheOptionsDigits_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("count");  // the scripts its text holds
    QTest::newRow("question 1, square metres") << 1 << 5;
    QTest::newRow("question 2, g in м/с²") << 2 << 1;
    QTest::newRow("question 3, g in м/с²") << 3 << 1;
    QTest::newRow("question 4, t₁ and t₂") << 4 << 2;
    QTest::newRow("question 10, cubic metres") << 10 << 8;
}

void TestPictures::scriptsShowAsDarkAsTheOptionsDigits() {
    // What the frame shows at natural size: each power and index as dark as the digit that numbers
    // the first option, and at least two thirds of its height.
#if defined(Q_OS_WIN)
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    QFETCH(int, question);
    QFETCH(int, count);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const pictures::Item& item = pictures::kItems[std::size_t(question - 1)];
    const pictures::SetItem set = pictures::Set(item);
    const forms::GreyImage shown = ShownPicture(question);
    const int first = set.text->begin().next().position();  // the first option's number
    const ShownInk digit = Shown(shown, set, item, DrawnInk(set, first, first + 1));
    QVERIFY2(
        digit.darkest < 64 && digit.rows >= 7,
        qPrintable(
            QString("the option's digit: darkest %1, %2 rows").arg(digit.darkest).arg(digit.rows)));
    auto scripts = Scripts(set, true);
    const auto indices = Scripts(set, false);
    scripts.insert(scripts.end(), indices.begin(), indices.end());
    QCOMPARE(int(scripts.size()), count);
    for (const auto& [from, to] : scripts) {
        const ShownInk script = Shown(shown, set, item, DrawnInk(set, from, to));
        const QString where = QString("\"%1\" at %2: darkest %3 (the digit's %4), %5 rows (%6)")
                                  .arg(set.text->characterAt(from))
                                  .arg(from)
                                  .arg(script.darkest)
                                  .arg(digit.darkest)
                                  .arg(script.rows)
                                  .arg(digit.rows);
        QVERIFY2(script.darkest <= digit.darkest + 16, qPrintable(where));
        QVERIFY2(3 * script.rows >= 2 * digit.rows, qPrintable(where));
    }
#endif
}

void TestPictures::optionsStandApart_data() {
    AddEveryQuestion();
}

void TestPictures::optionsStandApart() {
    // Between one option's last letter and the next option's number, at least two ems of white:
    // each option reads as one, apart from its neighbours.
#if defined(Q_OS_WIN)
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    QFETCH(int, question);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const pictures::SetItem set = pictures::Set(pictures::kItems[std::size_t(question - 1)]);
    std::vector<QRect> options;
    for (QTextBlock block = set.text->begin().next(); block.isValid(); block = block.next()) {
        if (block.length() > 1) {
            options.push_back(
                DrawnInk(set, block.position(), block.position() + block.length() - 1));
        }
    }
    QCOMPARE(options.size(), std::size_t(5));
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
        const double gap = (options[i + 1].left() - options[i].right() - 1) / double(set.pixelSize);
        QVERIFY2(gap >= 2, qPrintable(QString("%1 em after option %2").arg(gap).arg(i + 1)));
    }
#endif
}

void TestPictures::graphLettersAreTheStatements() {
    // Question 4's statement names the speed v and the time t in italic; the graph's axes show the
    // same two letters drawn alike, found in its scan as the statement's ink.
#if defined(Q_OS_WIN)
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const pictures::Item& item = pictures::kItems[3];
    const pictures::SetItem set = pictures::Set(item);
    const std::vector<std::uint8_t> bytes = pictures::ItemPicture(item, 4);
    const forms::MonoBitmap scan = forms::ReadMetafile(bytes).bitmap;
    const QString statement = set.text->begin().text();
    for (const QString& letter : {QStringLiteral("v"), QStringLiteral("t")}) {
        const int at = int(statement.indexOf(' ' + letter + ' ')) + 1;
        QVERIFY(at > 0);
        const QRect ink = DrawnInk(set, at, at + 1).adjusted(-1, -1, 1, 1);
        const int left = qFloor(set.stretch * (set.origin.x() + ink.left()));
        const int top = qFloor(set.origin.y() + ink.top());
        const int width = qCeil(set.stretch * ink.width());
        const auto inked = [&scan](int x, int y) { return !scan.Pixel(x, y); };  // 1 is white
        int letterInk = 0;
        for (int y = 0; y < ink.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                letterInk += inked(left + x, top + y);
            }
        }
        // The fewest pixels that differ from the statement's letter anywhere in the graph: the
        // same glyph set at another fraction of a pixel differs by a quarter at most, an upright
        // v by more than half.
        int fewest = letterInk;
        const int graphLeft = qFloor(set.stretch * set.width * pictures::kGraphFrom);
        for (int y0 = 0; y0 + ink.height() <= scan.height; ++y0) {
            for (int x0 = graphLeft; x0 + width <= scan.width; ++x0) {
                int differ = 0;
                for (int y = 0; y < ink.height() && differ < fewest; ++y) {
                    for (int x = 0; x < width; ++x) {
                        differ += inked(x0 + x, y0 + y) != inked(left + x, top + y);
                    }
                }
                fewest = std::min(fewest, differ);
            }
        }
        QVERIFY2(fewest * 3 <= letterInk,
                 qPrintable(QString("%1: at best %2 of its %3 pixels differ in the graph")
                                .arg(letter)
                                .arg(fewest)
                                .arg(letterInk)));
    }
#endif
}

void TestPictures::itemBreaksItsLinesWell_data() {
    AddEveryQuestion();
}

void TestPictures::itemBreaksItsLinesWell() {
#if defined(Q_OS_WIN)
    // Windows lays text out with metrics of its own, so its lines break elsewhere.
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    QFETCH(int, question);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The text as the picture generator sets it, paragraph by paragraph.
    const pictures::SetItem set = pictures::Set(pictures::kItems[question - 1]);
    const std::vector<QStringList> paragraphs = pictures::LinesOf(set);
    QCOMPARE(paragraphs.size(), std::size_t(6));  // the statement and five options
    for (const QStringList& lines : paragraphs) {
        const QString found = BadBreak(lines);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }
    const QString early = EarlyBreak(set, pictures::kItems[question - 1]);
    QVERIFY2(early.isEmpty(), qPrintable(early + ": " + paragraphs.front().join(" | ")));
#endif
}

void TestPictures::earlyBreakIsFound_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("bound");  // words of the statement bound by no-break spaces
    QTest::addColumn<QString>("fault");
    QTest::newRow("question 8 as set") << 8 << QString() << QString();
    // As a setter binding more than the rules ask would set it: the last three words held
    // together, where the last two are enough.
    QTest::newRow("question 8, the last three words bound")
        << 8 << QStringLiteral("Сопротивлением воздуха пренебречь.")
        << QStringLiteral("which fits on it");
}

void TestPictures::earlyBreakIsFound() {
#if defined(Q_OS_WIN)
    QSKIP("the items are set on Debian, where the picture generator runs");
#endif
#ifndef PICTURE_GENERATOR
    QSKIP(kNoGenerator);
#else
    QFETCH(int, question);
    QFETCH(QString, bound);
    QFETCH(QString, fault);
    const QString missing = pictures::LoadItemFaces();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const pictures::Item& item = pictures::kItems[std::size_t(question - 1)];
    const pictures::SetItem set = pictures::Set(item);
    if (!bound.isEmpty()) {
        QTextCursor cursor = set.text->find(QString(bound).replace(QChar::Nbsp, QChar::Space));
        QVERIFY2(!cursor.isNull(), qPrintable(bound));
        cursor.insertText(QString(bound).replace(QChar::Space, QChar::Nbsp));
    }
    const QString found = EarlyBreak(set, item);
    QVERIFY2(fault.isEmpty() ? found.isEmpty() : found.endsWith(fault),
             qPrintable("found: " + found));
#endif
}

void TestPictures::badBreakIsFound_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("fault");
    // Lines of two items as they were first set, with ordinary spaces, where a reader found
    // "g =" at the end of one line and "кг/м³" at the start of the next; and options set
    // without their no-break spaces.
    QTest::newRow("question 2 as first set")
        << QStringList{QStringLiteral("расстоянии 200 м? Сопротивлением воздуха пренебречь, g ="),
                       QStringLiteral("10 м/с2.")}
        << "breaks a formula at \"=\"";
    QTest::newRow("question 10 as first set")
        << QStringList{QStringLiteral("равен объём всей льдины? Плотность воды 1000"),
                       QStringLiteral("кг/м3, плотность льда 900 кг/м3.")}
        << "begins with the unit of a number on the line before";
    QTest::newRow("an option's number alone")
        << QStringList{QStringLiteral("1) 45 м3 2) 55,6 м3 3)"), QStringLiteral("100 м3")}
        << "ends with an option's number";
    QTest::newRow("question 8 as set before")
        << QStringList{QStringLiteral(
                           "модуль изменения импульса шарика при ударе? Сопротивлением воздуха"),
                       QStringLiteral("пренебречь.")}
        << "is a word alone";
    QTest::newRow("question 9 as set before")
        << QStringList{QStringLiteral(
                           "касательной к ободу колеса, нужно тормозить колесо, чтобы вал не"),
                       QStringLiteral("вращался?")}
        << "is a word alone";
    QTest::newRow("question 3 with its unit broken")
        << QStringList{QStringLiteral("за третью секунду падения? Сопротивлением воздуха "
                                      "пренебречь, g = 10 м/"),
                       QStringLiteral("с2.")}
        << "breaks a unit at its slash";
    QTest::newRow("question 8 with its preposition at a line's end")
        << QStringList{QStringLiteral(
                           "Стальной шарик массой m падает без начальной скорости с высоты h на"),
                       QStringLiteral("горизонтальную стальную плиту и упруго отскакивает от неё.")}
        << "ends with a short word that belongs to the next line";
    QTest::newRow("bound to the word before, with a no-break space")
        << QStringList{QStringLiteral("Сопротивлением"), QStringLiteral("воздуха\u00a0пренебречь.")}
        << "";
}

void TestPictures::badBreakIsFound() {
    QFETCH(QStringList, lines);
    QFETCH(QString, fault);
    const QString found = BadBreak(lines);
    QVERIFY2(fault.isEmpty() ? found.isEmpty() : found.endsWith(fault),
             qPrintable("found: " + found));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"

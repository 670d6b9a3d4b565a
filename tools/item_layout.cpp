// SPDX-License-Identifier: GPL-3.0-or-later
#include "item_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <utility>

#include "font_config.h"
#include "units.h"

namespace pictures {
namespace {

// The largest body size, in the scan's pixels: comfortable on screen, and the size of every item
// whose text fits within the margins at it.
constexpr int kLargestPixelSize = 34;
// In ems: the space between the statement and the options, which also keeps a radical's bar clear
// of the line above it.
constexpr double kOptionsGap = 0.2;
// A subscript's baseline, in per cent of its own height: its foot well below the line's baseline.
constexpr double kSubScriptDrop = 22;
// In ems: how far a superscript's top stands above the capitals' top, and the hair of space
// between it and the letter it follows, so that "м²" reads as a unit with its power.
constexpr double kSuperScriptOverCaps = 0.07;
constexpr double kHairSpace = 0.08;
// In ems: the weight the radical sign and its bar are drawn at, a little over the 0.081 of the
// regular face's vertical stems; the space between the bar and the top of what it covers; the thin
// space between the sign and the letter before it, a sixth of an em with the sign's own inset, so
// that "m√" does not read as "mv".
constexpr double kStem = 0.085;
constexpr double kBarClearance = 0.1;
constexpr double kThinSpace = 0.12;
// In ems: how far the radical's bar runs on past the ink of what it covers, so that the eye sees
// where the radicand ends.
constexpr double kBarOverhang = 0.2;
constexpr char16_t kRadicalSign = 0x221A;
// In ems: the regular face's vertical stems, which a script's strokes are thickened to.
constexpr double kBodyStem = 0.081;

// The scans are squeezed harder across than down when shown at natural size, so everything is
// drawn wider by the difference: on screen it then keeps its proportions.
double PreStretch(const Item& item) {
    const double across = item.bitmapWidth / forms::TwipsToExactPixels(item.widthTwips);
    const double down = item.bitmapHeight / forms::TwipsToExactPixels(item.heightTwips);
    return across / down;
}

// An option's number is bound to its value by a no-break space.
QString OptionsRow(const Item& item) {
    QString row = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>";
    for (int i = 0; i < 5; ++i) {
        row += QString("<td>%1)&nbsp;%2</td>").arg(i + 1).arg(QString::fromUtf8(item.options[i]));
    }
    return row + "</tr></table>";
}

// Every stretch of text whose format passes the test, as positions in the document; a stretch
// may span several formats (2<i>gh</i>).
template <typename Test>
std::vector<std::pair<int, int>> Runs(const QTextDocument& document, Test test) {
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !test(fragment.charFormat())) {
                continue;
            }
            const int from = fragment.position();
            const int to = from + fragment.length();
            if (!runs.empty() && runs.back().second == from) {
                runs.back().second = to;
            } else {
                runs.emplace_back(from, to);
            }
        }
    }
    return runs;
}

// Spacing added after the character at `at`.
void SpaceAfter(QTextDocument& document, int at, double pixels) {
    QTextCursor cursor(&document);
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    QTextCharFormat spaced;
    spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    spaced.setFontLetterSpacing(pixels);
    cursor.mergeCharFormat(spaced);
}

// A superscript's baseline, in per cent of its own height, that puts the top of its ink just above
// the capitals of the body.
double SuperScriptRaise(const QFont& body, const QFont& script, const QString& text) {
    const QFontMetricsF bodyMetrics(body);
    const QFontMetricsF scriptMetrics(script);
    const double raise = bodyMetrics.capHeight() + kSuperScriptOverCaps * body.pixelSize() +
                         scriptMetrics.tightBoundingRect(text).top();
    return 100 * raise / scriptMetrics.height();
}

QString TextOf(const QTextDocument& document, int from, int to) {
    QString text;
    for (int at = from; at < to; ++at) {
        text += document.characterAt(at);
    }
    return text;
}

// The toolkit sets scripts at two thirds of the body and barely off its baseline. Here a
// superscript is set as print sets a power: smaller, its top at the capitals' height, a hair of
// space after its letter; a subscript dropped further. Both are drawn with an outline that brings
// their strokes to the body's weight, so that the reduction to screen size leaves them as dark as
// the body's digits.
void SetScripts(QTextDocument& document, int pixelSize) {
    QFont body("Liberation Serif");
    body.setPixelSize(pixelSize);
    for (const auto valign : {QTextCharFormat::AlignSuperScript, QTextCharFormat::AlignSubScript}) {
        const bool super = valign == QTextCharFormat::AlignSuperScript;
        const auto runs = Runs(document, [valign](const QTextCharFormat& format) {
            return format.verticalAlignment() == valign;
        });
        for (const auto& [from, to] : runs) {
            QTextCursor cursor(&document);
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setVerticalAlignment(QTextCharFormat::AlignNormal);
            QFont font("Liberation Serif");
            font.setPixelSize(qRound(pixelSize * (super ? kSuperScriptScale : kSubScriptScale)));
            format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            format.setBaselineOffset(
                super ? SuperScriptRaise(body, font, TextOf(document, from, to)) : -kSubScriptDrop);
            const double scale = super ? kSuperScriptScale : kSubScriptScale;
            format.setTextOutline(QPen(Qt::black, kBodyStem * pixelSize * (1 - scale),
                                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            cursor.mergeCharFormat(format);
            if (super && from >= 1 && document.characterAt(from - 1).isLetter()) {
                SpaceAfter(document, from - 1, kHairSpace * pixelSize);
            }
        }
    }
}

// Whether the word is a one- or two-letter preposition or conjunction, which Russian typesetting
// keeps on the line of the word after it.
bool BindsToTheNextWord(const QString& word) {
    static const QStringList kShortWords = {u"а"_qs,  u"в"_qs,  u"и"_qs,  u"к"_qs,  u"о"_qs,
                                            u"с"_qs,  u"у"_qs,  u"во"_qs, u"да"_qs, u"до"_qs,
                                            u"за"_qs, u"из"_qs, u"ко"_qs, u"на"_qs, u"но"_qs,
                                            u"об"_qs, u"от"_qs, u"по"_qs, u"со"_qs};
    return kShortWords.contains(word.toLower());
}

// A typesetter's rule: a one- or two-letter preposition or conjunction stays with the word after
// it. The space after each in the statement is made a no-break one.
void BindShortWords(QTextDocument& document) {
    static const QRegularExpression word(R"((?<![\p{L}\d])\p{L}{1,2}(?= ))");
    const QTextBlock statement = document.begin();
    const QString text = statement.text();
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!BindsToTheNextWord(match.captured())) {
            continue;
        }
        QTextCursor cursor(&document);
        cursor.setPosition(statement.position() + int(match.capturedEnd()));
        cursor.setPosition(statement.position() + int(match.capturedEnd()) + 1,
                           QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::Nbsp));
    }
}

// The statement's last space made a no-break one: the word before the last goes down with it.
void BindLastWord(QTextDocument& document) {
    const QTextBlock statement = document.begin();
    const int last = int(statement.text().lastIndexOf(QChar::Space));
    if (last < 0) {
        return;
    }
    QTextCursor cursor(&document);
    cursor.setPosition(statement.position() + last);
    cursor.setPosition(statement.position() + last + 1, QTextCursor::KeepAnchor);
    cursor.insertText(QString(QChar::Nbsp));
}

// Whether the statement's last line, as laid out, holds one word: words bound by a no-break space
// are two.
bool LastLineIsOneWord(const QTextDocument& document) {
    document.size();  // laid out
    const QTextBlock statement = document.begin();
    const QTextLayout* layout = statement.layout();
    if (layout->lineCount() < 2) {
        return false;
    }
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const QString text = statement.text().mid(last.textStart(), last.textLength()).trimmed();
    return !text.contains(QChar::Space) && !text.contains(QChar::Nbsp);
}

// A typesetter's rule: the last line of a paragraph holds more than one word. Where the layout
// leaves a word alone there, the word before it goes down with it, and no line is broken earlier.
void KeepLastLineFull(QTextDocument& document) {
    if (LastLineIsOneWord(document)) {
        BindLastWord(document);
    }
}

// A unit is never broken at its slash (м/с, кг/м³): a word joiner follows each slash that stands
// between letters.
void JoinUnits(QTextDocument& document) {
    for (QTextCursor slash = document.find("/"); !slash.isNull();
         slash = document.find("/", slash)) {
        if (document.characterAt(slash.position()).isLetter() &&
            document.characterAt(slash.position() - 2).isLetter()) {
            slash.clearSelection();
            slash.insertText(QString(kWordJoiner));
        }
    }
}

// A radicand is marked in the item by an overline right after a radical sign. The overline is
// taken off and the sign's glyph made invisible, keeping its room: DrawText draws the sign and
// its bar. A thin space is set between the sign and the character before it.
std::vector<std::pair<int, int>> TakeRadicands(QTextDocument& document, int pixelSize) {
    const auto runs =
        Runs(document, [](const QTextCharFormat& format) { return format.fontOverline(); });
    for (const auto& [from, to] : runs) {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        QTextCharFormat plain;
        plain.setFontOverline(false);
        cursor.mergeCharFormat(plain);
        if (document.characterAt(from - 1) != QChar(kRadicalSign)) {
            continue;
        }
        cursor.setPosition(from - 1);
        cursor.setPosition(from, QTextCursor::KeepAnchor);
        QTextCharFormat hidden;
        hidden.setForeground(Qt::transparent);
        cursor.mergeCharFormat(hidden);
        if (from >= 2 && !document.characterAt(from - 2).isSpace()) {
            SpaceAfter(document, from - 2, kThinSpace * pixelSize);
        }
    }
    return runs;
}

std::unique_ptr<QTextDocument> Layout(const Item& item, double width, int pixelSize,
                                      std::vector<std::pair<int, int>>& radicands) {
    auto document = std::make_unique<QTextDocument>();
    QFont font("Liberation Serif");
    font.setPixelSize(pixelSize);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setTextWidth(width);
    document->setHtml(
        QString("<p>%1</p>%2").arg(QString::fromUtf8(item.statement), OptionsRow(item)));
    // The toolkit does not keep a paragraph's bottom margin before a table: the gap is the table's.
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        QTextFrameFormat format = frame->frameFormat();
        format.setTopMargin(kOptionsGap * pixelSize);
        frame->setFrameFormat(format);
    }
    JoinUnits(*document);
    BindShortWords(*document);
    SetScripts(*document, pixelSize);
    radicands = TakeRadicands(*document, pixelSize);
    KeepLastLineFull(*document);
    return document;
}

// Where the text position lies: the left end of its glyph, or the end of the text before it, on
// the baseline of its line.
QPointF BaselinePoint(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const QTextLayout* layout = block.layout();
    const int at = position - block.position();
    // The end of a block belongs to its last line.
    const QTextLine line = layout->lineForTextPosition(at < block.length() - 1 ? at : at - 1);
    const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
    return origin + QPointF(line.cursorToX(at), line.y() + line.ascent());
}

// The ink of the characters from `from` to `to`, on their lines.
QRectF InkOf(QTextDocument& document, int from, int to) {
    QRectF ink;
    for (int at = from; at < to; ++at) {
        QTextCursor cursor(&document);
        cursor.setPosition(at + 1);  // the format of the character before
        const QFontMetricsF metrics(cursor.charFormat().font());
        const QRectF glyph = metrics.tightBoundingRect(QString(document.characterAt(at)));
        ink |= glyph.translated(
            BaselinePoint(document, at) +
            QPointF(0, -cursor.charFormat().baselineOffset() / 100 * metrics.height()));
    }
    return ink;
}

// Each sign spans its radicand: its foot at the radicand's lowest point, its bar clear above the
// highest, and it stands in the room its glyph leaves.
std::vector<Radical> Radicals(QTextDocument& document,
                              const std::vector<std::pair<int, int>>& radicands) {
    std::vector<Radical> radicals;
    for (const auto& [from, to] : radicands) {
        if (document.characterAt(from - 1) != QChar(kRadicalSign)) {
            continue;
        }
        QTextCursor cursor(&document);
        cursor.setPosition(from);  // the format of the character before: the sign's
        const double em = cursor.charFormat().font().pixelSize();
        Radical radical;
        radical.weight = kStem * em;
        radical.radicand = InkOf(document, from, to);
        const double left = BaselinePoint(document, from - 1).x() + 0.04 * em;
        const double barStart = BaselinePoint(document, from).x() - radical.weight / 2;
        const double barY = radical.radicand.top() - kBarClearance * em - radical.weight / 2;
        const double footY = radical.radicand.bottom();
        const double height = footY - barY;
        const double barEnd =
            std::max(BaselinePoint(document, to).x(), radical.radicand.right()) + kBarOverhang * em;
        // The tick, the thick stroke down to the foot, the long one up to the bar, and the bar
        // on past the radicand's last letter.
        radical.stroke = QPolygonF{
            QPointF(left, barY + 0.62 * height),
            QPointF(left + 0.1 * em, barY + 0.55 * height),
            QPointF(left + 0.26 * em, footY),
            QPointF(barStart, barY),
            QPointF(barEnd, barY),
        };
        radicals.push_back(radical);
    }
    return radicals;
}

}  // namespace

QString LoadItemFaces() {
    // Once: a face added again is a second font of the same name, and text set after that is
    // drawn a little differently.
    static const QString missing = [] {
        // Set from these faces alone, on any machine: no other font of the same name stands in.
        forms::KnowOnlyAddedFonts();
        for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
            const QString file = QString(LIBERATION_SERIF_DIR "/LiberationSerif-%1.ttf").arg(style);
            if (QFontDatabase::addApplicationFont(file) < 0) {
                return file;
            }
        }
        return QString();
    }();
    return missing;
}

SetItem Set(const Item& item) {
    SetItem set;
    set.stretch = PreStretch(item);
    set.width = item.bitmapWidth / set.stretch;
    set.marginX = kMarginPixels * set.width / forms::TwipsToExactPixels(item.widthTwips);
    set.marginY = kMarginPixels * item.bitmapHeight / forms::TwipsToExactPixels(item.heightTwips);
    // Question 7's picture is wider than its window, which cuts off a strip at the right.
    const double hidden = item.hiddenRightTwips / double(item.widthTwips) * set.width;
    const double textWidth =
        (item.speedGraph ? set.width * kTextBesideGraph : set.width - hidden) - 2 * set.marginX;

    // The largest type, up to the common size, whose text fits between the margins.
    std::vector<std::pair<int, int>> radicands;
    for (set.pixelSize = kLargestPixelSize;; --set.pixelSize) {
        set.text = Layout(item, textWidth, set.pixelSize, radicands);
        if (set.text->size().height() <= item.bitmapHeight - 2 * set.marginY ||
            set.pixelSize <= 16) {
            break;
        }
    }
    set.origin = QPointF(set.marginX, (item.bitmapHeight - set.text->size().height()) / 2);
    set.radicals = Radicals(*set.text, radicands);
    return set;
}

void DrawText(QPainter& painter, const SetItem& set) {
    set.text->drawContents(&painter);
    painter.save();
    for (const Radical& radical : set.radicals) {
        painter.setPen(QPen(Qt::black, radical.weight, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPolyline(radical.stroke);
    }
    painter.restore();
}

std::vector<QStringList> LinesOf(const SetItem& set) {
    std::vector<QStringList> paragraphs;
    for (QTextBlock block = set.text->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty()) {
            continue;  // the empty paragraph that follows a table
        }
        const QTextLayout* layout = block.layout();
        QStringList lines;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
        paragraphs.push_back(lines);
    }
    return paragraphs;
}

}  // namespace pictures

// SPDX-License-Identifier: GPL-3.0-or-later
#include "item_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <utility>

#include "units.h"

namespace pictures {
namespace {

constexpr double kMargin = 16;  // in the scan's pixels
// Baselines of the scripts, in per cent of the script's own height: a superscript sits well
// above the digits' tops, a subscript's foot well below the line's baseline.
constexpr double kSuperScriptRaise = 40;
constexpr double kSubScriptDrop = 22;
// In ems: the weight the radical sign and its bar are drawn at, a little over the 0.081 of the
// regular face's vertical stems, and the 0.044 of the sign's own stroke.
constexpr double kStem = 0.085;
constexpr double kRadicalStroke = 0.044;
constexpr char16_t kRadicalSign = 0x221A;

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

// The toolkit sets scripts at two thirds of the body and barely off its baseline; here they are
// set larger and further off it.
void SetScripts(QTextDocument& document, int pixelSize) {
    for (const auto valign : {QTextCharFormat::AlignSuperScript, QTextCharFormat::AlignSubScript}) {
        const auto runs = Runs(document, [valign](const QTextCharFormat& format) {
            return format.verticalAlignment() == valign;
        });
        for (const auto& [from, to] : runs) {
            QTextCursor cursor(&document);
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setVerticalAlignment(QTextCharFormat::AlignNormal);
            QFont font;
            font.setPixelSize(qRound(pixelSize * kScriptScale));
            format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            format.setBaselineOffset(valign == QTextCharFormat::AlignSuperScript ? kSuperScriptRaise
                                                                                 : -kSubScriptDrop);
            cursor.mergeCharFormat(format);
        }
    }
}

// A radicand is marked in the item by an overline right after a radical sign. The overline is
// taken off and the sign made invisible: both are drawn by DrawText, heavier.
std::vector<std::pair<int, int>> TakeRadicands(QTextDocument& document) {
    const auto runs =
        Runs(document, [](const QTextCharFormat& format) { return format.fontOverline(); });
    for (const auto& [from, to] : runs) {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        QTextCharFormat plain;
        plain.setFontOverline(false);
        cursor.mergeCharFormat(plain);
        if (document.characterAt(from - 1) == QChar(kRadicalSign)) {
            cursor.setPosition(from - 1);
            cursor.setPosition(from, QTextCursor::KeepAnchor);
            QTextCharFormat hidden;
            hidden.setForeground(Qt::transparent);
            cursor.mergeCharFormat(hidden);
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
    const QString spacing = QString("margin-bottom: %1px").arg(pixelSize / 2);
    document->setHtml(QString("<p style=\"%1\">%2</p>%3")
                          .arg(spacing, QString::fromUtf8(item.statement), OptionsRow(item)));
    SetScripts(*document, pixelSize);
    radicands = TakeRadicands(*document);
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

std::vector<Radical> Radicals(QTextDocument& document,
                              const std::vector<std::pair<int, int>>& radicands) {
    std::vector<Radical> radicals;
    for (const auto& [from, to] : radicands) {
        if (document.characterAt(from - 1) != QChar(kRadicalSign)) {
            continue;
        }
        QTextCursor cursor(&document);
        cursor.setPosition(from);  // the format of the character before: the sign's
        Radical radical;
        radical.font = cursor.charFormat().font();
        radical.sign = BaselinePoint(document, from - 1);
        const double em = radical.font.pixelSize();
        const QRectF glyph = QFontMetricsF(radical.font).tightBoundingRect(QString(kRadicalSign));
        // The sign's stroke is thickened by half the difference on either side, so its top
        // rises by that much; the bar starts over the stroke's top and ends past the italic
        // overhang of the radicand's last letter.
        const double top = radical.sign.y() + glyph.top() - (kStem - kRadicalStroke) * em / 2;
        const double left = radical.sign.x() + glyph.right() - kStem * em;
        const double right = BaselinePoint(document, to).x() + 0.06 * em;
        radical.bar = QRectF(left, top, right - left, kStem * em);
        radicals.push_back(radical);
    }
    return radicals;
}

}  // namespace

QString LoadItemFaces() {
    // Once: a face added again is a second font of the same name, and text set after that is
    // drawn a little differently.
    static const QString missing = [] {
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
    // Question 7's picture is wider than its window, which cuts off a strip at the right.
    const double hidden = item.hiddenRightTwips / double(item.widthTwips) * set.width;
    const double textWidth = (item.speedGraph ? set.width * 0.6 : set.width - hidden) - 2 * kMargin;

    // The largest type, up to a comfortable size on screen, that fits the scan's height.
    std::vector<std::pair<int, int>> radicands;
    for (set.pixelSize = 34;; --set.pixelSize) {
        set.text = Layout(item, textWidth, set.pixelSize, radicands);
        if (set.text->size().height() <= item.bitmapHeight - 2 * 6 || set.pixelSize <= 16) {
            break;
        }
    }
    set.origin = QPointF(kMargin, (item.bitmapHeight - set.text->size().height()) / 2);
    set.radicals = Radicals(*set.text, radicands);
    return set;
}

void DrawText(QPainter& painter, const SetItem& set) {
    set.text->drawContents(&painter);
    painter.save();
    for (const Radical& radical : set.radicals) {
        const double em = radical.font.pixelSize();
        QPainterPath sign;
        sign.addText(radical.sign, radical.font, QString(kRadicalSign));
        painter.fillPath(sign, Qt::black);
        painter.strokePath(sign, QPen(Qt::black, (kStem - kRadicalStroke) * em, Qt::SolidLine,
                                      Qt::SquareCap, Qt::RoundJoin));
        painter.fillRect(radical.bar, Qt::black);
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

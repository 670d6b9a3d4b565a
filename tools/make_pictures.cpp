// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the ten question pictures: each printed item is set in a serif face at 300 dots per
// inch into a bitmap of the scan's exact size, reduced to black and white, and written as a
// placeable metafile, question1.wmf … question10.wmf, into the folder given.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <cstdio>

#include "metafile_writer.h"
#include "question_items.h"
#include "units.h"

namespace {

using pictures::Item;

constexpr int kPixelsPerMetre = 11811;  // 300 dots per inch
constexpr double kMargin = 16;          // in the scan's pixels

// The scans are squeezed harder across than down when shown at natural size, so everything is
// drawn wider by the difference: on screen it then keeps its proportions.
double PreStretch(const Item& item) {
    const double across = item.bitmapWidth / forms::TwipsToExactPixels(item.widthTwips);
    const double down = item.bitmapHeight / forms::TwipsToExactPixels(item.heightTwips);
    return across / down;
}

QString OptionsRow(const Item& item) {
    QString row = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>";
    for (int i = 0; i < 5; ++i) {
        row += QString("<td>%1) %2</td>").arg(i + 1).arg(QString::fromUtf8(item.options[i]));
    }
    return row + "</tr></table>";
}

std::unique_ptr<QTextDocument> Layout(const Item& item, double width, int pixelSize) {
    auto document = std::make_unique<QTextDocument>();
    QFont font("Liberation Serif");
    font.setPixelSize(pixelSize);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setTextWidth(width);
    const QString spacing = QString("margin-bottom: %1px").arg(pixelSize / 2);
    document->setHtml(QString("<p style=\"%1\">%2</p>%3")
                          .arg(spacing, QString::fromUtf8(item.statement), OptionsRow(item)));
    return document;
}

// The speed-time graph of item 4: up from rest to 4 m/s in 2 s, then down to rest at 4 s.
void DrawSpeedGraph(QPainter& painter, const QRectF& area, int pixelSize) {
    QFont font("Liberation Serif");
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double left = area.left() + metrics.horizontalAdvance("4") + 14;
    const double bottom = area.bottom() - metrics.height() - 4;
    const double top = area.top() + metrics.height() + 4;
    const double right = area.right() - metrics.horizontalAdvance("t, с") - 8;
    const double perSecond = (right - left - 20) / 4.5;
    const double perMetrePerSecond = (bottom - top - 10) / 4.5;
    const auto at = [&](double t, double v) {
        return QPointF(left + t * perSecond, bottom - v * perMetrePerSecond);
    };

    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(left, top));
    QPainterPath arrows;
    arrows.moveTo(right, bottom);
    arrows.lineTo(right - 16, bottom - 6);
    arrows.lineTo(right - 16, bottom + 6);
    arrows.closeSubpath();
    arrows.moveTo(left, top);
    arrows.lineTo(left - 6, top + 16);
    arrows.lineTo(left + 6, top + 16);
    arrows.closeSubpath();
    painter.fillPath(arrows, Qt::black);

    painter.drawText(QPointF(left + 10, top - 4), "v, м/с");
    painter.drawText(QPointF(right + 6, bottom + metrics.ascent() / 2), "t, с");
    for (int t = 1; t <= 4; ++t) {
        const QPointF tick = at(t, 0);
        painter.drawLine(tick, tick + QPointF(0, -8));
        const QString label = QString::number(t);
        painter.drawText(
            tick + QPointF(-metrics.horizontalAdvance(label) / 2, metrics.ascent() + 4), label);
    }
    for (int v : {2, 4}) {
        const QPointF tick = at(0, v);
        painter.drawLine(tick, tick + QPointF(8, 0));
        const QString label = QString::number(v);
        painter.drawText(
            tick + QPointF(-metrics.horizontalAdvance(label) - 8, metrics.ascent() / 2 - 2), label);
    }
    painter.drawText(at(0, 0) + QPointF(-metrics.horizontalAdvance("0") - 8, metrics.ascent() + 2),
                     "0");

    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawLine(at(0, 4), at(2, 4));
    painter.drawLine(at(2, 0), at(2, 4));
    painter.setPen(QPen(Qt::black, 4));
    painter.drawPolyline(QPolygonF{at(0, 0), at(2, 4), at(4, 0)});
}

QImage Render(const Item& item) {
    QImage page(item.bitmapWidth, item.bitmapHeight, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double stretch = PreStretch(item);
    painter.scale(stretch, 1);
    const double width = item.bitmapWidth / stretch;
    // Question 7's picture is wider than its window, which cuts off a strip at the right.
    const double hidden = item.hiddenRightTwips / double(item.widthTwips) * width;
    const double textWidth = (item.speedGraph ? width * 0.6 : width - hidden) - 2 * kMargin;

    // The largest type, up to a comfortable size on screen, that fits the scan's height.
    int pixelSize = 34;
    std::unique_ptr<QTextDocument> document;
    for (;; --pixelSize) {
        document = Layout(item, textWidth, pixelSize);
        if (document->size().height() <= item.bitmapHeight - 2 * 6 || pixelSize <= 16) {
            break;
        }
    }
    painter.translate(kMargin, (item.bitmapHeight - document->size().height()) / 2);
    document->drawContents(&painter);
    painter.resetTransform();
    if (item.speedGraph) {
        painter.scale(stretch, 1);
        DrawSpeedGraph(painter, QRectF(width * 0.62, 8, width * 0.36, item.bitmapHeight - 16),
                       pixelSize);
    }
    painter.end();
    return page;
}

forms::MonoBitmap Threshold(const QImage& page) {
    forms::MonoBitmap bitmap = forms::MonoBitmap::OfSize(page.width(), page.height());
    bitmap.grey = {0, 255};  // value 0 black, 1 white
    bitmap.xPixelsPerMetre = bitmap.yPixelsPerMetre = kPixelsPerMetre;
    for (int y = 0; y < bitmap.height; ++y) {
        const uchar* line = page.constScanLine(y);
        for (int x = 0; x < bitmap.width; ++x) {
            bitmap.Set(x, y, line[x] >= 128);
        }
    }
    return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
        const QString file = QString(LIBERATION_SERIF_DIR "/LiberationSerif-%1.ttf").arg(style);
        if (QFontDatabase::addApplicationFont(file) < 0) {
            std::fprintf(stderr, "make_pictures: cannot load %s\n", qPrintable(file));
            return 1;
        }
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (std::size_t i = 0; i < pictures::kItems.size(); ++i) {
        const Item& item = pictures::kItems[i];
        pictures::PictureSpec picture;
        picture.widthTwips = item.widthTwips;
        picture.heightTwips = item.heightTwips;
        picture.bitmap = Threshold(Render(item));
        picture.blankText = item.blankText;
        picture.comment = "Mechanics test, question " + std::to_string(i + 1);
        const std::vector<std::uint8_t> bytes = pictures::WriteMetafile(picture);
        const QString name = folder.filePath(QString("question%1.wmf").arg(i + 1));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
                qint64(bytes.size())) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(name));
            return 1;
        }
        std::printf("%s\n", qPrintable(name));
    }
    return 0;
}

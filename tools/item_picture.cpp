// SPDX-License-Identifier: GPL-3.0-or-later
#include "item_picture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <string>

#include "item_layout.h"
#include "metafile_writer.h"

namespace pictures {
namespace {

// An axis's label: the letter of its quantity in italic, as the statement sets the letter, then
// its unit upright.
void DrawAxisLabel(QPainter& painter, QPointF at, const QString& letter, const QString& unit) {
    const QFont upright = painter.font();
    QFont italic = upright;
    italic.setItalic(true);
    painter.setFont(italic);
    painter.drawText(at, letter);
    at.rx() += QFontMetricsF(italic).horizontalAdvance(letter);
    painter.setFont(upright);
    painter.drawText(at, unit);
}

// The speed-time graph of item 4, through the points of kSpeedGraph.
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

    DrawAxisLabel(painter, QPointF(left + 10, top - 4), "v", ", м/с");
    DrawAxisLabel(painter, QPointF(right + 6, bottom + metrics.ascent() / 2), "t", ", с");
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

    // The peak's coordinates read off the axes along dashed lines.
    const GraphPoint& peak = kSpeedGraph[1];
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawLine(at(0, peak.metresPerSecond), at(peak.seconds, peak.metresPerSecond));
    painter.drawLine(at(peak.seconds, 0), at(peak.seconds, peak.metresPerSecond));
    painter.setPen(QPen(Qt::black, 4));
    QPolygonF line;
    for (const GraphPoint& point : kSpeedGraph) {
        line << at(point.seconds, point.metresPerSecond);
    }
    painter.drawPolyline(line);
}

QImage Render(const Item& item) {
    QImage page(item.bitmapWidth, item.bitmapHeight, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const SetItem set = Set(item);
    painter.scale(set.stretch, 1);
    painter.translate(set.origin);
    DrawText(painter, set);
    painter.resetTransform();
    if (item.speedGraph) {
        painter.scale(set.stretch, 1);
        // Beside the text, within the same margins.
        const QPointF topLeft(set.width * kGraphFrom, set.marginY);
        const QPointF bottomRight(set.width - set.marginX, item.bitmapHeight - set.marginY);
        DrawSpeedGraph(painter, QRectF(topLeft, bottomRight), set.pixelSize);
    }
    painter.end();
    return page;
}

forms::MonoBitmap Threshold(const QImage& page) {
    forms::MonoBitmap bitmap = forms::MonoBitmap::OfSize(page.width(), page.height());
    bitmap.grey = {0, 255};  // value 0 black, 1 white
    for (int y = 0; y < bitmap.height; ++y) {
        const uchar* line = page.constScanLine(y);
        for (int x = 0; x < bitmap.width; ++x) {
            bitmap.Set(x, y, line[x] >= 128);
        }
    }
    return bitmap;
}

}  // namespace

std::vector<std::uint8_t> ItemPicture(const Item& item, int question) {
    PictureSpec picture;
    picture.widthTwips = item.widthTwips;
    picture.heightTwips = item.heightTwips;
    picture.bitmap = Threshold(Render(item));
    picture.blankText = item.blankText;
    picture.comment = "Mechanics test, question " + std::to_string(question);
    picture.description = item.speech;
    return WriteMetafile(picture);
}

}  // namespace pictures

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a printed item is set on its scan: the text laid out in Liberation Serif at 300 dots per
// inch within the same margins on every item, in the largest type up to a common size that fits
// them, with its subscripts and radical signs drawn large enough to survive the reduction to
// screen size, its powers set as print sets them, its short prepositions and conjunctions kept
// with the word after them, and no word alone on a last line. The picture generator draws what
// this sets; the tests read its lines.

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <memory>
#include <vector>

#include "question_items.h"

class QPainter;

namespace pictures {

// Superscripts and subscripts are set at these shares of the body size, their strokes thickened
// to the body's weight: reduced to screen size they stay as dark as the body's digits.
constexpr double kSuperScriptScale = 0.7;
constexpr double kSubScriptScale = 0.75;
// Follows each slash of a unit, which the toolkit would otherwise break the line after.
constexpr char16_t kWordJoiner = 0x2060;
// The share of the width that the text of an item with a graph takes, and where the graph begins.
constexpr double kTextBesideGraph = 0.72;
constexpr double kGraphFrom = 0.74;
// The least space between the text (or the graph) and each edge of what its window shows of the
// picture, in pixels at the picture's natural size.
constexpr double kMarginPixels = 10;

// Adds the four styles of Liberation Serif to the application's fonts, once. On failure returns
// the file that could not be loaded, otherwise an empty string.
QString LoadItemFaces();

// A radical sign drawn as a stroke: from a short tick at its left down to the foot of what it
// covers, up to a bar clear above the top of it, and along the bar to the radicand's end.
struct Radical {
    QPolygonF stroke;  // in the text's coordinates
    double weight = 0;
    QRectF radicand;  // the ink of what the sign covers, in the text's coordinates
};

struct SetItem {
    double stretch = 1;  // everything is drawn this much wider across
    double width = 0;    // the scan's width before the stretch
    int pixelSize = 0;   // of the body text
    QPointF origin;      // where the text starts on the scan, before the stretch
    double marginX = 0;  // kMarginPixels on the scan, across before the stretch and down
    double marginY = 0;
    std::unique_ptr<QTextDocument> text;
    std::vector<Radical> radicals;
};

// Lays out the item's statement and options as its picture shows them.
SetItem Set(const Item& item);

// Draws the text and its radical signs with the painter's origin at the text's top left.
void DrawText(QPainter& painter, const SetItem& set);

// The text of every laid-out line, paragraph by paragraph (each option is a paragraph of its
// own), as the layout broke it.
std::vector<QStringList> LinesOf(const SetItem& set);

}  // namespace pictures

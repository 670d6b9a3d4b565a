// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QValidator>

#include "failures.h"
#include "forms.h"
#include "look.h"
#include "toolkit_translation.h"

namespace forms {
namespace {

bool DrawnAsBlank(char32_t c) {
    return c == '\t' || c == '\r' || c == '\n';
}

bool NotDrawn(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Changes the text as it comes in, before the box takes it: it never refuses a text.
class WhatIsDrawn : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& cursor) const override {
        QString drawn;
        drawn.reserve(text.size());
        int drawnCursor = cursor;
        // Positions are ints, as the box's own are, on Qt 5 as on Qt 6.
        for (int at = 0; at < text.size();) {
            const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                              text.at(at + 1).isLowSurrogate();
            const int length = pair ? 2 : 1;
            const char32_t c =
                pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
            if (DrawnAsBlank(c)) {
                drawn += ' ';
            } else if (!NotDrawn(c)) {
                drawn += text.mid(at, length);
            } else if (at < cursor) {
                drawnCursor -= length;
            }
            at += length;
        }
        text = drawn;
        cursor = drawnCursor;
        return Acceptable;
    }
};

}  // namespace

TextBoxWidget::TextBoxWidget(QWidget* parent) : QLineEdit(parent) {
    setValidator(new WhatIsDrawn(this));
}

void TextBoxWidget::contextMenuEvent(QContextMenuEvent* event) {
    ReportingFailures(UseToolkitTranslation);
    QMenu* menu = createStandardContextMenu();
    menu->setFont(font());
    menu->setPalette(LightPalette());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PushButtonWidget::CarryAnnouncement(const QString& announcement) {
    spokenValue_ = announcement;
    QAccessibleValueChangeEvent changed(this, announcement);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace forms

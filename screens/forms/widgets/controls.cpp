// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "forms.h"
#include "look.h"
#include "toolkit_translation.h"

namespace forms {

void TextBoxWidget::contextMenuEvent(QContextMenuEvent* event) {
    try {
        UseToolkitTranslation();
    } catch (const std::exception& failure) {
        ReportError(failure);
    }
    QMenu* menu = createStandardContextMenu();
    menu->setFont(font());
    menu->setPalette(LightPalette());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "look.h"

namespace forms {

void TextBoxWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setFont(font());
    menu->setPalette(LightPalette());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#include "look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <string>

#include "forms.h"

namespace forms {
namespace {

// The screens' colours were chosen for a light grey window, and their boxes and buttons are
// sized for one look; a desktop's dark scheme or its own style would hide the maroon headers or
// clip "Дальше". So the runtime draws with Qt's Fusion style, in the light colours of its
// classic look, on every desktop.
constexpr char kStyle[] = "Fusion";

// Written out here: a style's standard palette is whatever the desktop's theme hands over.
QPalette MakeLightPalette() {
    const QColor ground(239, 239, 239);
    const QColor dark = ground.darker(150);
    QPalette palette(Qt::black, ground, ground.lighter(150), dark, ground.darker(130), Qt::black,
                     Qt::white);
    palette.setColor(QPalette::Midlight, ground.darker(130).lighter(110));
    palette.setColor(QPalette::Button, ground);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Shadow, dark.darker(135));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QColor placeholder(Qt::black);
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    // Greys what the box's own menu cannot do yet (undo, with nothing to undo).
    const QColor disabledText(190, 190, 190);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, ground);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return palette;
}

}  // namespace

void ScaleToDisplays() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
}

void UseRuntimeStyle() {
    QStyle* style = QStyleFactory::create(QString::fromLatin1(kStyle));
    if (style == nullptr) {
        throw RuntimeError({.english = std::string("the toolkit has no ") + kStyle + " style",
                            .russian = std::string("в Qt нет стиля ") + kStyle});
    }
    QApplication::setStyle(style);
}

QPalette LightPalette() {
    static const QPalette palette = MakeLightPalette();
    return palette;
}

}  // namespace forms

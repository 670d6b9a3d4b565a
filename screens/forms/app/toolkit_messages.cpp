// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "language.h"
#include "runtime.h"

namespace forms {
namespace {

// What the toolkit will take its display from, as "DISPLAY=:0"; "none".
std::string DisplaySetting() {
    const std::optional<Setting> display =
        FirstSetting({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    return display ? std::string(display->name) + "=" + std::string(display->value) : "none";
}

// The toolkit's message handler is a plain function: it hands each message to the runtime's.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Runtime::Instance().Messages().Take(type, context, message);
}

}  // namespace

void ToolkitMessages::Take(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg) {
        if (holding_) {
            const std::string display = DisplaySetting();
            const Message cannotOpen{.english = "cannot open the display (" + display +
                                                "); it needs a graphical desktop.",
                                     .russian = "не удаётся подключиться к экрану (" + display +
                                                "); программе нужен графический сеанс."};
            WriteErrorLine(InMessageLanguage(cannotOpen));
        } else {
            // The toolkit's own words.
            WriteErrorLine(message.toStdString());
        }
        std::_Exit(1);
    }
    if (holding_) {
        held_.push_back(qFormatLogMessage(type, context, message));
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

void RefuseToStartWithoutDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (DisplaySetting() == "none") {
        const Message noDisplay{
            .english =
                "no display to show its windows on (neither DISPLAY nor WAYLAND_DISPLAY "
                "is set); start it from a graphical desktop.",
            .russian =
                "негде показать окна (не задана ни переменная DISPLAY, ни WAYLAND_DISPLAY); "
                "запустите программу в графическом сеансе."};
        WriteErrorLine(InMessageLanguage(noDisplay));
        std::exit(1);
    }
#endif
}

void ToolkitMessages::Hold() {
    holding_ = true;
    qInstallMessageHandler(OnToolkitMessage);
}

void ToolkitMessages::Release() {
    holding_ = false;
    for (const QString& message : held_) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    }
    held_.clear();
}

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace forms {

// Where the window system can be missing altogether (a Unix console, an ssh session), ends the
// program with one sentence instead of the toolkit's abort. The messages name the program by
// the name it was started with.
void RefuseToStartWithoutDisplay();

// What the toolkit says, as the runtime passes it on.
class ToolkitMessages {
public:
    // Holds back what the toolkit says while it connects to the display. If it gives up (it
    // cannot open the display, or no platform plugin loads), the program ends with one clear
    // sentence and exit status 1 instead of an abort and a core dump. Later fatal toolkit errors
    // end the same way.
    void Hold();
    // The display is open: what was held back is printed, and later messages go straight through.
    void Release();

    // One message of the toolkit's.
    void Take(QtMsgType type, const QMessageLogContext& context, const QString& message);

private:
    bool holding_ = false;
    std::vector<QString> held_;
};

}  // namespace forms

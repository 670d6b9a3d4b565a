// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a picture of each of the program's eleven windows, as a student meets them on a
// 96 dpi screen, into the folder given: form1.png … form11.png. The walk answers every question
// right, so the last picture shows a full score.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include "answer_key.h"
#include "program.h"
#include "runtime.h"
#include "screen_references.h"
#include "window.h"

namespace {

bool Save(int screen, const QDir& folder) {
    forms::Window& window = Form(screen).TheWindow();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "screenshots: Form%d was never shown\n", screen);
        return false;
    }
    const QString file = folder.filePath(QString("form%1.png").arg(screen));
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

template <typename Widget>
Widget& Control(int screen, const char* name) {
    return *qobject_cast<Widget*>(&Form(screen).TheWindow().Control(name));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The text cursor drawn steadily, not as the blink finds it when the window is grabbed.
    QApplication::setCursorFlashTime(0);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    try {
        forms::Prepare(MechanicsTest());
        Form(1).Show();
        for (int screen = 1; screen <= 10; ++screen) {
            if (!Save(screen, folder)) {
                return 1;
            }
            Control<QLineEdit>(screen, "Text1").setText(QString::number(AnswerKey[screen - 1]));
            Control<QPushButton>(screen, "Command1").click();
        }
        Control<QPushButton>(11, "Command1").click();
        if (!Save(11, folder)) {
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screenshots: %s\n", failure.what());
        return 1;
    }
    forms::Runtime::Instance().DestroyAllWindows();
    return 0;
}

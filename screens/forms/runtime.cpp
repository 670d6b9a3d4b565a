#include "runtime.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture_frame.h"
#include "startup_checks.h"

namespace forms {
namespace {

std::string g_programName = "program";

}  // namespace

Runtime& Runtime::Instance() {
    static Runtime runtime;
    return runtime;
}

void Runtime::EnsureReady() {
    if (ready_) {
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw RuntimeError("a screen was used before the runtime was started");
    }
    LoadBuiltInFonts();
    InstallInputRules();
    InstallPictureAccessibility();
    ready_ = true;
}

std::shared_ptr<Window> Runtime::Create(const ScreenDescription& description) {
    EnsureReady();
    auto window = std::make_shared<Window>(description);
    windows_.push_back(window);
    return window;
}

void Runtime::DestroyAllWindows() {
    windows_.clear();
}

int TwipsToPixels(int twips) {
    return (twips + 7) / 15;
}

Font DefaultWindowFont() {
    return Font{"MS Sans Serif", 8, 400, false, 204};
}

void ReportError(std::string_view what) {
    std::fprintf(stderr, "%s: %.*s\n", g_programName.c_str(), int(what.size()), what.data());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox::critical(nullptr, QStringLiteral("Ошибка"),
                              QStringLiteral("Программа остановлена из-за ошибки:\n") +
                                  QString::fromUtf8(what.data(), qsizetype(what.size())));
    }
    // Whatever failed may have left the toolkit half-way; end without running its clean-up.
    std::_Exit(1);
}

int RunProgram(const Program& program) {
    g_programName = std::string(program.name);
    try {
        if (program.startup == nullptr || std::find(program.screens.begin(), program.screens.end(),
                                                    program.startup) == program.screens.end()) {
            throw RuntimeError("the start-up screen is not one of the program's screens");
        }
        program.startup->Show();
    } catch (const std::exception& failure) {
        ReportError(failure.what());
    }
    const int status = QApplication::exec();
    Runtime::Instance().DestroyAllWindows();
    return status;
}

void Start(const Program& program) {
    g_programName = std::string(program.name);
    RefuseToStartWithoutDisplay(g_programName);

    int status = 0;
    {
        // The program takes no command line: the toolkit gets its name only, so that none of
        // its own options can be passed in.
        static char name[] = "program";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        HoldToolkitMessages(g_programName);
        QApplication application(argc, argv);
        ReleaseToolkitMessages();
        QApplication::setApplicationName(
            QString::fromUtf8(program.name.data(), qsizetype(program.name.size())));
        status = RunProgram(program);
    }
    std::exit(status);
}

}  // namespace forms

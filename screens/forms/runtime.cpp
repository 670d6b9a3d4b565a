// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "announced_label.h"
#include "language.h"
#include "picture_frame.h"
#include "startup_checks.h"

namespace forms {
namespace {

// What the runtime knows of the program, for its error report.
struct ProgramTexts {
    std::string name = "program";
    std::string errorCaption;
    std::string errorLead;
};

ProgramTexts& TheProgram() {
    static ProgramTexts texts;
    return texts;
}

void Remember(const Program& program) {
    TheProgram() = {std::string(program.name), std::string(program.errorCaption),
                    std::string(program.errorLead)};
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The toolkit's own texts follow the program's language, not the machine's: the translation is
// installed whatever the locale, and lives as long as the application.
void LoadToolkitTranslation(const Program& program) {
    if (program.toolkitTranslation.empty()) {
        return;
    }
    auto* translation = new QTranslator(QCoreApplication::instance());
    if (!translation->load(FromUtf8(program.toolkitTranslation))) {
        delete translation;
        const std::string file(program.toolkitTranslation);
        throw RuntimeError({.english = "the built-in translation " + file + " cannot be loaded",
                            .russian = "встроенный перевод " + file + " не загружается"});
    }
    QCoreApplication::installTranslator(translation);
}

// The program's icon on every window it opens, the error box's too: the application's icon is
// the one a window without an icon of its own shows in its title bar, the task bar and the
// window switcher.
void SetProgramIcon(const Program& program) {
    if (program.icon.empty()) {
        return;
    }
    QIcon icon;
    for (const char* file : program.icon) {
        const QString path = QString::fromUtf8(file);
        const QSize size = QImage(path).size();
        if (size.isEmpty()) {
            throw RuntimeError(
                {.english = "the built-in icon " + std::string(file) + " cannot be loaded",
                 .russian = "встроенный значок " + std::string(file) + " не загружается"});
        }
        icon.addFile(path, size);
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace

const std::string& ProgramName() {
    return TheProgram().name;
}

void Prepare(const Program& program) {
    Runtime::Instance().Prepare(program);
}

Runtime& Runtime::Instance() {
    static Runtime runtime;
    return runtime;
}

void Runtime::Prepare(const Program& program) {
    Remember(program);
    if (prepared_) {
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw RuntimeError({.english = "the runtime was prepared before the toolkit was started",
                            .russian = "среда выполнения подготовлена раньше, чем запущен Qt"});
    }
    UseRuntimeStyle();
    LoadBuiltInFonts(program);
    LoadToolkitTranslation(program);
    SetProgramIcon(program);
    InstallInputRules();
    InstallPictureAccessibility();
    InstallAnnouncedLabelAccessibility();
    prepared_ = true;
}

std::shared_ptr<Window> Runtime::Create(const ScreenDescription& description) {
    if (!prepared_) {
        throw RuntimeError(
            {.english = "screen " + description.name + " was used before the runtime was prepared",
             .russian = "экран " + description.name +
                        " использован раньше, чем подготовлена среда выполнения"});
    }
    auto window = std::make_shared<Window>(description);
    windows_.push_back(window);
    return window;
}

void Runtime::DestroyAllWindows() {
    windows_.clear();
}

Font DefaultWindowFont() {
    return Font{"MS Sans Serif", 8, 400, false, 204};
}

std::unique_ptr<QMessageBox> ErrorBox(std::string_view what) {
    const ProgramTexts& program = TheProgram();
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, FromUtf8(program.errorCaption),
                                             FromUtf8(program.errorLead) + '\n' + FromUtf8(what),
                                             QMessageBox::Ok);
    box->setPalette(LightPalette());
    box->setFont(ToQFont(DefaultWindowFont()));
    return box;
}

void ReportError(const std::exception& failure) {
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    // A failure from outside the runtime (the standard library's) has one text only.
    const Message message =
        error != nullptr ? error->message() : Message{failure.what(), failure.what()};
    const ProgramTexts& program = TheProgram();
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), InMessageLanguage(message).c_str());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        // A window of the program: in its language, as its caption and lead are.
        ErrorBox(message.russian)->exec();
    }
    // Whatever failed may have left the toolkit half-way; end without running its clean-up.
    std::_Exit(1);
}

namespace {

// Ends the program once its event loop is over, before the toolkit's own clean-up. The
// toolkit still holds its fonts and connections then, so a sanitizer build makes no leak check
// here; it makes one at the end of every run on X11, where the same code is torn down in full.
[[noreturn]] void EndBeforeToolkitTeardown(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int RunProgram(const Program& program) {
    try {
        Prepare(program);
        if (program.startup == nullptr || std::find(program.screens.begin(), program.screens.end(),
                                                    program.startup) == program.screens.end()) {
            throw RuntimeError(
                {.english = "the start-up screen is not one of the program's screens",
                 .russian = "начальный экран не входит в число экранов программы"});
        }
        program.startup->Show();
    } catch (const std::exception& failure) {
        ReportError(failure);
    }
    const int status = QApplication::exec();
    Runtime::Instance().DestroyAllWindows();
    return status;
}

void Start(const Program& program) {
    Remember(program);
    RefuseToStartWithoutDisplay();

    int status = 0;
    {
        // The program takes no command line: the toolkit gets its name only, so that none of
        // its own options can be passed in. It keeps argv for as long as it runs.
        static std::string name;
        name = program.name;
        static char* argv[] = {name.data(), nullptr};
        int argc = 1;
        HoldToolkitMessages();
        QApplication application(argc, argv);
        ReleaseToolkitMessages();
        QApplication::setApplicationName(FromUtf8(program.name));
        // Wayland docks and task bars find the program's name and icon by its desktop file.
        QGuiApplication::setDesktopFileName(FromUtf8(program.name));
        status = RunProgram(program);
        // Qt 6.4's Wayland plugin can wait for ever in its own teardown: it joins its event
        // thread while that thread waits on a read the main thread began and never made. On a
        // busy machine the student closed the window and the process stayed, with no window.
        // Nothing is left to save, so on Wayland the program ends before that teardown.
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            EndBeforeToolkitTeardown(status);
        }
    }
    std::exit(status);
}

}  // namespace forms

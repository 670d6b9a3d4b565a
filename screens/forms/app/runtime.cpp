// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QResource>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "announced_label.h"
#include "built_in_data.h"
#include "failures.h"
#include "input_rules.h"
#include "language.h"
#include "look.h"
#include "picture_frame.h"
#include "program_icon.h"
#include "toolkit_translation.h"
#include "window.h"

namespace forms {
namespace {

// The built-in translation file, once it is sure to be there; empty when the program has none.
QString FindToolkitTranslation(const Program& program) {
    if (program.toolkitTranslation.empty()) {
        return {};
    }
    const std::string file(program.toolkitTranslation);
    if (QResource resource(FromUtf8(file)); !resource.isValid() || resource.size() == 0) {
        throw RuntimeError({.english = "the built-in translation " + file + " cannot be loaded",
                            .russian = "встроенный перевод " + file + " не загружается"});
    }
    return FromUtf8(file);
}

// Every picture the screens show, read as the runtime is prepared (microseconds): a damaged one
// ends the program before its first screen opens, not when the student reaches its question with
// the answers before it given.
void CheckPictures(const Program& program) {
    for (const Screen* screen : program.screens) {
        for (const ControlDescription& control : screen->Description().controls) {
            if (control.kind == ControlKind::PictureFrame && !control.picture.empty()) {
                LoadBuiltInPicture(control.picture);
            }
        }
    }
}

// Screen readers read the names of the controls' actions, which are the toolkit's texts.
void UseTranslationForScreenReaders(bool active) {
    if (!active) {
        return;
    }
    ReportingFailures(UseToolkitTranslation);
}

class ScreenReaderWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        UseTranslationForScreenReaders(active);
    }
};

}  // namespace

void Prepare(const Program& program) {
    Runtime::Instance().Prepare(program);
}

// Never destroyed: the windows and what draws them go with the application (DestroyAllWindows,
// as the application ends), not with a static. The toolkit may end the program from inside its
// event loop with exit(), when its display goes away; a static's destructor would then destroy
// live widgets in the exit handlers, after the toolkit's own state is gone.
Runtime& Runtime::Instance() {
    static Runtime* const runtime = new Runtime;
    return *runtime;
}

Runtime::Runtime() {
    // The failures the widgets meet end the program with the runtime's report.
    ReportFailuresThrough(&ReportError);
}

void Runtime::Remember(const Program& program) {
    program_ = {std::string(program.name), std::string(program.errorCaption),
                std::string(program.errorLead)};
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
    CheckPictures(program);
    UseRuntimeStyle();
    faces_.Load(program);
    // Every window sets its own font. The application's is the start-up screen's, so that the
    // desktop's default face is never looked up (a tenth of the start-up) nor loaded, and so that
    // a text box, which lays itself out in the application's font as it is made and only then in
    // its window's, needs no second face before the first window is shown.
    QApplication::setFont(faces_.ToQFont(program.startup != nullptr ? program.startup->WindowFont()
                                                                    : DefaultWindowFont()));
    KeepToolkitTranslation(FindToolkitTranslation(program));
    // Registered once, for as long as the program runs; it holds nothing of its own.
    static ScreenReaderWatch screenReaders;
    QAccessible::installActivationObserver(&screenReaders);
    UseTranslationForScreenReaders(QAccessible::isActive());
    if (!program.iconFolder.empty()) {
        icon_ = LoadProgramIcon(program.iconFolder);
    }
    InstallInputRules();
    InstallPictureAccessibility();
    InstallAnnouncedLabelAccessibility();
    // Called first thing by the application's destructor, while the toolkit can still destroy
    // widgets: a test program's windows end with its application.
    qAddPostRoutine([] { Instance().DestroyAllWindows(); });
    prepared_ = true;
}

std::shared_ptr<Window> Runtime::Create(const ScreenDescription& description,
                                        std::span<ControlHandle* const> handles) {
    if (!prepared_) {
        throw RuntimeError(
            OnScreen(description.name,
                     {.english = "used before the runtime was prepared",
                      .russian = "использован раньше, чем подготовлена среда выполнения"}));
    }
    auto window = std::make_shared<Window>(description, faces_, icon_, handles);
    windows_.push_back(window);
    return window;
}

void Runtime::DestroyAllWindows() {
    windows_.clear();
    ForgetInput();
}

Font DefaultWindowFont() {
    return Font{"MS Sans Serif", 8, 400, false};
}

std::unique_ptr<QMessageBox> Runtime::ErrorBox(std::string_view what) {
    try {
        UseToolkitTranslation();
    } catch (const RuntimeError&) {
        // The report goes on in the toolkit's English buttons.
    }
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, FromUtf8(program_.errorCaption),
                                             FromUtf8(program_.errorLead) + '\n' + FromUtf8(what),
                                             QMessageBox::Ok);
    box->setWindowIcon(icon_);
    box->setPalette(LightPalette());
    box->setFont(faces_.ToQFont(DefaultWindowFont()));
    return box;
}

void ReportError(const std::exception& failure) {
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    // A failure from outside the runtime (the standard library's) has one text only.
    const Message message =
        error != nullptr ? error->message() : Message{failure.what(), failure.what()};
    std::string line;
    if (const std::string place = Runtime::Instance().PlaceOfFailure(); !place.empty()) {
        line = place + ": ";
    }
    WriteErrorLine(line + InMessageLanguage(message));
    const QString platform = QGuiApplication::platformName();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        // A window of the program: in its language, as its caption and lead are.
        Runtime::Instance().ErrorBox(message.russian)->exec();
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
    Runtime& runtime = Runtime::Instance();
    ReportingFailures([&] {
        runtime.Prepare(program);
        if (program.startup == nullptr || std::find(program.screens.begin(), program.screens.end(),
                                                    program.startup) == program.screens.end()) {
            throw RuntimeError(
                {.english = "the start-up screen is not one of the program's screens",
                 .russian = "начальный экран не входит в число экранов программы"});
        }
        program.startup->Show();
    });
    const int status = QApplication::exec();
    runtime.DestroyAllWindows();
    return status;
}

void Start(const Program& program) {
    Runtime::Instance().Remember(program);
    RefuseToStartWithoutDisplay();

    int status = 0;
    {
        // The program takes no command line: the toolkit gets its name only, so that none of
        // its own options can be passed in. It keeps argv for as long as it runs.
        static std::string name;
        name = program.name;
        static char* argv[] = {name.data(), nullptr};
        int argc = 1;
        ToolkitMessages& messages = Runtime::Instance().Messages();
        messages.Hold();
        ScaleToDisplays();
        QApplication application(argc, argv);
        messages.Release();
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

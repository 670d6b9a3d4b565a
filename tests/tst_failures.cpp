// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// How the program ends when it cannot go on: one line on standard error in the machine's
// language (after what the toolkit said as it started), exit status 1, and no abort (so no
// core dump).
class TestFailures : public QObject {
    Q_OBJECT

private slots:
    void endsWithOneLine_data();
    void endsWithOneLine();
};

#ifndef Q_OS_WIN
namespace {

// A copy of the program with one byte of question 5's picture changed, its header's checksum,
// as a copy damaged on its way to a school's computer could have it. The pictures lie in the
// program's file as they are in assets/.
QString ProgramWithDamagedPicture() {
    static QTemporaryDir folder;
    const QString damaged = folder.filePath(QFileInfo(PROGRAM).fileName());
    if (QFile::exists(damaged)) {
        return damaged;
    }
    QFile picture(ASSETS_DIR "/question5.wmf");
    if (!picture.open(QIODevice::ReadOnly) || !QFile::copy(PROGRAM, damaged)) {
        return {};
    }
    QFile program(damaged);
    if (!program.open(QIODevice::ReadWrite)) {
        return {};
    }
    const QByteArray bytes = program.readAll();
    const QByteArray pictureBytes = picture.readAll();
    const auto at = bytes.indexOf(pictureBytes);  // int on Qt 5, qsizetype on Qt 6
    constexpr int checksumAt = 20;
    if (at < 0 || bytes.indexOf(pictureBytes, at + 1) >= 0 || !program.seek(at + checksumAt)) {
        return {};
    }
    program.write(QByteArray(1, char(bytes.at(at + checksumAt) ^ 0x01)));
    return damaged;
}

}  // namespace
#endif

void TestFailures::endsWithOneLine_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // Set on top of an environment with no display and no locale.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("russian");  // whether the line is the Russian one

    const QString noDisplay =
        "mechanics-test: no display to show its windows on (neither DISPLAY nor WAYLAND_DISPLAY "
        "is set); start it from a graphical desktop.";
    const QString noDisplayRu =
        "mechanics-test: негде показать окна (не задана ни переменная DISPLAY, ни "
        "WAYLAND_DISPLAY); запустите программу в графическом сеансе.";
    const QStringList none;

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only where the window system can be missing altogether.
    QTest::newRow("no display at all") << PROGRAM << none << none << noDisplay << false;
    QTest::newRow("a display that cannot be opened")
        << PROGRAM << none << QStringList{"DISPLAY=:9999"}
        << "mechanics-test: cannot open the display (DISPLAY=:9999); it needs a graphical "
           "desktop."
        << false;
    QTest::newRow("a Wayland socket that cannot be opened")
        << PROGRAM << none
        << QStringList{"WAYLAND_DISPLAY=wayland-none", "XDG_SESSION_TYPE=wayland"}
        << "mechanics-test: cannot open the display (WAYLAND_DISPLAY=wayland-none); it needs a "
           "graphical desktop."
        << false;
    QTest::newRow("a display that cannot be opened, in Russian")
        << PROGRAM << none << QStringList{"DISPLAY=:9999", "LANG=ru_RU.UTF-8"}
        << "mechanics-test: не удаётся подключиться к экрану (DISPLAY=:9999); программе нужен "
           "графический сеанс."
        << true;

    // The language of the messages as the C library takes it: LC_ALL, else LC_MESSAGES, else
    // LANG, an empty one counting as unset; Russian in UTF-8 only, the encoding of the texts.
    QTest::newRow("LANG Russian") << PROGRAM << none << QStringList{"LANG=ru_RU.UTF-8"}
                                  << noDisplayRu << true;
    QTest::newRow("LC_MESSAGES Russian, LANG English")
        << PROGRAM << none << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=ru_RU.utf8"}
        << noDisplayRu << true;
    QTest::newRow("LC_ALL English, LC_MESSAGES Russian")
        << PROGRAM << none << QStringList{"LC_MESSAGES=ru_RU.UTF-8", "LC_ALL=C.UTF-8"} << noDisplay
        << false;
    QTest::newRow("LC_ALL empty, LANG Russian")
        << PROGRAM << none << QStringList{"LC_ALL=", "LANG=ru_UA.UTF-8"} << noDisplayRu << true;
    QTest::newRow("only another category Russian")
        << PROGRAM << none << QStringList{"LANG=en_GB.UTF-8", "LC_CTYPE=ru_RU.UTF-8"} << noDisplay
        << false;
    QTest::newRow("Russian not in UTF-8")
        << PROGRAM << none << QStringList{"LANG=ru_RU.KOI8-R"} << noDisplay << false;
    QTest::newRow("a language that only begins like Russian")
        << PROGRAM << none << QStringList{"LANG=rue_UA.UTF-8"} << noDisplay << false;
#endif

    // The runtime's report of a failure. On Windows the language is the user's display
    // language, whatever the environment; Wine takes it from LC_ALL.
    const QStringList offscreen{"QT_QPA_PLATFORM=offscreen"};
    const QStringList offscreenRu{"QT_QPA_PLATFORM=offscreen", "LC_ALL=ru_RU.UTF-8"};
    QTest::newRow("a screen that cannot be built")
        << PROBE << QStringList{"start"} << offscreen
        << "probe: screen Broken: two controls are named Command1" << false;
    QTest::newRow("a screen that cannot be built, in Russian")
        << PROBE << QStringList{"start"} << offscreenRu
        << "probe: экран Broken: два элемента с именем Command1" << true;
    // What the toolkit says while it starts is held back until it has started, then printed
    // before the runtime's own line.
    QTest::newRow("a screen that cannot be built, the toolkit's warning before it")
        << PROBE << QStringList{"start"}
        << QStringList{"QT_QPA_PLATFORM=offscreen", "QT_SCALE_FACTOR_ROUNDING_POLICY=Bogus"}
        << "Unknown scale factor rounding policy: Bogus. Supported values are: Round, Ceil, "
           "Floor, RoundPreferFloor, PassThrough.\n"
           "probe: screen Broken: two controls are named Command1"
        << false;
    QTest::newRow("a tab index given twice")
        << PROBE << QStringList{"tab"} << offscreen
        << "probe: screen Broken: tab index 0 is given twice" << false;
    QTest::newRow("a start-up screen not among the program's screens")
        << PROBE << QStringList{"foreign"} << offscreen
        << "probe: the start-up screen is not one of the program's screens" << false;
    QTest::newRow("a Click that fails")
        << PROBE << QStringList{"click"} << offscreen << "probe: the Click failed" << false;
    QTest::newRow("a Click that fails, in Russian")
        << PROBE << QStringList{"click"} << offscreenRu << "probe: нажатие не удалось" << true;
#ifndef Q_OS_WIN
    // A damaged picture is found as the program starts, before the student answers anything;
    // the error box shows the Russian reason. (The program for Windows carries no offscreen
    // platform: there it would show the box, and wait.)
    QTest::newRow("a damaged picture")
        << ProgramWithDamagedPicture() << none << offscreen
        << "mechanics-test: picture :/pictures/question5.wmf: offset 20: the checksum does not "
           "match the header"
        << false;
    QTest::newRow("a damaged picture, in Russian")
        << ProgramWithDamagedPicture() << none << offscreenRu
        << "mechanics-test: рисунок :/pictures/question5.wmf повреждён (заголовок, байт 20)"
        << true;
#endif
    // A test program ends there too, and the line names the test.
    QTest::newRow("a Click that fails in a test")
        << PROBE << QStringList{"test"} << offscreen
        << "probe: failure_probe::clickFails(the row): the Click failed" << false;
}

void TestFailures::endsWithOneLine() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, line);
    QFETCH(bool, russian);
#ifdef Q_OS_WIN
    // The program runs as the same user as the test, in the same display language.
    if (russian != (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN)) {
        QSKIP("a line in another language than the user's display language");
    }
#else
    Q_UNUSED(russian);
#endif

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG", "LANGUAGE",
                             "LC_ALL", "LC_MESSAGES", "LC_CTYPE"}) {
        env.remove(name);
    }
    QTemporaryDir runtimeDir;  // a desktop session's own, so that Qt does not warn about it
    QVERIFY(runtimeDir.isValid());
    env.insert("XDG_RUNTIME_DIR", runtimeDir.path());
    for (const QString& setting : environment) {
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    }
    QProcess process;
    process.setProcessEnvironment(env);
#ifdef EMULATOR
    // Built for another processor: the program runs under the emulator, as the test does.
    process.start(EMULATOR, QStringList{program} + arguments);
#else
    process.start(program, arguments);
#endif
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
#ifdef Q_OS_WIN
    // Standard error is a text stream, whose lines end in CR LF on Windows.
    const QString lineEnd = "\r\n";
#else
    const QString lineEnd = "\n";
#endif
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QString(line).replace("\n", lineEnd) + lineEnd);
}

QTEST_GUILESS_MAIN(TestFailures)
#include "tst_failures.moc"

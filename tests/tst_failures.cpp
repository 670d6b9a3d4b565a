// SPDX-License-Identifier: GPL-3.0-or-later
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// How the program ends when it cannot go on: one line on standard error, exit status 1, and no
// abort (so no core dump).
class TestFailures : public QObject {
    Q_OBJECT

private slots:
    void endsWithOneLine_data();
    void endsWithOneLine();
};

void TestFailures::endsWithOneLine_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");  // set on top of an environment with no display
    QTest::addColumn<QString>("line");

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only where the window system can be missing altogether.
    QTest::newRow("no display at all")
        << PROGRAM << QStringList() << QStringList()
        << "mechanics-test: no display to show its windows on (neither DISPLAY nor "
           "WAYLAND_DISPLAY is set); start it from a graphical desktop.";
    QTest::newRow("a display that cannot be opened")
        << PROGRAM << QStringList() << QStringList{"DISPLAY=:9999"}
        << "mechanics-test: cannot open the display (DISPLAY=:9999); it needs a graphical "
           "desktop.";
    QTest::newRow("a Wayland socket that cannot be opened")
        << PROGRAM << QStringList()
        << QStringList{"WAYLAND_DISPLAY=wayland-none", "XDG_SESSION_TYPE=wayland"}
        << "mechanics-test: cannot open the display (WAYLAND_DISPLAY=wayland-none); it needs a "
           "graphical desktop.";
#endif
    QTest::newRow("a screen that cannot be built")
        << PROBE << QStringList{"start"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
        << "probe: screen Broken: two controls are named Command1";
    QTest::newRow("a Click that fails")
        << PROBE << QStringList{"click"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
        << "probe: the Click failed";
}

void TestFailures::endsWithOneLine() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, line);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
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
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
#ifdef Q_OS_WIN
    // Standard error is a text stream, whose lines end in CR LF on Windows.
    const QString lineEnd = "\r\n";
#else
    const QString lineEnd = "\n";
#endif
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), line + lineEnd);
}

QTEST_GUILESS_MAIN(TestFailures)
#include "tst_failures.moc"

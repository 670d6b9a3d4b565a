// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Times what a student waits for: from the start of the process, or from a Click, to the first
// paint of a window delivered to the display. Shared by the program's probe and the bare floor.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace bench {

inline long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A figure of this process's memory from /proc/self/status, in KiB: "VmHWM" the peak resident
// set so far, "VmRSS" the resident set now.
inline long StatusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

inline long PeakRssKib() {
    return StatusKib("VmHWM");
}

inline void Report(const std::string& key, long long value) {
    std::printf("%s=%lld\n", key.c_str(), value);
}

// Calls `idle` once, from the event loop, the next time it has nothing left to do: whatever a
// program does just after its first paint has been done by then.
inline void WhenIdle(std::function<void()> idle) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                                   [connection, idle = std::move(idle)] {
                                       QObject::disconnect(*connection);
                                       QTimer::singleShot(0, idle);
                                   });
}

// How a walk's clicks come. A student's click comes seconds after the screen was painted, when
// the display, too, has long done what it was asked with that screen (such as taking the
// window's icon); so a walk clicks once the program is idle and the display has answered a
// round trip. A rushed walk ("rush") clicks the moment the program is idle, and whatever the
// display still has to do with the last screen falls into the next transition.
enum class Clicks { AsAStudent, Rushed };

inline Clicks ClicksOf(const char* mode) {
    return std::strcmp(mode, "rush") == 0 ? Clicks::Rushed : Clicks::AsAStudent;
}

inline bool Walks(const char* mode) {
    return std::strcmp(mode, "walk") == 0 || std::strcmp(mode, "rush") == 0;
}

// Waits, before a click, until the click would come.
inline void AwaitClick(Clicks clicks) {
    if (clicks == Clicks::AsAStudent) {
        QGuiApplication::sync();
    }
}

// Reports the memory of a program that has shown its first window and gone idle.
inline void ReportSettledMemory() {
    Report("rss_settled_kib", StatusKib("VmRSS"));
    Report("peak_settled_kib", PeakRssKib());
}

// Calls `painted` once, when a paint of the window named `window` has gone out and the display
// has taken it.
class PaintWatch : public QObject {
public:
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }

    void Watch(const QString& window, std::function<void()> painted) {
        window_ = window;
        painted_ = std::move(painted);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (painted_ && event->type() == QEvent::Paint && target->isWidgetType() &&
            static_cast<QWidget*>(target)->window()->objectName() == window_) {
            // Once the whole repaint is flushed: a round trip to the display server.
            QTimer::singleShot(0, this, [this, painted = std::move(painted_)] {
                QGuiApplication::sync();
                painted();
            });
            painted_ = nullptr;
        }
        return false;
    }

private:
    QString window_;
    std::function<void()> painted_;
};

}  // namespace bench

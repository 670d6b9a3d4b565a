// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Times what a student waits for: from the start of the process, or from a Click, to the first
// paint of a window delivered to the display. Shared by the program's probe and the bare floor.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace bench {

inline long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The peak resident set of this process so far, in KiB.
inline long PeakRssKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

inline void Report(const std::string& key, long long value) {
    std::printf("%s=%lld\n", key.c_str(), value);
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

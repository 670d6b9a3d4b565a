// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_rules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <map>

namespace forms {
namespace {

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys that press a focused push button.
bool PressesButtons(int key) {
    return IsEnter(key) || key == Qt::Key_Space;
}

// Tells a key truly going down from its auto-repeat, from the key events alone, whatever the
// order and the delay in which they reach the program. The toolkit's repeat flag is the
// system's own word on Windows and the toolkit's on Wayland, where the toolkit repeats keys
// itself. On X11 it is a guess: the server repeats a held key as a release and a press with
// one timestamp, and the toolkit flags the pair only when it finds the press already queued
// behind the release; on a busy machine the press has often not arrived yet. So a press is a
// repeat when it is flagged or when it carries the very timestamp of the same key's last
// release. A press after a press with no release between is a real one: X11 sends no bare
// repeats to this program, and a release goes missing only while none of its windows has the
// keyboard.
class KeyRepeats {
public:
    // Whether this press of the key is the key truly going down.
    bool Press(int key, quint64 timestamp, bool flagged) {
        const auto release = lastRelease_.find(key);
        // Zero is no time at all: some input sources give none, and then nothing pairs up.
        const bool pairedWithRelease =
            timestamp != 0 && release != lastRelease_.end() && release->second == timestamp;
        return !flagged && !pairedWithRelease;
    }

    void Release(int key, quint64 timestamp) { lastRelease_[key] = timestamp; }
    void Forget() { lastRelease_.clear(); }

private:
    std::map<int, quint64> lastRelease_;
};

// The second click of a double click on "Дальше" would land on the next screen, which opens
// right where the first one was, and press its button too. A mouse press that completes a double
// click begun on another window is swallowed here, with the double-click event and the release
// that follow it.
class DoubleClickGuard {
public:
    bool Swallows(QWindow* window, QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const auto* press = static_cast<QMouseEvent*>(event);
                if (press->flags().testFlag(Qt::MouseEventCreatedDoubleClick) && lastPress_ &&
                    lastPress_ != window) {
                    swallowing_ = window;
                    return true;
                }
                swallowing_.clear();
                lastPress_ = window;
                return false;
            }
            case QEvent::MouseButtonDblClick:
                return swallowing_ == window;
            case QEvent::MouseButtonRelease:
                if (swallowing_ == window) {
                    swallowing_.clear();
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

private:
    // Guarded: a window destroyed is forgotten with it.
    QPointer<QWindow> lastPress_;
    QPointer<QWindow> swallowing_;
};

bool IsKey(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

bool IsMouseButton(const QEvent* event) {
    return event->type() == QEvent::MouseButtonPress ||
           event->type() == QEvent::MouseButtonRelease ||
           event->type() == QEvent::MouseButtonDblClick;
}

// Every rule looks at input where the window system hands it to a window, once per event and
// before any control sees it.
class InputRules : public QObject {
public:
    using QObject::QObject;

    // The double clicks' memory is of windows, which are forgotten as they are destroyed.
    void Forget() { repeats_.Forget(); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(target);
        if (window == nullptr || !(IsKey(event) || IsMouseButton(event))) {
            return false;
        }
        const bool swallowed = IsKey(event) ? KeySwallowed(window, static_cast<QKeyEvent*>(event))
                                            : doubleClicks_.Swallows(window, event);
        // On a busy machine the student's input can still be queued for a screen that has
        // already gone: it was meant for that screen, so it presses nothing on the next one.
        return swallowed || !window->isVisible();
    }

private:
    bool KeySwallowed(QWindow* window, QKeyEvent* key) {
        if (!PressesButtons(key->key())) {
            return false;
        }
        if (key->type() == QEvent::KeyRelease) {
            // Space clicks on its release, which the button judges itself: it was never made
            // down by a press that did not count.
            repeats_.Release(key->key(), key->timestamp());
            return false;
        }
        const bool real = repeats_.Press(key->key(), key->timestamp(), key->isAutoRepeat());
        auto* button = qobject_cast<QPushButton*>(window->focusObject());
        if (button == nullptr || !window->isVisible()) {
            return false;
        }
        if (!real) {
            return true;
        }
        // A push button outside a dialog ignores Enter in Qt, where the forms runtime presses
        // it, on the key going down.
        if (IsEnter(key->key())) {
            button->click();
            return true;
        }
        return false;
    }

    KeyRepeats repeats_;
    DoubleClickGuard doubleClicks_;
};

// The rules installed on the application, which owns them.
QPointer<InputRules> installed;

}  // namespace

void InstallInputRules() {
    QCoreApplication* application = QCoreApplication::instance();
    installed = new InputRules(application);
    application->installEventFilter(installed);
}

void ForgetInput() {
    if (installed) {
        installed->Forget();
    }
}

}  // namespace forms

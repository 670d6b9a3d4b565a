#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "runtime.h"

namespace forms {
namespace {

// A push button outside a dialog ignores Enter in Qt, where the forms runtime presses it; and a
// button pressed on every auto-repeat would let a held key run through the whole test.
bool PressesFocusedButton(QObject* target, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* button = qobject_cast<QPushButton*>(target);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (button == nullptr || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)) {
        return false;
    }
    if (!key->isAutoRepeat()) {
        button->click();
    }
    return true;
}

// The second click of a double click on "Дальше" would land on the next screen, which opens
// right where the first one was, and press its button too. A mouse press that completes a double
// click begun on another window is swallowed here, with the double-click event and the release
// that follow it.
class DoubleClickGuard {
public:
    bool Swallows(QObject* target, QEvent* event) {
        auto* window = qobject_cast<QWindow*>(target);
        if (window == nullptr) {
            return false;
        }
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
    QPointer<QWindow> lastPress_;
    QPointer<QWindow> swallowing_;
};

class InputRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        return PressesFocusedButton(target, event) || doubleClicks_.Swallows(target, event);
    }

private:
    DoubleClickGuard doubleClicks_;
};

}  // namespace

void InstallInputRules() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new InputRules(application));
}

}  // namespace forms

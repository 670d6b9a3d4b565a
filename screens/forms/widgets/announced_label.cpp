// SPDX-License-Identifier: GPL-3.0-or-later
#include "announced_label.h"

#include <QAccessibleWidget>

namespace forms {
namespace {

// The label as a screen reader sees it: a label like any other, its caption its name, with its
// notification as its child.
class AnnouncedLabelAccessible : public QAccessibleWidget {
public:
    explicit AnnouncedLabelAccessible(AnnouncedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? Label().text() : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? Label().Notification() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == Label().Notification() ? 0 : -1;
    }

private:
    AnnouncedLabel& Label() const { return *static_cast<AnnouncedLabel*>(widget()); }
};

// The announcement, where the label lies; no widget of its own.
class NotificationAccessible : public QAccessibleInterface {
public:
    explicit NotificationAccessible(AnnouncedLabel* label) : label_(label) {}

    bool isValid() const override { return label_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return label_ ? label_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(label_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && label_ ? label_->Announcement() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return label_ ? QRect(label_->mapToGlobal(QPoint(0, 0)), label_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !label_ || label_->Announcement().isEmpty();
        return state;
    }

private:
    QPointer<AnnouncedLabel> label_;
};

QAccessibleInterface* AnnouncedLabelFactory(const QString&, QObject* object) {
    if (auto* label = qobject_cast<AnnouncedLabel*>(object)) {
        return new AnnouncedLabelAccessible(label);
    }
    return nullptr;
}

#ifdef Q_OS_WIN
// The button's text without its mnemonic's ampersand; a doubled one is a shown ampersand.
QString WithoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'&' && at + 1 < text.size()) {
            ++at;
        }
        shown += text[at];
    }
    return shown;
}

// A push button as a screen reader sees Qt's own (its name, states and press action), with the
// announcement it carries as its value: where the UI Automation core has no notification
// event, that value is what a screen reader speaks as it changes on the focused button.
class PushButtonAccessible : public QAccessibleWidget {
public:
    explicit PushButtonAccessible(PushButtonWidget* button)
        : QAccessibleWidget(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString name = Button().accessibleName();
            return name.isEmpty() ? WithoutMnemonic(Button().text()) : name;
        }
        return kind == QAccessible::Value ? Button().SpokenValue() : QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Button().isDown();
        state.defaultButton = Button().isDefault();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (Button().isEnabled()) {
            names << pressAction();
        }
        return names << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (!Button().isEnabled()) {
            return;
        }
        if (action == pressAction()) {
            Button().animateClick();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    PushButtonWidget& Button() const { return *static_cast<PushButtonWidget*>(widget()); }
};

// Qt's own interface for every button where the core has the notification event, and for a
// button still being made, which is no PushButtonWidget yet (LetButtonCarryAnnouncements).
QAccessibleInterface* PushButtonFactory(const QString&, QObject* object) {
    auto* button = dynamic_cast<PushButtonWidget*>(object);
    if (button == nullptr || UiaCoreRaisesNotifications()) {
        return nullptr;
    }
    return new PushButtonAccessible(button);
}
#endif

}  // namespace

#ifdef Q_OS_WIN
void LetButtonCarryAnnouncements(PushButtonWidget& button) {
    if (UiaCoreRaisesNotifications()) {
        return;
    }
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&button);
    if (made != nullptr && dynamic_cast<PushButtonAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(&button);
    }
}
#endif

AnnouncedLabel::AnnouncedLabel(QWidget* parent) : LabelWidget(parent) {}

AnnouncedLabel::~AnnouncedLabel() {
    if (notification_ != 0) {
        QAccessible::deleteAccessibleInterface(notification_);
    }
}

void AnnouncedLabel::SetHeading(const QLabel* heading) {
    heading_ = heading;
}

QString AnnouncedLabel::Announcement() const {
    if (text().trimmed().isEmpty()) {
        return {};
    }
    // A comma, not a colon: screen readers speak a colon's name at their usual punctuation level.
    return heading_ ? heading_->text() + ", " + text() : text();
}

void AnnouncedLabel::SetCaption(const QString& caption) {
    setText(caption);
    QAccessibleEvent shown(Notification(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#ifdef Q_OS_WIN
    // AT-SPI has no use for it (Qt sends nothing for it there and logs a warning).
    if (!Announcement().isEmpty()) {
        AnnounceThroughUiAutomation();
    }
#endif
}

#ifdef Q_OS_WIN
// UI Automation has no event for a notification that shows. Qt turns a value change that carries
// text into UIA's own notification event, which Narrator and NVDA speak unasked, where the core
// has it; elsewhere into a change of the element's value, which NVDA speaks for the focus alone.
// There the focused button carries the announcement, when the focus is on one in this window.
void AnnouncedLabel::AnnounceThroughUiAutomation() {
    auto* button = dynamic_cast<PushButtonWidget*>(window()->focusWidget());
    if (!UiaCoreRaisesNotifications() && button != nullptr) {
        button->CarryAnnouncement(Announcement());
        return;
    }
    QAccessibleValueChangeEvent announced(Notification(), Announcement());
    QAccessible::updateAccessibility(&announced);
}
#endif

QAccessibleInterface* AnnouncedLabel::Notification() {
    if (notification_ == 0) {
        notification_ = QAccessible::registerAccessibleInterface(new NotificationAccessible(this));
    }
    return QAccessible::accessibleInterface(notification_);
}

void InstallAnnouncedLabelAccessibility() {
    QAccessible::installFactory(AnnouncedLabelFactory);
#ifdef Q_OS_WIN
    QAccessible::installFactory(PushButtonFactory);
#endif
}

}  // namespace forms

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

}  // namespace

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
    // UI Automation has no event for a notification that shows: Qt turns a value change that
    // carries text into UIA's own notification event, which Narrator and NVDA speak unasked.
    // AT-SPI has no use for it (Qt sends nothing for it there and logs a warning).
    if (!Announcement().isEmpty()) {
        QAccessibleValueChangeEvent announced(Notification(), Announcement());
        QAccessible::updateAccessibility(&announced);
    }
#endif
}

QAccessibleInterface* AnnouncedLabel::Notification() {
    if (notification_ == 0) {
        notification_ = QAccessible::registerAccessibleInterface(new NotificationAccessible(this));
    }
    return QAccessible::accessibleInterface(notification_);
}

void InstallAnnouncedLabelAccessibility() {
    QAccessible::installFactory(AnnouncedLabelFactory);
}

}  // namespace forms

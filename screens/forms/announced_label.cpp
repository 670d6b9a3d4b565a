// SPDX-License-Identifier: GPL-3.0-or-later
#include "announced_label.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace forms {
namespace {

// Screen readers speak a notification when it starts showing; a label's change of text goes
// unheard unless the listener moves to it.
class AnnouncedLabelAccessible : public QAccessibleWidget {
public:
    explicit AnnouncedLabelAccessible(AnnouncedLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<const AnnouncedLabel*>(widget())->Announcement();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* AnnouncedLabelFactory(const QString&, QObject* object) {
    if (auto* label = qobject_cast<AnnouncedLabel*>(object)) {
        return new AnnouncedLabelAccessible(label);
    }
    return nullptr;
}

}  // namespace

AnnouncedLabel::AnnouncedLabel(QWidget* parent) : QLabel(parent) {}

void AnnouncedLabel::SetHeading(const QLabel* heading) {
    heading_ = heading;
}

QString AnnouncedLabel::Announcement() const {
    const QString caption = text().trimmed();
    if (caption.isEmpty() || heading_ == nullptr) {
        return caption;
    }
    // A comma, not a colon: screen readers speak a colon's name at their usual punctuation level.
    return heading_->text() + ", " + caption;
}

void AnnouncedLabel::SetCaption(const QString& caption) {
    setText(caption);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void InstallAnnouncedLabelAccessibility() {
    QAccessible::installFactory(AnnouncedLabelFactory);
}

}  // namespace forms

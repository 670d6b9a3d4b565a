// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QPointer>

#include "controls.h"

namespace forms {

// A label whose every caption set by the program is announced to a screen reader at once,
// without the listener moving to it: the count that appears when a button is pressed is heard
// although the focus stays on the button. The announcement is the heading's caption, then this
// label's; the label shows only its own.
//
// Screen readers speak a notification when it starts showing, and only then; a label's change
// of text goes unheard. So the label carries a notification of its own for screen readers,
// shown each time a caption is set: the label itself, shown with its window while it is still
// blank, would be announced with nothing to say.
class AnnouncedLabel : public LabelWidget {
    Q_OBJECT

public:
    explicit AnnouncedLabel(QWidget* parent);
    ~AnnouncedLabel() override;

    void SetHeading(const QLabel* heading);
    // What a screen reader is told: nothing while the label is blank.
    QString Announcement() const;
    // Shows the caption and announces it, also when it is the one shown already.
    void SetCaption(const QString& caption) override;
    // The notification, as screen readers see it: the label's one accessible child.
    QAccessibleInterface* Notification();

private:
    QPointer<const QLabel> heading_;
    QAccessible::Id notification_ = 0;
};

// Lets screen readers find each announced label's notification.
void InstallAnnouncedLabelAccessibility();

}  // namespace forms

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
//
// Windows' UI Automation has no such event; its notification event came with Windows 10 1709.
// Where the core lacks it, the announcement is the value of the button that has the focus,
// which NVDA speaks as it changes: a screen reader speaks a value change of the focused control
// alone, and the button the student pressed keeps the focus.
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
#ifdef Q_OS_WIN
    void AnnounceThroughUiAutomation();
#endif

    QPointer<const QLabel> heading_;
    QAccessible::Id notification_ = 0;
};

// Lets screen readers find each announced label's notification, and, where the UI Automation
// core has no notification event, the announcement a push button carries as its value.
void InstallAnnouncedLabelAccessibility();

#ifdef Q_OS_WIN
// Where the UI Automation core has no notification event, gives the button the interface that
// carries announcements as its value. Called once the button is made: Qt reports a widget's
// parent as it makes it, and the interface it asks for then is made while the button is still
// Qt's own push button, which the toolkit's own interface would then stand for.
void LetButtonCarryAnnouncements(PushButtonWidget& button);

// Whether the UI Automation core has the notification event (Windows 10 1709 and later): asked
// of the core itself, as Qt asks it, so that any core without it is treated alike.
bool UiaCoreRaisesNotifications();
#endif

}  // namespace forms

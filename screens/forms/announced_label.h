// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPointer>

namespace forms {

// A label whose every caption set by the program is announced to a screen reader at once, as a
// notification, without the listener moving to it: the count that appears when a button is
// pressed is heard although the focus stays on the button. The announcement is the heading's
// caption, then this label's; the label shows only its own.
class AnnouncedLabel : public QLabel {
    Q_OBJECT

public:
    explicit AnnouncedLabel(QWidget* parent);

    void SetHeading(const QLabel* heading);
    // What a screen reader is told: nothing while the label is blank.
    QString Announcement() const;
    // Shows the caption and announces it, also when it is the one shown already.
    void SetCaption(const QString& caption);

private:
    QPointer<const QLabel> heading_;
};

// Lets screen readers hear announced labels as notifications.
void InstallAnnouncedLabelAccessibility();

}  // namespace forms

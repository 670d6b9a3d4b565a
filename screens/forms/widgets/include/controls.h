// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runtime's own kinds of control, which the program's handles reach.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace forms {

// A screen's text box, whose own menu (undo, cut, paste, …) is drawn in the box's face rather
// than the desktop's menu font, which may lack what the screens' face has. It holds what it
// draws, however the text comes in (typed, pasted, an input method's): a character it draws as a
// blank (tab, CR, LF) is a blank, and one it does not draw at all (the other control characters,
// zero-width and direction marks, the byte order mark) is left out. So a pasted text that looks
// like " 3" is " 3", for the student and for the count alike.
class TextBoxWidget : public QLineEdit {
public:
    explicit TextBoxWidget(QWidget* parent);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// A screen's label.
class LabelWidget : public QLabel {
public:
    using QLabel::QLabel;

    // Shows a caption the program sets; an announced label also tells screen readers.
    virtual void SetCaption(const QString& caption) { setText(caption); }
};

// A screen's push button. It can carry a text for screen readers as its value: where the UI
// Automation core has no notification event (Windows 7 and 8), an announcement made while the
// button has the focus is given to them so (AnnouncedLabel).
class PushButtonWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Nothing until an announcement is carried.
    const QString& SpokenValue() const { return spokenValue_; }
    // Takes the announcement as the button's value and tells screen readers of the change, also
    // when it is the value the button has already: each press is announced.
    void CarryAnnouncement(const QString& announcement);

private:
    QString spokenValue_;
};

}  // namespace forms

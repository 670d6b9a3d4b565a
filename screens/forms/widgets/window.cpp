// SPDX-License-Identifier: GPL-3.0-or-later
#include "window.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "announced_label.h"
#include "built_in_data.h"
#include "controls.h"
#include "failures.h"
#include "fonts.h"
#include "look.h"
#include "picture_frame.h"
#include "program_icon.h"
#include "units.h"

namespace forms {
namespace {

// Builds a window and its controls from a ScreenDescription. The constructor works in passes: the
// window's own look, then each control checked, created, placed and recorded in controls_, and
// only then the links between controls, which are looked up by name through Control(). Controls
// that can take the focus are gathered by tab index on the way and chained once all exist; the
// first of them stays in firstFocus_ for ShowWithFocus. A description that contradicts itself ends
// construction with a RuntimeError.
bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::PushButton;
}

QWidget* MakeControl(const ScreenDescription& screen, const ControlDescription& control,
                     QWidget* window) {
    switch (control.kind) {
        case ControlKind::Label: {
            LabelWidget* label = control.announcedUnder.empty() ? new LabelWidget(window)
                                                                : new AnnouncedLabel(window);
            label->setTextFormat(Qt::PlainText);
            label->setText(FromUtf8(control.text));
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setMargin(0);
            label->setIndent(0);
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = new TextBoxWidget(window);
            box->setMaxLength(std::numeric_limits<int>::max());
            box->setText(FromUtf8(control.text));
            return box;
        }
        case ControlKind::PushButton: {
            auto* button = new PushButtonWidget(FromUtf8(control.text), window);
#ifdef Q_OS_WIN
            LetButtonCarryAnnouncements(*button);
#endif
            button->setAutoDefault(false);
            button->setDefault(false);
            if (control.click) {
                QObject::connect(button, &QPushButton::clicked, button,
                                 [click = control.click] { ReportingFailures(click); });
            }
            return button;
        }
        case ControlKind::PictureFrame:
            if (control.picture.empty()) {
                throw RuntimeError(
                    OnScreen(screen.name,
                             {.english = "picture frame " + control.name + " has no picture",
                              .russian = "у рамки рисунка " + control.name + " не задан рисунок"}));
            }
            return new PictureFrame(control.picture, window);
    }
    throw RuntimeError(
        OnScreen(screen.name, {.english = "control " + control.name + " is of no known kind",
                               .russian = "элемент " + control.name + " неизвестного вида"}));
}

// What a control's description must be among the others before it is made.
void CheckControl(const ScreenDescription& screen, const ControlDescription& control,
                  const std::vector<std::pair<std::string, QWidget*>>& made,
                  std::set<int>& tabIndices) {
    // Runs before the widget is made, against the controls made so far, so of two clashing
    // controls the later one is refused. The caller passes the same tabIndices set for the whole
    // screen.
    if (control.name.empty()) {
        throw RuntimeError(OnScreen(
            screen.name, {.english = "a control has no name", .russian = "у элемента нет имени"}));
    }
    // Names must be unique because Control() returns the first match: a second control of the same
    // name could never be reached.
    if (std::any_of(made.begin(), made.end(),
                    [&](const auto& named) { return named.first == control.name; })) {
        throw RuntimeError(
            OnScreen(screen.name, {.english = "two controls are named " + control.name,
                                   .russian = "два элемента с именем " + control.name}));
    }
    // insert() reports false in second when the number is already in the set: a second control
    // with index 0 throws here. Labels count too, though they never take the focus; a control
    // without an index is not checked.
    if (control.tabIndex && !tabIndices.insert(*control.tabIndex).second) {
        const std::string index = std::to_string(*control.tabIndex);
        throw RuntimeError(
            OnScreen(screen.name, {.english = "tab index " + index + " is given twice",
                                   .russian = "номер перехода по Tab " + index + " задан дважды"}));
    }
}

// Where the control sits, and its own face and colour where it has them.
void PlaceAndColour(QWidget& widget, const ControlDescription& control, const BuiltInFaces& faces) {
    widget.setObjectName(FromUtf8(control.name));
    widget.setGeometry(TwipsToPixels(control.rect.left), TwipsToPixels(control.rect.top),
                       TwipsToPixels(control.rect.width), TwipsToPixels(control.rect.height));
    if (control.font) {
        widget.setFont(faces.ToQFont(*control.font));
    }
    if (control.colour) {
        QPalette palette = widget.palette();
        const QColor colour(control.colour->red, control.colour->green, control.colour->blue);
        // A label's text; the screens colour no other kind of control.
        palette.setColor(QPalette::WindowText, colour);
        widget.setPalette(palette);
    }
}

}  // namespace

// If a step throws, no half-built window remains: the base class is already constructed, so it is
// destroyed and takes the child widgets with it.
Window::Window(const ScreenDescription& description, const BuiltInFaces& faces, const QIcon& icon,
               std::span<ControlHandle* const> handles)
    : name_(description.name) {
    TakeLook(description, faces);
    const FocusOrder focusOrder = MakeControls(description, faces);
    // Once every control exists, as they name each other.
    for (const ControlDescription& control : description.controls) {
        DescribeControl(control);
        BindBuddy(description, control);
        BindAnnouncedHeading(description, control);
    }
    // Must follow the loop above: with describedBy set, it copies an accessible description that
    // DescribeControl may only just have written.
    DescribeWindow(description);
    ChainTabs(focusOrder);
    GiveIconAfterFirstPaint(*this, icon);
    // The program's handles, last: a name it misspelt ends the program now, as the screen is
    // made, rather than later, when the program first reaches for that control.
    for (ControlHandle* handle : handles) {
        handle->Bind(*this);
    }
}

void Window::TakeLook(const ScreenDescription& description, const BuiltInFaces& faces) {
    setObjectName(FromUtf8(description.name));
    setWindowTitle(FromUtf8(description.caption));
    // Before the controls exist, so that each takes these colours unless it has its own.
    setPalette(LightPalette());
    // A description without a font gets the default one; controls without their own then inherit
    // whichever was chosen.
    setFont(faces.ToQFont(description.font.value_or(DefaultWindowFont())));
    resize(TwipsToPixels(description.clientArea.width),
           TwipsToPixels(description.clientArea.height));
}

// Creates the controls in the order of the description and returns those that Tab can reach, keyed
// by tab index. On Form11, Label1 has index 0, Command1 1 and Label2 2, yet only Command1 enters
// the result, as labels take no focus.
Window::FocusOrder Window::MakeControls(const ScreenDescription& description,
                                        const BuiltInFaces& faces) {
    FocusOrder focusOrder;
    std::set<int> tabIndices;
    for (const ControlDescription& control : description.controls) {
        CheckControl(description, control, controls_, tabIndices);
        QWidget* widget = MakeControl(description, control, this);
        PlaceAndColour(*widget, control, faces);
        if (TakesFocus(control.kind) && control.tabIndex) {
            widget->setFocusPolicy(Qt::StrongFocus);
            focusOrder[*control.tabIndex] = widget;
        } else {
            // This also covers a text box or button without a tab index: neither Tab nor a click
            // gives it the focus.
            widget->setFocusPolicy(Qt::NoFocus);
        }
        // Recorded at once, so that CheckControl sees this name when it looks at the next control.
        controls_.emplace_back(control.name, widget);
    }
    return focusOrder;
}

void Window::DescribeControl(const ControlDescription& control) {
    // A picture has no text to serve as its name, so it is announced by the window's title, which
    // TakeLook has already set.
    if (control.kind == ControlKind::PictureFrame) {
        Control(control.name).setAccessibleName(windowTitle());
    }
    // An empty description is not written, so whatever the widget already holds is left in place.
    if (!control.description.empty()) {
        Control(control.name).setAccessibleDescription(FromUtf8(control.description));
    }
}

// Ties a label to the control it captions. The buddy may come later in the description, as Text1
// does after Label3 on the question screens, which is why this waits until all controls are made.
// An unknown buddy name throws in Control().
void Window::BindBuddy(const ScreenDescription& description, const ControlDescription& control) {
    if (control.buddy.empty()) {
        return;
    }
    auto* label = qobject_cast<QLabel*>(&Control(control.name));
    if (label == nullptr) {
        throw RuntimeError(OnScreen(
            description.name,
            {.english = control.name + " names a buddy but is no label",
             .russian = "элемент " + control.name + " связан с полем как надпись, но не надпись"}));
    }
    label->setBuddy(&Control(control.buddy));
}

void Window::BindAnnouncedHeading(const ScreenDescription& description,
                                  const ControlDescription& control) {
    if (control.announcedUnder.empty()) {
        return;
    }
    // Fails for a control that is not a label, even if it has announcedUnder set: MakeControl
    // creates an AnnouncedLabel only for the Label kind. The heading may be either sort of label.
    auto* announced = qobject_cast<AnnouncedLabel*>(&Control(control.name));
    auto* heading = qobject_cast<QLabel*>(&Control(control.announcedUnder));
    if (announced == nullptr || heading == nullptr) {
        throw RuntimeError(
            OnScreen(description.name,
                     {.english = control.name + " is announced under " + control.announcedUnder +
                                 ", and both must be labels",
                      .russian = "элемент " + control.name + " объявляется под заголовком " +
                                 control.announcedUnder + ", и оба должны быть надписями"}));
    }
    announced->SetHeading(heading);
}

// A screen reader reads a window's description as the window opens: what the window is about
// comes before the control with the focus, without the listener looking for it.
void Window::DescribeWindow(const ScreenDescription& description) {
    // The window's text comes either from its own description or from a named control; giving both
    // is an error, as neither could be preferred.
    if (description.describedBy.empty()) {
        setAccessibleDescription(FromUtf8(description.description));
        return;
    }
    if (!description.description.empty()) {
        throw RuntimeError(OnScreen(
            description.name, {.english = "the window has a description and is described by " +
                                          description.describedBy,
                               .russian = "у окна есть описание, и оно же описано элементом " +
                                          description.describedBy}));
    }
    // The text is copied once, so a later change to the control's description does not reach the
    // window.
    setAccessibleDescription(Control(description.describedBy).accessibleDescription());
}

// Tab goes round the focusable controls by their tab indices. The toolkit's own round follows the
// order the controls were made in, which is the table's, and a table need not list its controls
// in tab order.
void Window::ChainTabs(const FocusOrder& focusOrder) {
    QWidget* previous = nullptr;
    for (const auto& [index, widget] : focusOrder) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
    // Null when nothing on the screen takes the focus; ShowWithFocus then leaves the focus alone.
    firstFocus_ = focusOrder.empty() ? nullptr : focusOrder.begin()->second;
}

// Compares names exactly, case included, and throws rather than returning null, so callers use the
// result unchecked. The widget belongs to the window and must not be used after it.
QWidget& Window::Control(std::string_view name) const {
    for (const auto& [controlName, widget] : controls_) {
        if (controlName == name) {
            return *widget;
        }
    }
    throw RuntimeError({.english = "screen " + name_ + " has no control " + std::string(name),
                        .russian = "на экране " + name_ + " нет элемента " + std::string(name)});
}

void Window::ShowWithFocus() {
    // Done before show(): Qt remembers the focus widget of an inactive window and gives it the
    // focus once the window becomes active.
    if (firstFocus_ != nullptr) {
        firstFocus_->setFocus(Qt::OtherFocusReason);
    }
    show();
    // With no window manager (a bare X server) a new window is never made active, and keys
    // would reach nobody; asking for it costs nothing where a window manager does it anyway.
    activateWindow();
}

}  // namespace forms

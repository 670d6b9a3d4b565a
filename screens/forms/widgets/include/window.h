// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QWidget>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms.h"

namespace forms {

class BuiltInFaces;

// One screen's top-level window, built from its description, with the program's handles on its
// controls bound; drawn in the runtime's faces, and given the program's icon once it is painted.
class Window : public QWidget {
    Q_OBJECT

public:
    Window(const ScreenDescription& description, const BuiltInFaces& faces, const QIcon& icon,
           std::span<ControlHandle* const> handles);

    // The control of that name; throws RuntimeError when the screen has none.
    QWidget& Control(std::string_view name) const;
    // The control of that name as the kind a handle reaches; throws RuntimeError when the
    // screen has no control of that name and kind.
    template <typename Kind>
    Kind& ControlOfKind(std::string_view name, const Message& kind) const {
        auto* control = dynamic_cast<Kind*>(&Control(name));
        if (control == nullptr) {
            const std::string named(name);
            throw RuntimeError(OnScreen(name_, {.english = named + " is no " + kind.english,
                                                .russian = named + " — не " + kind.russian}));
        }
        return *control;
    }

    void ShowWithFocus();

private:
    // The focusable controls by tab index.
    using FocusOrder = std::map<int, QWidget*>;

    // The steps of making the window, in their order.
    void TakeLook(const ScreenDescription& description, const BuiltInFaces& faces);
    FocusOrder MakeControls(const ScreenDescription& description, const BuiltInFaces& faces);
    void DescribeControl(const ControlDescription& control);
    void BindBuddy(const ScreenDescription& description, const ControlDescription& control);
    void BindAnnouncedHeading(const ScreenDescription& description,
                              const ControlDescription& control);
    void DescribeWindow(const ScreenDescription& description);
    void ChainTabs(const FocusOrder& focusOrder);

    std::string name_;
    std::vector<std::pair<std::string, QWidget*>> controls_;
    QWidget* firstFocus_ = nullptr;
};

}  // namespace forms

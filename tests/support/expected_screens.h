// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The eleven screens as the printed layout gives them, written out here on their own, apart
// from the program's tables, so that a slip in either shows up as a difference. Every test and
// harness reads the layouts from here (the end-to-end ones through expected_layouts); lengths
// are in twips.

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct Expected {
    const char* caption;
    int width, height;
    int text1[2], command1[2], label3[2], image1[4], label1[3], label2[2];
    const char* tabOrder;
};

// clang-format off
const std::array<Expected, 10> kQuestionScreens = {{
    {"МЕХАНИКА   вопрос  1", 9945, 4260, {3240, 3240}, {4440, 3240}, {720, 3240}, {480, 840, 8460, 1980}, {360, 120, 4695}, {5520, 0}, "Label1 Label2 Label3 Text1 Command1"},
    {"вопрос 2", 9720, 3840, {2880, 3120}, {4080, 3120}, {360, 3120}, {240, 840, 8640, 1620}, {0, 0, 4695}, {5520, 0}, "Text1 Label3 Label2 Label1 Command1"},
    {"вопрос 3", 9960, 3975, {2880, 3120}, {4080, 3120}, {360, 3120}, {360, 960, 8640, 1620}, {480, 0, 4815}, {5640, 0}, "Text1 Label3 Label2 Label1 Command1"},
    {"вопрос 4", 10020, 4890, {4200, 4200}, {5160, 4200}, {1560, 4200}, {720, 960, 8640, 3180}, {360, 120, 5055}, {5880, 120}, "Command1 Text1 Label1 Label2 Label3"},
    {"вопрос 5", 9960, 3945, {2640, 3120}, {3840, 3120}, {480, 3120}, {720, 960, 8640, 1800}, {0, 0, 4335}, {4680, 0}, "Command1 Text1 Label1 Label2 Label3"},
    {"вопрос 6", 10110, 3645, {4680, 2640}, {5520, 2640}, {2040, 2640}, {360, 840, 8640, 1260}, {120, 0, 4815}, {6000, 0}, "Command1 Text1 Label1 Label2 Label3"},
    {"вопрос 7", 9900, 4425, {4800, 3480}, {6000, 3480}, {2040, 3480}, {240, 840, 10080, 2340}, {480, 120, 4695}, {5640, 0}, "Command1 Text1 Label1 Label2 Label3"},
    {"вопрос 8", 9855, 3705, {5040, 3120}, {6240, 3120}, {2640, 3000}, {480, 720, 8820, 2160}, {0, 0, 5175}, {5880, 0}, "Command1 Text1 Label1 Label2 Label3"},
    {"вопрос 9", 10080, 3705, {4440, 3000}, {5760, 3000}, {1680, 3000}, {840, 720, 8460, 1980}, {0, 0, 4935}, {6120, 0}, "Command1 Text1 Label1 Label2 Label3"},
    {"вопрос 10", 9765, 3705, {4320, 2880}, {5520, 2880}, {1800, 2880}, {240, 840, 8460, 1980}, {0, 0, 4815}, {5760, 0}, "Command1 Text1 Label1 Label2 Label3"},
}};
// clang-format on

// The sizes that every question screen's controls share.
constexpr int kLabel1Height = 375;
constexpr int kLabel2Size[2] = {3015, 735};
constexpr int kLabel3Size[2] = {1935, 615};
constexpr int kText1Size[2] = {495, 495};
constexpr int kCommand1Size[2] = {1695, 495};

struct ExpectedResult {
    const char* caption;
    int width, height;
    int label2[4], label1[4], command1[4];  // left, top, width, height
    const char* tabOrder;
};

const ExpectedResult kResultScreen = {"Form11",
                                      7500,
                                      3090,
                                      {1800, 360, 3855, 855},
                                      {3360, 1440, 855, 615},
                                      {2400, 2520, 2415, 495},
                                      "Label1 Command1 Label2"};

// The control that has the keyboard when screen `screen` (1 to 11) opens: the first in its tab
// order that takes the focus, since labels and pictures never do.
inline std::string_view FirstFocus(int screen) {
    std::string_view order =
        screen == 11 ? kResultScreen.tabOrder : kQuestionScreens[std::size_t(screen - 1)].tabOrder;
    while (!order.empty()) {
        const std::string_view name = order.substr(0, order.find(' '));
        if (name == "Text1" || name == "Command1") {
            return name;
        }
        order.remove_prefix(std::min(order.size(), name.size() + 1));
    }
    return {};
}

}  // namespace

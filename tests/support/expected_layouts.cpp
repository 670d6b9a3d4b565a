// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the expected layouts of the eleven screens as JSON, for the end-to-end harnesses: for
// each screen its caption, its client area, where its controls lie (in twips and in the pixels
// the runtime rounds them to) and the control the focus opens on.
//
//     {"1": {"caption": "...", "client": {"twips": [w, h], "pixels": [w, h]},
//            "controls": {"Text1": {"twips": [x, y, w, h], "pixels": [x, y, w, h]}, ...},
//            "tabOrder": ["Label1", ...], "focus": "Text1"}, ..., "11": {...}}

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "units.h"

namespace {

struct Control {
    const char* name;
    int rect[4];
};

std::string Numbers(std::initializer_list<int> values, bool pixels) {
    std::string text = "[";
    for (const int value : values) {
        if (text.size() > 1) {
            text += ", ";
        }
        text += std::to_string(pixels ? forms::TwipsToPixels(value) : value);
    }
    return text + "]";
}

std::string Lengths(std::initializer_list<int> values) {
    return "{\"twips\": " + Numbers(values, false) + ", \"pixels\": " + Numbers(values, true) + "}";
}

std::string Words(std::string_view text) {
    std::string list = "[";
    while (!text.empty()) {
        const std::string_view word = text.substr(0, text.find(' '));
        list += (list.size() > 1 ? ", \"" : "\"") + std::string(word) + "\"";
        text.remove_prefix(std::min(text.size(), word.size() + 1));
    }
    return list + "]";
}

void PrintScreen(int screen, const char* caption, int width, int height,
                 const std::vector<Control>& controls, const char* tabOrder, bool last) {
    std::printf("  \"%d\": {\"caption\": \"%s\", \"client\": %s,\n    \"controls\": {", screen,
                caption, Lengths({width, height}).c_str());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const int* r = controls[i].rect;
        std::printf("%s\n      \"%s\": %s", i ? "," : "", controls[i].name,
                    Lengths({r[0], r[1], r[2], r[3]}).c_str());
    }
    std::printf("},\n    \"tabOrder\": %s, \"focus\": \"%s\"}%s\n", Words(tabOrder).c_str(),
                std::string(FirstFocus(screen)).c_str(), last ? "" : ",");
}

}  // namespace

int main() {
    std::printf("{\n");
    for (int screen = 1; screen <= int(kQuestionScreens.size()); ++screen) {
        const Expected& e = kQuestionScreens[std::size_t(screen - 1)];
        PrintScreen(
            screen, e.caption, e.width, e.height,
            {{"Label1", {e.label1[0], e.label1[1], e.label1[2], kLabel1Height}},
             {"Label2", {e.label2[0], e.label2[1], kLabel2Size[0], kLabel2Size[1]}},
             {"Label3", {e.label3[0], e.label3[1], kLabel3Size[0], kLabel3Size[1]}},
             {"Text1", {e.text1[0], e.text1[1], kText1Size[0], kText1Size[1]}},
             {"Command1", {e.command1[0], e.command1[1], kCommand1Size[0], kCommand1Size[1]}},
             {"Image1", {e.image1[0], e.image1[1], e.image1[2], e.image1[3]}}},
            e.tabOrder, false);
    }
    const ExpectedResult& r = kResultScreen;
    PrintScreen(11, r.caption, r.width, r.height,
                {{"Label2", {r.label2[0], r.label2[1], r.label2[2], r.label2[3]}},
                 {"Label1", {r.label1[0], r.label1[1], r.label1[2], r.label1[3]}},
                 {"Command1", {r.command1[0], r.command1[1], r.command1[2], r.command1[3]}}},
                r.tabOrder, true);
    std::printf("}\n");
    return 0;
}

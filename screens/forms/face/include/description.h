// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen is made of, as plain data. A screen description is built by the program and
// handed to the forms runtime, which turns it into a window the first time the screen is used.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace forms {

// Lengths are twips: 1/1440 inch, 15 twips to a pixel at 96 dots per inch.
struct Point {
    int left = 0;
    int top = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Every font of the screens is a Cyrillic one (character set 204), since their texts are Russian.
// The toolkit draws all text as Unicode and takes no character set, and every face the runtime
// draws in covers Cyrillic, so a font names none.
struct Font {
    std::string face;
    double points = 8;  // halves allowed, as 13.5
    int weight = 400;   // 400 regular, 700 bold
    bool italic = false;
};

enum class ControlKind { Label, TextBox, PushButton, PictureFrame };

struct ControlDescription {
    std::string name;
    ControlKind kind = ControlKind::Label;
    Rect rect;
    std::string text;              // a label's or button's caption, a text box's initial text
    std::optional<Colour> colour;  // the text colour; the toolkit's own when empty
    std::optional<Font> font;      // the window's font when empty
    std::optional<int> tabIndex;   // picture frames have none
    std::string picture;           // picture frames: the resource path of a built-in picture
    std::string buddy;             // labels: the control this label names for a screen reader
    // What a screen reader says of the control after its name and role; nothing shows it.
    std::string description;
    // Labels: each caption the program sets is announced to a screen reader at once, after the
    // caption of the label named here (its heading); empty, the label is not announced.
    std::string announcedUnder;
    std::function<void()> click;  // push buttons: what a Click does
};

struct ScreenDescription {
    std::string name;
    std::string caption;
    Size clientArea;
    std::optional<Font> font;  // the runtime's default window font when empty
    std::vector<ControlDescription> controls;
    // What a screen reader says of the window after its caption when the window opens, before
    // the control with the focus: this text, or the description of the control named in
    // describedBy (a picture frame's is its picture's spoken text). Nothing shows either.
    std::string description;
    std::string describedBy;
};

}  // namespace forms

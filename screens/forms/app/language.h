// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of its two languages the runtime speaks on standard error (Russian where the machine's
// messages are Russian, English everywhere else), and its one kind of line there.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "forms.h"

namespace forms {

// One environment variable as it is set.
struct Setting {
    std::string_view name;
    std::string_view value;
};

// The first of the variables named that is set and not empty, as the C library takes the
// locale's and the toolkit its display's; nothing when none is.
std::optional<Setting> FirstSetting(std::initializer_list<const char*> names);

// Decided once, from the locale's messages category (LC_ALL, else LC_MESSAGES, else LANG) on
// Unix, from the user's display language on Windows.
bool MessagesInRussian();

// The message's text in that language.
const std::string& InMessageLanguage(const Message& message);

// One line on standard error, after the program's name, written out at once: the program may end
// the next moment.
void WriteErrorLine(const std::string& text);

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of its two languages the runtime speaks on standard error (Russian where the machine's
// messages are Russian, English everywhere else), and its one kind of line there.

#include <string>

#include "forms.h"

namespace forms {

// Decided once, from the locale's messages category (LC_ALL, else LC_MESSAGES, else LANG) on
// Unix, from the user's display language on Windows.
bool MessagesInRussian();

// The message's text in that language.
const std::string& InMessageLanguage(const Message& message);

// One line on standard error, after the program's name, written out at once: the program may end
// the next moment.
void WriteErrorLine(const std::string& text);

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#include "language.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <algorithm>
#include <cctype>
#endif

#include "runtime.h"

namespace forms {
namespace {

#ifdef _WIN32

// Windows has no locale variables: the user's display language is the one its own messages
// are in.
bool MachineSpeaksRussian() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

#else

// The locale that the C library takes for messages. The name is read as it stands, so that a
// Russian machine gets Russian also where its locale files are missing.
std::string_view MessagesLocale() {
    const std::optional<Setting> locale = FirstSetting({"LC_ALL", "LC_MESSAGES", "LANG"});
    return locale ? locale->value : "C";
}

// language[_territory][.codeset][@modifier]. The Russian texts are UTF-8, and only a terminal
// in UTF-8 shows them: with another codeset (ru_RU.KOI8-R, or ru_RU, which is ISO 8859-5) the
// lines stay English.
bool MachineSpeaksRussian() {
    const std::string_view locale = MessagesLocale();
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const std::size_t dot = locale.find('.');
    if (language != "ru" || dot == std::string_view::npos) {
        return false;
    }
    std::string codeset(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
    std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::erase(codeset, '-');
    return codeset == "utf8";
}

#endif

}  // namespace

std::optional<Setting> FirstSetting(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return Setting{name, value};
        }
    }
    return std::nullopt;
}

bool MessagesInRussian() {
    static const bool russian = MachineSpeaksRussian();
    return russian;
}

const std::string& InMessageLanguage(const Message& message) {
    return MessagesInRussian() ? message.russian : message.english;
}

void WriteErrorLine(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", Runtime::Instance().ProgramName().c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace forms

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own data as the toolkit takes it: its texts, which are UTF-8, and the files
// built into it.

#include <QByteArray>
#include <QResource>
#include <QString>

#include <string_view>

namespace forms {

QString FromUtf8(std::string_view text);

// A built-in file's bytes: where they lie in the program when it is stored uncompressed (they
// live as long as the program, and nothing is copied onto the heap), else unpacked. Empty for
// a file the program does not have.
QByteArray BuiltInBytes(const QResource& file);

}  // namespace forms

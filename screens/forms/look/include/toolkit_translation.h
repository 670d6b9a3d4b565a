// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The toolkit's own texts (a text box's menu, a message box's buttons, the names of the
// controls' actions that screen readers read) in the program's language, not the machine's.

#include <QString>

namespace forms {

// The built-in translation file to install when the toolkit first shows texts of its own; an
// empty name, none. Until then none of its 200 KB is read.
void KeepToolkitTranslation(QString file);

// Installs the kept translation, the first time it is called: before the toolkit shows texts of
// its own. The translation lives as long as the application. Throws RuntimeError when the
// built-in translation cannot be read.
void UseToolkitTranslation();

}  // namespace forms

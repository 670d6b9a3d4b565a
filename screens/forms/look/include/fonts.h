// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include "forms.h"

namespace forms {

// The faces the runtime draws the screens' fonts in: the program's built-in faces, each in
// place of the face the screens name.
class BuiltInFaces {
public:
    // Makes the program's built-in faces known to the toolkit, with the faces they stand in for.
    // Done once, before any screen is made; throws RuntimeError when a font file cannot be loaded.
    void Load(const Program& program);
    // The toolkit font for a font description.
    QFont ToQFont(const Font& font) const;

private:
    QHash<QString, QString> substitutes_;
};

}  // namespace forms

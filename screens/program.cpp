// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include "screen_faces.h"
#include "screen_references.h"

const forms::Program& MechanicsTest() {
    // The screens' face is one few machines have today and which differs where it is there;
    // Liberation Sans has the metrics that fit every box of the screens, and is built into the
    // program and drawn in its place everywhere, so that the screens look the same on every
    // machine.
    static const forms::FaceSubstitute kSubstitutes[] = {{kScreensFace, "Liberation Sans"}};
    static const char* const kFonts[] = {":/fonts/LiberationSans-Regular.ttf",
                                         ":/fonts/LiberationSans-BoldItalic.ttf"};
    static const forms::Program program{
        .name = "mechanics-test",
        .screens = AllScreens(),
        .startup = &Form(1),
        .builtInFonts = kFonts,
        .substitutes = kSubstitutes,
        .toolkitTranslation = ":/translations/qtbase_ru.qm",
        .errorCaption = "Ошибка",
        .errorLead = "Программа остановлена из-за ошибки:",
        .iconFolder = ":/icon",
    };
    return program;
}

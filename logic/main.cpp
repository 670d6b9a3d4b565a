// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"
#include "program.h"

// Control does not come back here: forms::Start ends the process itself.
int main() {
    forms::Start(MechanicsTest());
}

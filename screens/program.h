// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "forms.h"

// The program as the forms runtime starts it: its name, its eleven screens with Form1 first
// shown, and the faces and texts that are the program's own.
const forms::Program& MechanicsTest();

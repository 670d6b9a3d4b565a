// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "description.h"

// Form11, which shows the number of correct answers once its button is pressed.
forms::ScreenDescription ResultScreen();

// The Click of Form11's button: shows the count of correct answers in its score label.
void ResultAction();

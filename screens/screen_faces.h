// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The face the screens' own fonts name. The program draws its built-in face in its place
// (program.cpp); Form2 to Form10 name none and take the runtime's default window font.
inline constexpr const char* kScreensFace = "MS Sans Serif";

# SPDX-License-Identifier: GPL-3.0-or-later
# Writes README.txt at the top of the zip: which of its two folders to take on which Windows.
#   cmake -DOUT=<file> -DX64=<the x64 program's folder> -DX86=<the 32-bit one's>
#         -DPRODUCT=<name> -DVERSION=<version> -P zip_readme.cmake
foreach(var OUT X64 X86 PRODUCT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "zip_readme.cmake: ${var} is not set")
  endif()
endforeach()
# UTF-8 with a byte-order mark and Windows line ends, as every Notepad reads it.
string(ASCII 239 187 191 bom)
set(text "${PRODUCT} ${VERSION}

Программа работает без установки: возьмите одну из двух папок и запускайте из неё
mechanics-test.exe.

${X64}
    Для 64-разрядной Windows 10 и Windows 11.

${X86}
    Для Windows 7 SP1, 8.1, 10 и 11, 32- и 64-разрядных. Берите её, если Windows старше
    десятой, 32-разрядная или вы не знаете какая.

Какая у компьютера Windows и её разрядность, показывает окно «Система»: клавиши Windows и
Pause или «Панель управления» → «Система». В папке licences рядом с программой — её лицензия
и лицензии того, что в неё встроено.
")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${bom}${text}")

# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the folder `licences` that goes beside the program on Windows: the program's own
# licence, and the licences of what is linked or built into it (Qt, Qt's Russian translation,
# the Liberation Sans face, the MinGW-w64 run time and winpthreads, GCC's run-time libraries),
# each as a text file with Windows line ends. Run at build time:
#   cmake -DOUT=<folder> -DVERSION=<program version> -DQT_VERSION=<x.y.z>
#         -DQT_SOURCE=<Debian's source package>=<its version>
#         -DTRANSLATIONS_PACKAGE=<Debian's package of Qt's translations>
#         -DMINGW_PACKAGE=<Debian's MinGW-w64 run-time package> -P licences.cmake
# The texts are those of the build machine's Debian packages: the x64 program's Qt 6 and the
# 32-bit program's Qt 5.15 come from different source packages, translations and run times.
foreach(var OUT VERSION QT_VERSION QT_SOURCE TRANSLATIONS_PACKAGE MINGW_PACKAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "licences.cmake: ${var} is not set")
  endif()
endforeach()

set(GPL3 /usr/share/common-licenses/GPL-3)
set(LGPL3 /usr/share/common-licenses/LGPL-3)
set(FONT_COPYRIGHT /usr/share/doc/fonts-liberation2/copyright)
set(MINGW_COPYRIGHT /usr/share/doc/${MINGW_PACKAGE}/copyright)
set(GCC_COPYRIGHT /usr/share/doc/gcc-mingw-w64-base/copyright)
set(TRANSLATIONS_COPYRIGHT /usr/share/doc/${TRANSLATIONS_PACKAGE}/copyright)
string(REGEX REPLACE "=.*" "" qt_source_package "${QT_SOURCE}")
foreach(file GPL3 LGPL3 FONT_COPYRIGHT MINGW_COPYRIGHT GCC_COPYRIGHT TRANSLATIONS_COPYRIGHT)
  if(NOT EXISTS ${${file}})
    message(FATAL_ERROR "licences.cmake: ${${file}} is missing (tools/setup-windows installs it)")
  endif()
endforeach()

# UTF-8 with a byte-order mark, which every Notepad and the installer's licence page read as such.
string(ASCII 239 187 191 bom)
function(write name text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT}/${name} "${bom}${text}")
endfunction()

# The text of one stand-alone or file paragraph's licence in a Debian copyright file
# (machine-readable format): the lines after "License: <name>" that begin with a blank, the
# blank taken off and the lone dots that stand for empty lines made empty again.
function(licence_text copyright name result)
  file(STRINGS ${copyright} lines ENCODING UTF-8)
  set(inside FALSE)
  set(text "")
  foreach(line IN LISTS lines)
    if(inside)
      if(line MATCHES "^ ")
        string(SUBSTRING "${line}" 1 -1 line)
        if(line STREQUAL ".")
          set(line "")
        endif()
        string(APPEND text "${line}\n")
      else()
        break()
      endif()
    elseif(line STREQUAL "License: ${name}")
      set(inside TRUE)
    endif()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "licences.cmake: no licence ${name} in ${copyright}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

file(READ ${GPL3} gpl)
write("mechanics-test GPL-3.txt" "Тест по механике ${VERSION}\nThis program is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version.\n\n${gpl}")

file(READ ${LGPL3} lgpl)
write("Qt LGPL-3.txt" "Qt ${QT_VERSION} (qtbase: Core, Gui, Widgets and the Windows platform plugin) is linked into mechanics-test.exe under the GNU Lesser General Public License version 3, below; that licence adds to the GNU General Public License version 3, in \"mechanics-test GPL-3.txt\".\n\nThe source of this Qt is Debian's source package ${QT_SOURCE}, to be had with\n    apt-get source ${QT_SOURCE}\nfrom any Debian 12 mirror or from https://snapshot.debian.org/package/${qt_source_package}/, and the same Qt version from https://download.qt.io/archive/qt/. How it was configured and built is in the program's source, tools/windows/build-qt. The program's complete source, under the GNU GPL, is what is needed to link it again with a changed Qt.\n\n${lgpl}")

file(READ ${TRANSLATIONS_COPYRIGHT} translations)
write("Qt Russian translation.txt" "Qt's Russian translation of its own texts (qtbase_ru.qm) is built into mechanics-test.exe. Its copyright and licences, as Debian's package ${TRANSLATIONS_PACKAGE} gives them:\n\n${translations}")

file(STRINGS ${FONT_COPYRIGHT} font_copyright REGEX "^ (Digitized data copyright|Copyright)" ENCODING UTF-8)
list(JOIN font_copyright "\n" font_copyright)
licence_text(${FONT_COPYRIGHT} SIL-OFL-1.1 ofl)
write("Liberation Sans OFL-1.1.txt" "The Liberation Sans 2 face (Regular and Bold Italic) is built into mechanics-test.exe.\n\n${font_copyright}\n\n${ofl}")

file(READ ${MINGW_COPYRIGHT} mingw)
write("MinGW-w64 and winpthreads.txt" "mechanics-test.exe holds parts of the MinGW-w64 run time and its POSIX threads library, winpthreads (mingw-w64-libraries/winpthreads below). Their copyright and licences, as Debian's package ${MINGW_PACKAGE} gives them:\n\n${mingw}")

file(READ ${GCC_COPYRIGHT} gcc)
write("GCC runtime library exception.txt" "mechanics-test.exe holds parts of GCC's run-time libraries (libgcc, libstdc++), under the GNU General Public License version 3 with the GCC Runtime Library Exception, which allows them to be built into a program under any licence. Their copyright and licences, as Debian's package gcc-mingw-w64-base gives them:\n\n${gcc}")

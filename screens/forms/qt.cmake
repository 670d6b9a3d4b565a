# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt the forms runtime is built on, and what differs in the build between its two versions:
# Qt 6 (6.2 and later), or Qt 5.15, which builds for Windows 7 as Qt 6 does not. Every target
# links Qt's versionless targets (Qt::Widgets); this file alone names a version. Sets
#   QT_VERSION_MAJOR, QT_VERSION          the Qt found
#   MECHANICS_QT_TRANSLATIONS_PACKAGE     Debian's package of Qt's translations (qtbase_ru.qm)
#   MECHANICS_QT_TRANSLATIONS_DIR         where Debian installs them
#   MECHANICS_QT_PLUGIN_PACKAGES          Debian's packages of the display plugins, which no
#                                         library dependency names
#   MECHANICS_QT_LIBRARY_PACKAGES         Debian's packages of the libraries the program links
#   MECHANICS_QT_SVG_PACKAGE              Debian's package of Qt's SVG module (for a test)
# and mechanics_add_resources(), which builds files into a target on either version.
set(MECHANICS_QT 6 CACHE STRING "The major version of Qt to build on: 6, or 5 for Qt 5.15")
set_property(CACHE MECHANICS_QT PROPERTY STRINGS 6 5)
if(MECHANICS_QT STREQUAL "6")
  set(minimum 6.2)
  set(MECHANICS_QT_TRANSLATIONS_PACKAGE qt6-translations-l10n)
  set(MECHANICS_QT_TRANSLATIONS_DIR /usr/share/qt6/translations)
  set(MECHANICS_QT_PLUGIN_PACKAGES "qt6-qpa-plugins, qt6-wayland")
  set(MECHANICS_QT_SVG_PACKAGE qt6-svg-dev)
  set(MECHANICS_QT_LIBRARY_PACKAGES libqt6core6 libqt6gui6 libqt6widgets6)
elseif(MECHANICS_QT STREQUAL "5")
  set(minimum 5.15)
  set(MECHANICS_QT_TRANSLATIONS_PACKAGE qttranslations5-l10n)
  set(MECHANICS_QT_TRANSLATIONS_DIR /usr/share/qt5/translations)
  # X11's and the offscreen plugin come with libqt5gui5, which the program links.
  set(MECHANICS_QT_PLUGIN_PACKAGES "qtwayland5")
  set(MECHANICS_QT_SVG_PACKAGE libqt5svg5-dev)
  set(MECHANICS_QT_LIBRARY_PACKAGES libqt5core5a libqt5gui5 libqt5widgets5)
else()
  message(FATAL_ERROR "MECHANICS_QT is ${MECHANICS_QT}: 6 builds on Qt 6, 5 on Qt 5.15")
endif()
# The Qt found and the files found beside it stay in the cache: another Qt needs a build folder
# of its own.
if(DEFINED CACHE{MECHANICS_QT_CONFIGURED} AND NOT MECHANICS_QT_CONFIGURED STREQUAL MECHANICS_QT)
  message(FATAL_ERROR "${CMAKE_BINARY_DIR} was configured for Qt ${MECHANICS_QT_CONFIGURED}; build "
                      "on Qt ${MECHANICS_QT} in another folder (make test-qt5 uses build-qt5)")
endif()
set(MECHANICS_QT_CONFIGURED ${MECHANICS_QT} CACHE INTERNAL "The Qt this folder was configured for")

# Qt's Gui package also looks for xkbcommon, which only its private API needs (Debian ships that
# part, with libxkbcommon-dev, in qt6-base-private-dev). The program uses Qt's public API alone,
# so the search is not made, and configure reports nothing missing.
set(CMAKE_DISABLE_FIND_PACKAGE_XKB ON)
# Qt 5's versionless functions (qt_add_resources) follow this.
set(QT_DEFAULT_MAJOR_VERSION ${MECHANICS_QT})
find_package(QT ${minimum} NAMES Qt${MECHANICS_QT} REQUIRED COMPONENTS Widgets)
find_package(Qt${QT_VERSION_MAJOR} ${minimum} REQUIRED COMPONENTS Widgets)
message(STATUS "Qt ${QT_VERSION}")
unset(minimum)

# qt_add_resources(<target> <name> [PREFIX p] [BASE folder] [OPTIONS ...] FILES ...), on Qt 5.15
# too, whose own takes a .qrc file and gives sources. There the .qrc is written from the
# arguments, each file named by its QT_RESOURCE_ALIAS or its path below BASE (or its name), and
# the compiled resource is linked into every program that links the target, as Qt 6 does: in a
# static library no code refers to it, and the linker would leave it out.
function(mechanics_add_resources target name)
  if(QT_VERSION_MAJOR GREATER_EQUAL 6)
    qt_add_resources(${target} ${name} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX;BASE" "OPTIONS;FILES")
  set(entries)
  foreach(file IN LISTS arg_FILES)
    get_filename_component(file ${file} ABSOLUTE)
    get_source_file_property(alias ${file} QT_RESOURCE_ALIAS)
    if(NOT alias AND arg_BASE)
      get_filename_component(base ${arg_BASE} ABSOLUTE)
      file(RELATIVE_PATH alias ${base} ${file})
    elseif(NOT alias)
      get_filename_component(alias ${file} NAME)
    endif()
    string(APPEND entries "    <file alias=\"${alias}\">${file}</file>\n")
  endforeach()
  set(prefix /)
  if(arg_PREFIX)
    set(prefix ${arg_PREFIX})
  endif()
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc)
  file(CONFIGURE OUTPUT ${qrc} CONTENT
       "<RCC>\n  <qresource prefix=\"${prefix}\">\n${entries}  </qresource>\n</RCC>\n")
  qt5_add_resources(sources ${qrc} OPTIONS ${arg_OPTIONS})
  set(objects ${target}_resource_${name})
  add_library(${objects} OBJECT ${sources})
  target_link_libraries(${objects} PRIVATE Qt::Core)
  target_link_libraries(${target} INTERFACE "$<TARGET_OBJECTS:${objects}>")
endfunction()

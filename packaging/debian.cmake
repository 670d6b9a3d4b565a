# SPDX-License-Identifier: GPL-3.0-or-later
# What the program's package carries besides the program, made at build time (target
# package_docs, part of every build):
#   licences/          the program's notice (LICENSE.txt) and the GPL's full text (GPL-3.txt), and
#                      the copyright and licence of each part of others built into the program
#                      (Liberation-Sans-OFL-1.1.txt, qtbase_ru-GPL-3-with-Qt-exception.txt), for
#                      any package or installer to carry beside the program
#   packaging/         the Debian package's copyright file, changelog.gz, mechanics-test.1.gz (and
#                      ru/mechanics-test.1.gz, the page in Russian), the desktop entry with the
#                      version in it and the AppStream metadata with the release in it
# and what `cmake --install` puts where. Needs MECHANICS_PACKAGE_VERSION (version.cmake), the
# built-in font files LIBERATION2_SANS_* and QTBASE_RU_QM (screens/), Python3_EXECUTABLE (the top
# level), and Debian's copyright files of the packages those come from.

# The package's architecture: the build machine's, or the one a cross build's toolchain file
# names (tools/arm64).
if(NOT MECHANICS_DEB_ARCHITECTURE)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE MECHANICS_DEB_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(MECHANICS_CONTACT "Mechanics test developers <dev@mechanics-test.invalid>")
set(MECHANICS_LICENCES_OUT ${PROJECT_BINARY_DIR}/licences)
set(docs_script ${PROJECT_SOURCE_DIR}/packaging/debian_docs.py)
set(docs_out ${PROJECT_BINARY_DIR}/packaging)

# The release's version and the date of the version: the commit's for a later build, else the
# top entry's of the changelog, which must be the project's version.
set(changelog_source ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${changelog_source} changelog_lines)
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^mechanics-test \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with an entry for ${PROJECT_VERSION}, "
                      "the project's version: record the release there.")
endif()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .+  (.+)$")
    set(MECHANICS_VERSION_DATE ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
if(MECHANICS_VERSION_COMMITS GREATER 0)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%aD HEAD
    OUTPUT_VARIABLE MECHANICS_VERSION_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# Debian's files that the notices are taken from; on another system, pass their folders.
set(COMMON_LICENSES_DIR /usr/share/common-licenses CACHE PATH
    "Folder of the full licence texts (Debian's base-files: GPL-3)")
set(FONTS_COPYRIGHT /usr/share/doc/fonts-liberation2/copyright CACHE FILEPATH
    "Copyright file of the package the Liberation Sans 2 files come from")
set(QT_TRANSLATIONS_COPYRIGHT /usr/share/doc/${MECHANICS_QT_TRANSLATIONS_PACKAGE}/copyright
    CACHE FILEPATH
    "Copyright file of the package qtbase_ru.qm comes from")
foreach(file ${COMMON_LICENSES_DIR}/GPL-3 ${FONTS_COPYRIGHT} ${QT_TRANSLATIONS_COPYRIGHT})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: it is where the package's notices come from. On "
                        "Debian tools/setup-debian installs it (base-files, fonts-liberation2, "
                        "${MECHANICS_QT_TRANSLATIONS_PACKAGE}); elsewhere pass "
                        "COMMON_LICENSES_DIR, FONTS_COPYRIGHT and QT_TRANSLATIONS_COPYRIGHT.")
  endif()
endforeach()
# The versions of the packages the built-in parts come from, where dpkg knows them.
set(font_version "")
set(qt_version "")
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -W -f=\${Version} fonts-liberation2
    OUTPUT_VARIABLE font_version ERROR_QUIET)
  execute_process(COMMAND ${DPKG_QUERY} -W -f=\${Version} ${MECHANICS_QT_TRANSLATIONS_PACKAGE}
    OUTPUT_VARIABLE qt_version ERROR_QUIET)
endif()

set(licence_files LICENSE.txt GPL-3.txt Liberation-Sans-OFL-1.1.txt
    qtbase_ru-GPL-3-with-Qt-exception.txt)
list(TRANSFORM licence_files PREPEND ${MECHANICS_LICENCES_OUT}/)
add_custom_command(OUTPUT ${docs_out}/copyright ${licence_files}
  COMMAND ${Python3_EXECUTABLE} ${docs_script} notices
          --licence ${PROJECT_SOURCE_DIR}/LICENSE --gpl ${COMMON_LICENSES_DIR}/GPL-3
          --contact ${MECHANICS_CONTACT}
          --fonts ${FONTS_COPYRIGHT} --font-version "${font_version}"
          --font-files LiberationSans-Regular.ttf LiberationSans-BoldItalic.ttf
          --qt ${QT_TRANSLATIONS_COPYRIGHT} --qt-version "${qt_version}"
          --qt-package ${MECHANICS_QT_TRANSLATIONS_PACKAGE} --qt-file qtbase_ru.qm
          --metainfo-file packaging/mechanics-test.metainfo.xml
          --copyright ${docs_out}/copyright --licences-dir ${MECHANICS_LICENCES_OUT}
  DEPENDS ${docs_script} ${PROJECT_SOURCE_DIR}/LICENSE ${COMMON_LICENSES_DIR}/GPL-3
          ${FONTS_COPYRIGHT} ${QT_TRANSLATIONS_COPYRIGHT}
  COMMENT "The copyright file and the licences" VERBATIM)

# Rewritten only when the version moves, so that what carries the version is made again then.
file(CONFIGURE OUTPUT ${docs_out}/version.txt CONTENT "${MECHANICS_PACKAGE_VERSION}\n")

add_custom_command(OUTPUT ${docs_out}/changelog.gz ${docs_out}/changelog
  COMMAND ${Python3_EXECUTABLE} ${docs_script} changelog --source ${changelog_source}
          --package mechanics-test --base-version ${PROJECT_VERSION}
          --version ${MECHANICS_PACKAGE_VERSION} --commit "${MECHANICS_VERSION_COMMIT}"
          --commits ${MECHANICS_VERSION_COMMITS} --date ${MECHANICS_VERSION_DATE}
          --plain ${docs_out}/changelog --out ${docs_out}/changelog.gz
  DEPENDS ${docs_script} ${changelog_source} ${docs_out}/version.txt
  COMMENT "The changelog of ${MECHANICS_PACKAGE_VERSION}" VERBATIM)

add_custom_command(OUTPUT ${docs_out}/mechanics-test.1.gz ${docs_out}/mechanics-test.1
  COMMAND ${Python3_EXECUTABLE} ${docs_script} manpage
          --template ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.1.in
          --version ${MECHANICS_PACKAGE_VERSION} --date ${MECHANICS_VERSION_DATE}
          --plain ${docs_out}/mechanics-test.1 --out ${docs_out}/mechanics-test.1.gz
  DEPENDS ${docs_script} ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.1.in
          ${docs_out}/version.txt
  COMMENT "The manual page of ${MECHANICS_PACKAGE_VERSION}" VERBATIM)

# The same page in Russian, for the manual's ru section.
add_custom_command(OUTPUT ${docs_out}/ru/mechanics-test.1.gz ${docs_out}/ru/mechanics-test.1
  COMMAND ${Python3_EXECUTABLE} ${docs_script} manpage
          --template ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.ru.1.in
          --version ${MECHANICS_PACKAGE_VERSION} --date ${MECHANICS_VERSION_DATE}
          --plain ${docs_out}/ru/mechanics-test.1 --out ${docs_out}/ru/mechanics-test.1.gz
  DEPENDS ${docs_script} ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.ru.1.in
          ${docs_out}/version.txt
  COMMENT "The Russian manual page of ${MECHANICS_PACKAGE_VERSION}" VERBATIM)

# The AppStream metadata, with this build's release, named after its component id as software
# centres look it up.
set(metainfo_source ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.metainfo.xml)
file(STRINGS ${metainfo_source} metainfo_id REGEX "^  <id>[^<]+</id>$")
string(REGEX REPLACE "^  <id>([^<]+)</id>$" "\\1" metainfo_id "${metainfo_id}")
if(NOT metainfo_id MATCHES "^[a-z0-9_.]+$")
  message(FATAL_ERROR "packaging/mechanics-test.metainfo.xml has no <id> line of its own.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo_source})
set(MECHANICS_METAINFO ${docs_out}/${metainfo_id}.metainfo.xml)
add_custom_command(OUTPUT ${MECHANICS_METAINFO}
  COMMAND ${Python3_EXECUTABLE} ${docs_script} metainfo --source ${metainfo_source}
          --version ${MECHANICS_PACKAGE_VERSION} --date ${MECHANICS_VERSION_DATE}
          --out ${MECHANICS_METAINFO}
  DEPENDS ${docs_script} ${metainfo_source} ${docs_out}/version.txt
  COMMENT "The AppStream metadata of ${MECHANICS_PACKAGE_VERSION}" VERBATIM)

add_custom_target(package_docs ALL DEPENDS ${docs_out}/copyright ${docs_out}/changelog.gz
                                           ${docs_out}/mechanics-test.1.gz
                                           ${docs_out}/ru/mechanics-test.1.gz
                                           ${MECHANICS_METAINFO})

# The desktop entry as written, and the version the menu's program is.
file(READ ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.desktop desktop_entry)
string(APPEND desktop_entry "X-Mechanics-Test-Version=${MECHANICS_PACKAGE_VERSION}\n")
file(CONFIGURE OUTPUT ${docs_out}/mechanics-test.desktop CONTENT "${desktop_entry}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/mechanics-test.desktop)
set(MECHANICS_DESKTOP_ENTRY ${docs_out}/mechanics-test.desktop)

include(GNUInstallDirs)
install(TARGETS mechanics-test RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MECHANICS_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MECHANICS_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/mechanics-test.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${docs_out}/mechanics-test.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs_out}/ru/mechanics-test.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
install(FILES ${docs_out}/copyright ${docs_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mechanics-test)

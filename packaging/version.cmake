# SPDX-License-Identifier: GPL-3.0-or-later
# The package's version: the project's version for a release build, and for a build from a
# later commit that version followed by +git<N>.<commit>, N the number of commits since the one
# that last set the project's VERSION line. Such a version sorts above the release's and above
# every earlier build's, so that a newer package always upgrades an installed one. A source tree
# without its git history (an export, a shallow clone) gets the plain version.
#
# Included by the project: mechanics_package_version(<source dir> <base version>) sets
# MECHANICS_PACKAGE_VERSION, MECHANICS_VERSION_COMMITS (N, 0 for a release) and
# MECHANICS_VERSION_COMMIT (the commit, empty without git) in the caller's scope;
# mechanics_msi_version(<base version> <commits> <variable>) gives the Windows Installer's form.
# As a script, `cmake -DSOURCE_DIR=<tree> -P version.cmake` prints the version of that tree, and
# with -DFORM=msi its Windows Installer form.

# The project's VERSION line, alone on its line in the top CMakeLists.txt.
set(MECHANICS_VERSION_LINE "^  VERSION [0-9]+[.][0-9]+[.][0-9]+$")

function(mechanics_package_version source_dir base_version)
  set(version ${base_version})
  set(commits 0)
  set(commit "")
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --show-toplevel
      OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH ${top} top)
      file(REAL_PATH ${source_dir} source)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --is-shallow-repository
        OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(
        COMMAND ${GIT_EXECUTABLE} -C ${source_dir} log -1 --format=%H --extended-regexp
                -G "${MECHANICS_VERSION_LINE}" -- CMakeLists.txt
        OUTPUT_VARIABLE release OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(shallow STREQUAL "true")
        message(WARNING "A shallow clone does not hold the commit that set the version; the "
                        "package gets the plain version ${base_version}.")
      elseif(release STREQUAL "")
        message(WARNING "No commit sets the project's VERSION line; the package gets the plain "
                        "version ${base_version}.")
      else()
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-list --count ${release}..HEAD
          OUTPUT_VARIABLE commits OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --short=10 HEAD
          OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(commits GREATER 0)
          set(version "${base_version}+git${commits}.${commit}")
        endif()
        # Configured again when the checked-out commit moves.
        foreach(path HEAD logs/HEAD)
          execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --git-path ${path}
            OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
          if(NOT IS_ABSOLUTE ${file})
            set(file ${source_dir}/${file})
          endif()
          if(EXISTS ${file} AND NOT CMAKE_SCRIPT_MODE_FILE)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
          endif()
        endforeach()
      endif()
    endif()
  endif()
  set(MECHANICS_PACKAGE_VERSION ${version} PARENT_SCOPE)
  set(MECHANICS_VERSION_COMMITS ${commits} PARENT_SCOPE)
  set(MECHANICS_VERSION_COMMIT "${commit}" PARENT_SCOPE)
endfunction()

# Windows Installer compares only three numbers, major.minor.build, each at most 255, 255 and
# 65535, and a newer package must compare above an older one for the upgrade to replace it. The
# release's major and minor stay; build is the patch times 1000 plus the commits since the
# release: 1.0.0+git38.<commit> is 1.0.38, the release 1.0.1 is 1.0.1000, above every build of
# 1.0.0. A version that does not fit (a thousand commits without a release, a patch above 65)
# sets the variable to "" and MECHANICS_MSI_VERSION_PROBLEM to why.
function(mechanics_msi_version base_version commits result)
  string(REPLACE "." ";" numbers ${base_version})
  list(GET numbers 0 major)
  list(GET numbers 1 minor)
  list(GET numbers 2 patch)
  math(EXPR build "${patch} * 1000 + ${commits}")
  set(problem "")
  if(major GREATER 255 OR minor GREATER 255)
    set(problem "${base_version}: Windows Installer allows at most 255 for major and minor")
  elseif(commits GREATER_EQUAL 1000)
    string(CONCAT problem "${commits} commits since ${base_version}: a release (a raised "
                  "VERSION) is due before the Windows Installer version can count more")
  elseif(build GREATER 65535)
    string(CONCAT problem "${base_version}: Windows Installer allows a build number of at most "
                  "65535, and so a patch of at most 65 here")
  endif()
  if(problem STREQUAL "")
    set(${result} "${major}.${minor}.${build}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
  set(MECHANICS_MSI_VERSION_PROBLEM "${problem}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND NOT CMAKE_PARENT_LIST_FILE STREQUAL CMAKE_SCRIPT_MODE_FILE)
  # Run as a script: the base version read from the tree's own project() call.
  file(STRINGS ${SOURCE_DIR}/CMakeLists.txt line REGEX "${MECHANICS_VERSION_LINE}" LIMIT_COUNT 1)
  string(REGEX REPLACE "^ *VERSION " "" base ${line})
  mechanics_package_version(${SOURCE_DIR} ${base})
  set(printed ${MECHANICS_PACKAGE_VERSION})
  if(FORM STREQUAL "msi")
    mechanics_msi_version(${base} ${MECHANICS_VERSION_COMMITS} printed)
    if(printed STREQUAL "")
      message(FATAL_ERROR "${MECHANICS_MSI_VERSION_PROBLEM}")
    endif()
  endif()
  # On standard output, apart from any warning.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${printed}")
endif()

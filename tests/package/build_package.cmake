# SPDX-License-Identifier: GPL-3.0-or-later
# The package that the package's test checks and the end-to-end test installs, built as `make
# package` builds it, so that a plain `ctest` after a build checks the build's own package. One
# newer than the program is taken as it is: `make test` has just built it.
#   cmake -DBUILD=<build folder> -DDEB=<package> -DPROGRAM=<program> -P this
if(EXISTS "${DEB}" AND NOT "${PROGRAM}" IS_NEWER_THAN "${DEB}")
  message(STATUS "${DEB} is newer than the program: checked as it is")
  return()
endif()
# The build's package target: what is out of date is built first, as `make package` does.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" --target package
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the package was not built (${built})")
endif()

# SPDX-License-Identifier: GPL-3.0-or-later
# The package that the package's test checks and the end-to-end test installs, built as `make
# package` builds it, so that a plain `ctest` after a build checks the build's own package. One
# newer than the program and than everything it is packaged from (packaging/, the package's
# settings in CMakeLists.txt and as configured) is taken as it is: `make test` has just built it.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DDEB=<package> -DPROGRAM=<program>
#         -P this
file(GLOB packaging LIST_DIRECTORIES false "${SOURCE}/packaging/*")
set(stale)
foreach(input "${PROGRAM}" "${SOURCE}/CMakeLists.txt" "${BUILD}/CPackConfig.cmake" ${packaging})
  if(NOT EXISTS "${DEB}" OR "${input}" IS_NEWER_THAN "${DEB}")
    set(stale "${input}")
    break()
  endif()
endforeach()
if(NOT stale)
  message(STATUS "${DEB} is newer than the program and its packaging: checked as it is")
  return()
endif()
message(STATUS "${DEB} built again: older than ${stale}")
# The build's package target: what is out of date is built first, as `make package` does.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" --target package
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the package was not built (${built})")
endif()

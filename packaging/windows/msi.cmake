# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows Installer package from mechanics-test.wxs.in with Debian's wixl and msibuild
# (msitools). Run at build time:
#   cmake -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DWXS=<mechanics-test.wxs.in> -DOUT=<package>
#         -DSTAGE=<folder> -DARCH=<x64|x86> -DOTHER_PACKAGE=<the other program's package's name>
#         -DVERSION=<a.b.c> -DPRODUCT=<name> -DVENDOR=<publisher>
#         -DUPGRADE_CODE=<the program's upgrade code> -DPROGRAM=<the .exe> -DICON=<.ico> -DLICENCES_DIR=<folder> -P msi.cmake
# VERSION is the Windows Installer form of the program's version (version.cmake); STAGE a folder
# of the build's own, made anew, where the package is put together; ARCH the program's: the x64
# one (Qt 6) or the 32-bit one (Qt 5.15); OTHER_PACKAGE the file name of the other one's package,
# which the refusal where this one's program cannot run names.
foreach(var WIXL MSIBUILD WXS OUT STAGE ARCH OTHER_PACKAGE VERSION PRODUCT VENDOR UPGRADE_CODE
            PROGRAM ICON LICENCES_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "msi.cmake: ${var} is not set")
  endif()
endforeach()
# Where each program runs (docs/windows-versions.md), as a launch condition and its Russian
# refusal: the x64 one (Qt 6) on 64-bit Windows 10 1809 and later, by Windows' build number
# (WINDOWS_BUILD_NUMBER, read from the registry; Windows itself refuses a 64-bit package on 32-bit
# Windows before any condition is read); the x86 one on Windows 7 SP1 and later.
if(ARCH STREQUAL x64)
  set(WIN64 yes)
  set(PROGRAM_FILES ProgramFiles64Folder)
  set(TEMPLATE_PLATFORM x64)
  set(WINDOWS_CONDITION "(VersionNT64 AND WINDOWS_BUILD_NUMBER >= 17763)")
  set(WINDOWS_MESSAGE "Программа «${PRODUCT}» из этого пакета работает на 64-разрядной Windows 10 версии 1809 и новее и на Windows 11. Здесь установите её из пакета ${OTHER_PACKAGE} (Windows 7 SP1 и новее).")
elseif(ARCH STREQUAL x86)
  set(WIN64 no)
  set(PROGRAM_FILES ProgramFilesFolder)
  set(TEMPLATE_PLATFORM Intel)
  set(WINDOWS_CONDITION "(VersionNT > 601 OR (VersionNT = 601 AND ServicePackLevel >= 1))")
  set(WINDOWS_MESSAGE "Программа «${PRODUCT}» работает на Windows 7 SP1 и более новых Windows, а здесь Windows старше. Пакет ${OTHER_PACKAGE} — для 64-разрядной Windows 10 версии 1809 и новее.")
else()
  message(FATAL_ERROR "msi.cmake: ARCH ${ARCH} is neither x64 nor x86")
endif()
if(NOT VERSION MATCHES "^[0-9]+[.][0-9]+[.][0-9]+$")
  message(FATAL_ERROR "msi.cmake: VERSION ${VERSION} is not of the form major.minor.build")
endif()

# The identifiers are made from the upgrade code by name (SHA-1 UUIDs), so that the same input always
# gives the same identifiers: one product code for each version of each program, and for each
# installed file one component identifier that stays from version to version, as Windows
# Installer asks; the two programs' packages install into different folders, and have their
# own. (The x64 package's are those it had when it was the only one.)
function(uuid name result)
  if(ARCH STREQUAL x86)
    string(PREPEND name "x86 ")
  endif()
  string(UUID id NAMESPACE ${UPGRADE_CODE} NAME "${name}" TYPE SHA1 UPPER)
  set(${result} ${id} PARENT_SCOPE)
endfunction()
uuid("product ${VERSION}" PRODUCT_CODE)
uuid("component mechanics-test.exe" PROGRAM_COMPONENT)

# wixl takes its files by paths relative to where it runs, and no text but ASCII on its command
# line: the package's files and its description are put together in a folder of their own.
set(stage ${STAGE})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${PROGRAM} ${stage}/mechanics-test.exe)
file(COPY_FILE ${ICON} ${stage}/mechanics-test.ico)
file(COPY ${LICENCES_DIR}/ DESTINATION ${stage}/licences)
configure_file(${WXS} ${stage}/mechanics-test.wxs @ONLY)

# The licences folder as it is: a component for each of its files, LICENCE<n>.TXT its short name.
file(GLOB licences RELATIVE ${stage}/licences ${stage}/licences/*)
list(SORT licences)
if(licences STREQUAL "")
  message(FATAL_ERROR "msi.cmake: no licences in ${LICENCES_DIR}")
endif()
set(components "")
set(refs "")
set(n 0)
foreach(name IN LISTS licences)
  if(IS_DIRECTORY ${stage}/licences/${name})
    message(FATAL_ERROR "msi.cmake: the licences folder holds files only, not ${name}")
  endif()
  math(EXPR n "${n} + 1")
  uuid("component licences/${name}" guid)
  string(APPEND components
    "      <Component Id=\"Licence${n}\" Guid=\"${guid}\" Win64=\"${WIN64}\">\n"
    "        <File Id=\"Licence${n}\" Name=\"LICENCE${n}.TXT|${name}\"\n"
    "              Source=\"licences/${name}\" KeyPath=\"yes\"/>\n"
    "      </Component>\n")
  string(APPEND refs "      <ComponentRef Id=\"Licence${n}\"/>\n")
endforeach()
file(WRITE ${stage}/licences.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"LICENCES\">
${components}    </DirectoryRef>
    <ComponentGroup Id=\"Licences\">
${refs}    </ComponentGroup>
  </Fragment>
</Wix>
")

# The package's texts are Russian, in Windows' Cyrillic code page 1251. msitools convert them to
# the code page of the language WINDOWS_LANGUAGE names, but leave the database's own code page
# unset (the reading computer's then); _ForceCodepage sets it, and the summary its template's
# language, which wixl leaves English. wixl also makes every custom action a deferred one and
# puts it at the end, whatever the source says: the one that sets a property is made an
# immediate one (type 51) right after CostFinalize (1000), where the folders are known.
set(ENV{WINDOWS_LANGUAGE} ru)
file(WRITE ${stage}/_ForceCodepage.idt "\r\n\r\n1251\t_ForceCodepage\r\n")
file(REMOVE ${OUT})
# wixl notes "unimplemented" for every plain (not advertised) shortcut, though it writes the
# shortcut in full: that note is left out of what it says.
execute_process(COMMAND ${WIXL} --arch ${ARCH} -o ${OUT} mechanics-test.wxs licences.wxs
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed ERROR_VARIABLE said)
string(REGEX REPLACE "[^\n]*: unimplemented\n" "" said "${said}")
string(STRIP "${said}" said)
if(said)
  message("${said}")
endif()
if(NOT failed)
  execute_process(COMMAND ${MSIBUILD} ${OUT} -i _ForceCodepage.idt
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
endif()
if(NOT failed)
  execute_process(COMMAND ${MSIBUILD} ${OUT} -s "${PRODUCT} ${VERSION}" "${VENDOR}" "${TEMPLATE_PLATFORM};1049"
                  RESULT_VARIABLE failed)
endif()
# wixl's major upgrade finds the versions below its own only (attributes 1: migrate the
# features, maximum exclusive): its row is made again with 513, which takes in its own version
# too (msidbUpgradeAttributesVersionMaxInclusive, 512; the attributes are part of the row's key),
# so that either program's package replaces the other's of the same version, which has another
# product code. A package never finds itself: Windows Installer looks for related products on a
# first installation only.
if(NOT failed)
  execute_process(COMMAND ${MSIBUILD} ${OUT}
    -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${UPGRADE_CODE}}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')"
    -q "UPDATE `CustomAction` SET `Type` = 51 WHERE `Action` = 'SetInstallLocation'"
    -q "UPDATE `InstallExecuteSequence` SET `Sequence` = 1001 WHERE `Action` = 'SetInstallLocation'"
    RESULT_VARIABLE failed)
endif()
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "msi.cmake: making ${OUT} failed")
endif()

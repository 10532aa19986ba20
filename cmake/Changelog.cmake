# SPDX-License-Identifier: MIT
# Reads CHANGELOG.md, the one record of the clock's releases, into what the metadata and the
# Debian package show of them:
#   ZOZEDUV_RELEASE_DATE        the newest release's date, YYYY-MM-DD
#   ZOZEDUV_METAINFO_RELEASES   the AppStream <release> elements, newest first
#   ${CMAKE_BINARY_DIR}/doc/changelog.Debian   the Debian changelog, for Debian revision
#                               ZOZEDUV_DEBIAN_REVISION and maintainer ZOZEDUV_MAINTAINER
# and stops the configuration when the newest release is not the project's version.

set(changelog_file ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_file})
file(READ ${changelog_file} changelog_text)
# A ';' would split CMake's list of lines: it is carried through as a mark and put back at the end.
string(REPLACE ";" "%SEMICOLON%" changelog_text "${changelog_text}")
string(REPLACE "\n" ";" changelog_lines "${changelog_text}")

# The day of the week of a date (Sakamoto's method), as the Debian changelog's date needs it.
function(zozeduv_weekday year month day out)
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    if(month LESS 3)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
    set(names Sun Mon Tue Wed Thu Fri Sat)
    list(GET names ${weekday} name)
    set(${out} ${name} PARENT_SCOPE)
endfunction()

function(zozeduv_xml_text text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(debian "")
set(releases "")
set(version "")
set(item_debian "")
set(item_xml "")
set(items_debian "")
set(items_xml "")
set(line_number 0)

# Adds the item being read to its release.
macro(zozeduv_end_item)
    if(NOT item_xml STREQUAL "")
        zozeduv_xml_text("${item_xml}" item_xml)
        string(APPEND items_xml "          <li>${item_xml}</li>\n")
        string(APPEND items_debian "${item_debian}\n")
    endif()
    set(item_debian "")
    set(item_xml "")
endmacro()

# Adds the release being read to both records.
macro(zozeduv_end_release)
    zozeduv_end_item()
    if(NOT version STREQUAL "")
        if(items_xml STREQUAL "")
            message(FATAL_ERROR "CHANGELOG.md: release ${version} lists no change")
        endif()
        string(APPEND releases "    <release version=\"${version}\" date=\"${date}\">\n"
               "      <description>\n        <ul>\n${items_xml}        </ul>\n"
               "      </description>\n    </release>\n")
        zozeduv_weekday(${year} ${month} ${day} weekday)
        math(EXPR month_index "${month} - 1")
        list(GET months ${month_index} month_name)
        string(APPEND debian
               "zozeduv (${version}-${ZOZEDUV_DEBIAN_REVISION}) unstable; urgency=medium\n\n"
               "${items_debian}\n"
               " -- ${ZOZEDUV_MAINTAINER}  ${weekday}, ${day} ${month_name} ${year} 00:00:00 +0000\n\n")
    endif()
    set(items_debian "")
    set(items_xml "")
endmacro()

foreach(line IN LISTS changelog_lines)
    math(EXPR line_number "${line_number} + 1")
    if(line MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        zozeduv_end_release()
        set(version ${CMAKE_MATCH_1})
        set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
        set(year ${CMAKE_MATCH_2})
        set(month ${CMAKE_MATCH_3})
        set(day ${CMAKE_MATCH_4})
        # Without their leading zeros, so that math() reads them as decimal numbers.
        string(REGEX REPLACE "^0" "" month ${month})
        string(REGEX REPLACE "^0" "" day ${day})
        if(NOT DEFINED ZOZEDUV_RELEASE_DATE)
            set(ZOZEDUV_RELEASE_DATE ${date})
            if(NOT version STREQUAL PROJECT_VERSION)
                message(FATAL_ERROR "CHANGELOG.md's newest release is ${version}, the project's "
                                    "version ${PROJECT_VERSION}: add the release to CHANGELOG.md")
            endif()
        endif()
    elseif(version STREQUAL "")
        # The title and the words before the first release.
    elseif(line MATCHES "^- (.+)$")
        zozeduv_end_item()
        set(item_debian "  * ${CMAKE_MATCH_1}")
        set(item_xml "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ].*)$" AND NOT item_xml STREQUAL "")
        string(APPEND item_debian "\n    ${CMAKE_MATCH_1}")
        string(APPEND item_xml " ${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
        zozeduv_end_item()
    else()
        message(FATAL_ERROR "CHANGELOG.md:${line_number}: not a release heading, an item or "
                            "an item's further line: ${line}")
    endif()
endforeach()
zozeduv_end_release()
if(NOT DEFINED ZOZEDUV_RELEASE_DATE)
    message(FATAL_ERROR "CHANGELOG.md names no release")
endif()

string(REPLACE "%SEMICOLON%" ";" ZOZEDUV_METAINFO_RELEASES "${releases}")
string(REPLACE "%SEMICOLON%" ";" debian "${debian}")
# The last entry's blank line goes: a changelog ends with its trailer line.
string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
# Written only when it changes, so that the package's copy is not made again at every run.
set(debian_file ${CMAKE_BINARY_DIR}/doc/changelog.Debian)
set(old_debian "")
if(EXISTS ${debian_file})
    file(READ ${debian_file} old_debian)
endif()
if(NOT old_debian STREQUAL debian)
    file(WRITE ${debian_file} "${debian}")
endif()

# SPDX-License-Identifier: MIT
# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree, before the Debian package is made:
# adds what only the package holds (the copyright, the changelogs, lintian's overrides), strips what Debian's tools strip, and finds the run-time
# dependencies. Other generators get the tree as cmake --install makes it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

# The copyright file and the changelogs, where Debian keeps a package's own.
set(doc ${stage}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_ZOZEDUV_LICENSE} ${doc}/copyright)
foreach(name changelog.gz changelog.Debian.gz)
    file(COPY_FILE ${CPACK_ZOZEDUV_DOC_DIR}/${name} ${doc}/${name})
endforeach()
file(CHMOD ${doc}/copyright ${doc}/changelog.gz ${doc}/changelog.Debian.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The tags lintian reports that are accepted, with the reasons.
set(overrides ${stage}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(COPY_FILE ${CPACK_ZOZEDUV_LINTIAN_OVERRIDES} ${overrides}/${CPACK_PACKAGE_NAME})
file(CHMOD ${overrides}/${CPACK_PACKAGE_NAME}
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# cpack has stripped the symbols; the compiler's notes and version strings go too.
set(binaries ${stage}/${CPACK_ZOZEDUV_PROGRAMDIR}/zozeduv
             ${stage}/${CPACK_ZOZEDUV_PROGRAMDIR}/libVbDSnd2.so)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${CPACK_ZOZEDUV_STRIP} --remove-section=.comment
                            --remove-section=.note ${binary}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not strip ${binary}")
    endif()
endforeach()

# The libraries the two need, as dpkg-shlibdeps names their packages (it wants a debian/control
# where it runs).
set(work ${CPACK_TOPLEVEL_DIRECTORY}/zozeduv-shlibdeps)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "")
execute_process(COMMAND dpkg-shlibdeps -O ${binaries}
                WORKING_DIRECTORY ${work}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${work})
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies (dpkg-dev installed?): ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_ZOZEDUV_EXTRA_DEPENDS}")

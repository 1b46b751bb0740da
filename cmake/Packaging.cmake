# The Debian package: cpack -G DEB in the build directory writes tandrel_<version>_<arch>.deb.
# Included last from the top-level CMakeLists.txt so every install rule is already known.

set(CPACK_PACKAGE_NAME "${TANDREL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${TANDREL_RELEASE}")
set(CPACK_PACKAGE_VENDOR "${TANDREL_DEVELOPER_NAME}")
set(CPACK_PACKAGE_CONTACT "${TANDREL_DEVELOPER_NAME} <${TANDREL_DEVELOPER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "food energy lookup for everyday Chinese foods")
# Debian wants the long description in lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tandrel looks up the food energy of everyday Chinese foods. Type a food
name, or part of one, and every line of its built-in table of 858 foods
that contains it is listed. A second page holds notes on daily energy
needs. The same search is available to scripts as tandrel-lookup.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories in the package are 0755 whatever the umask of the machine that builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TANDREL_MAKER_SITE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies (Qt, the C++ run-time) come from dpkg-shlibdeps. The window's text is
# Chinese, and nothing links a font, so a CJK font is named by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming | fonts-noto-cjk")
# Qt picks its Wayland plugin in a Wayland session, where it is installed, and falls back to X11
# through Xwayland where it is not. Nothing links the plugin, so it is named by hand; it is a
# recommendation because the window still works through Xwayland without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

set(CPACK_GENERATOR DEB)

# --- what Debian looks for beside the programs --------------------------------------------------
# Installed on every system: share/doc/tandrel is where others look as well.
set(_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${TANDREL_PACKAGE_NAME})

# The licence in Debian's machine-readable copyright format, made from LICENSE so that its text
# is kept in one place.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
if(NOT _licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)$")
    message(FATAL_ERROR "LICENSE no longer starts with a copyright line and the MIT licence "
        "text after it: res/debian/copyright.in, which names the licence Expat, must follow it")
endif()
set(TANDREL_COPYRIGHT "${CMAKE_MATCH_1}")
# A licence text in that format is indented by one blank, and an empty line is written ".".
string(STRIP "${CMAKE_MATCH_2}" _text)
string(REPLACE "\n" "\n " TANDREL_LICENSE_TEXT " ${_text}")
string(REGEX REPLACE "\n (\n|$)" "\n .\\1" TANDREL_LICENSE_TEXT "${TANDREL_LICENSE_TEXT}")
string(REGEX REPLACE "\n (\n|$)" "\n .\\1" TANDREL_LICENSE_TEXT "${TANDREL_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/res/debian/copyright.in
    ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${_doc_dir})

# The changelog is kept by hand, one entry per release; CI checks that its newest entry is this
# release (scripts/check-changelog.sh).
configure_file(${PROJECT_SOURCE_DIR}/res/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog
    COPYONLY)
tandrel_gzip(${PROJECT_BINARY_DIR}/debian/changelog _changelog_gz)
if(NOT _changelog_gz)
    message(FATAL_ERROR "gzip was not found (Debian package gzip): the changelog is installed "
        "compressed")
endif()
install(FILES ${_changelog_gz} DESTINATION ${_doc_dir})

# The programs go out stripped (CPACK_STRIP_FILES), and as Debian's own tools strip them: plain
# strip leaves the compilers' .comment and .note sections, which nothing reads.
if(UNIX AND CMAKE_STRIP)
    foreach(_program tandrel tandrel-lookup)
        if(TARGET ${_program})
            set(_installed "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${_program}>")
            install(CODE "
                if(CMAKE_INSTALL_DO_STRIP)
                    execute_process(COMMAND \"${CMAKE_STRIP}\"
                        --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_installed}\"
                        COMMAND_ERROR_IS_FATAL ANY)
                endif()")
        endif()
    endforeach()
endif()

include(CPack)

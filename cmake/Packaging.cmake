# The Debian package: cpack -G DEB in the build directory writes tandrel_<version>_<arch>.deb.
# Included last from the top-level CMakeLists.txt so every install rule is already known.

# A copy of the licence where Debian looks for it, and where other systems find it just as well.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tandrel
    RENAME copyright)

set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VERSION "${TANDREL_RELEASE}")
set(CPACK_PACKAGE_VENDOR "the Tandrel developers")
set(CPACK_PACKAGE_CONTACT "Tandrel developers <dev@tandrel.example>")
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

include(CPack)

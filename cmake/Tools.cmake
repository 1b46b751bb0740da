# The programs the build runs to draw the banner and turn the pictures into raw pixels, found when
# it is configured, so that a missing one is named with the Debian package that brings it before
# anything is built, not halfway through.
set(_tandrel_missing_tools "")
macro(_tandrel_find_tool var what package)
    find_program(${var} NAMES ${ARGN})
    if(NOT ${var})
        list(APPEND _tandrel_missing_tools "${what} (Debian package ${package})")
    endif()
endmacro()
_tandrel_find_tool(TANDREL_SH "sh" dash sh)
_tandrel_find_tool(TANDREL_RSVG_CONVERT "rsvg-convert" librsvg2-bin rsvg-convert)
# ImageMagick 7 is `magick`; Debian 12's ImageMagick 6 has only `convert`.
_tandrel_find_tool(TANDREL_IMAGEMAGICK "ImageMagick's magick or convert" imagemagick magick convert)
if(_tandrel_missing_tools)
    list(JOIN _tandrel_missing_tools ", " _tandrel_missing_tools)
    message(FATAL_ERROR "The window's pictures are drawn at build time, and these programs for "
        "that are missing: ${_tandrel_missing_tools}. Install them (scripts/dev.sh build does), "
        "or configure with -DTANDREL_BUILD_GUI=OFF to build only tandrel-lookup.")
endif()

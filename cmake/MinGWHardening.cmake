# The hardening a MinGW-w64 build can take, for every Windows target of ours (Qt's DLLs are built
# by scripts/windows/build-qt.sh with Qt's own flags).
#
# - Stack protector (-fstack-protector-strong) and _FORTIFY_SOURCE: given to the compiler only.
#   Given to the linker too, GCC would add -lssp and the programs would import libssp-0.dll, one
#   more DLL to ship; MinGW-w64 11 and later have __stack_chk_fail, __stack_chk_guard and the
#   __*_chk functions in libmingwex, which every program links statically anyway. An older
#   MinGW-w64 (Debian 12 has 10) lacks them: there GCC's libssp is linked in statically.
#   _FORTIFY_SOURCE=3 needs GCC's __builtin_dynamic_object_size (GCC 12 and later); MinGW-w64's
#   headers fall back to level 2 without it, and before 11 they have no fortified functions.
# - ASLR with 64-bit addresses (DYNAMIC_BASE, HIGH_ENTROPY_VA) and DEP (NX_COMPAT): binutils'
#   defaults for PE+ since 2.36, stated here so that no older or other linker leaves them out.
# scripts/windows/check-hardening.sh checks the built programs for all of them.
# Control Flow Guard is beyond GCC: only MSVC and Clang emit its check calls and tables
# (docs/PACKAGING.md).
include(CheckCXXSourceCompiles)

add_compile_options(-fstack-protector-strong)
# Fortifying needs the optimiser; a Debug build would only get a warning from the headers.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=3>")
add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)

# Whether the C run-time's static library answers the stack protector's calls by itself.
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
extern "C" void __stack_chk_fail(void);
extern "C" void *__stack_chk_guard;
int main() { if (!__stack_chk_guard) __stack_chk_fail(); return 0; }
]] TANDREL_MINGWEX_HAS_SSP)
unset(CMAKE_REQUIRED_QUIET)
if(NOT TANDREL_MINGWEX_HAS_SSP)
    # At the end of every link line, after the objects that call it, and by its path, so that
    # no libssp-0.dll is imported and -static links stay static.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
        OUTPUT_VARIABLE _libssp OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_libssp}" OR NOT EXISTS "${_libssp}")
        message(FATAL_ERROR "Neither MinGW-w64's libmingwex nor GCC's libssp.a has the stack "
            "protector's functions")
    endif()
    string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " \"${_libssp}\"")
    message(STATUS "MinGW-w64's libmingwex has no stack protector: GCC's libssp is linked in")
endif()

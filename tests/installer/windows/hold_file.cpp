// Holds a file open the way a running program holds its own image and DLLs, for the installer's
// checks under Wine (tests/wine/wine_installer_test.py): no other process may open it, for
// writing or deleting, until this one lets go.
//
//   hold_file.exe FILE   opens FILE with no sharing, prints "held", waits for a line (or the end)
//                        on standard input, closes FILE, prints "released"; exit 0. Exit 1,
//                        saying why, when FILE cannot be opened.

#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: hold_file.exe FILE\n", stderr);
        return 1;
    }
    // Read access is enough: with a share mode of 0, every other open of the file fails with a
    // sharing violation, whatever access it asks for.
    const HANDLE file = CreateFileW(
        argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    // The handle is closed before "released" is printed, so whoever reads that knows the file
    // is free again, without waiting for this process to be reaped.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {}
    CloseHandle(file);
    std::puts("released");
    std::fflush(stdout);
    return 0;
}

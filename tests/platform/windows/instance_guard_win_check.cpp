// The single-instance claim on Windows, across processes, as a program of its own: CI builds it
// with MinGW and runs it under Wine, which implements named mutexes per session as Windows does.
//
//   instance_guard_win_check.exe             claims "Tandrel", then starts itself as a child for
//                                            each case below; exit 0 when all went as expected
//   instance_guard_win_check.exe NAME        the child: claims NAME, exit 10 if that worked,
//                                            11 if it was refused
//
// The parent holds its claim until it ends, as the program does.

#include "tandrel/platform/instance_guard.h"
#include "tandrel/platform/wide_win.h"
#include "tandrel/text/utf.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

constexpr int kClaimed = 10;
constexpr int kRefused = 11;

struct Case {
    const wchar_t* name;
    int exitCode;
    const char* why;
};

// The second row shows the first is refused because of the parent's claim, not because a child
// can never claim.
constexpr Case kCases[] = {
    { L"Tandrel", kRefused, "a second process claiming the held name is refused" },
    { L"Tandrel-check-free-name", kClaimed, "a name nobody holds is granted" },
};

int runChild(const std::wstring& self, const wchar_t* name, DWORD& exitCode)
{
    std::wstring commandLine = L"\"" + self + L"\" " + name;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
    const bool ok = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return ok ? 0 : -1;
}

int parent()
{
    if (!tandrel::platform::claimSingleInstance("Tandrel")) {
        std::puts("FAIL: the first claim of \"Tandrel\" was refused");
        return 1;
    }
    std::puts("ok: the first claim of \"Tandrel\" is granted");

    std::wstring self(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        std::puts("FAIL: cannot find this program's own path");
        return 1;
    }
    self.resize(length);

    int failures = 0;
    for (const Case& c : kCases) {
        DWORD exitCode = 0;
        if (runChild(self, c.name, exitCode) != 0) {
            std::printf("FAIL: %s: the child did not run to its end\n", c.why);
            ++failures;
        } else if (exitCode != static_cast<DWORD>(c.exitCode)) {
            std::printf(
                "FAIL: %s: child exit code %lu, expected %d\n", c.why, exitCode, c.exitCode);
            ++failures;
        } else {
            std::printf("ok: %s\n", c.why);
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2) {
        // The child: the name comes back to UTF-8 the way the program passes its product name.
        const auto name = tandrel::text::utf16ToUtf8Strict(tandrel::platform::fromWide(argv[1]));
        if (!name || name->empty())
            return 1;
        return tandrel::platform::claimSingleInstance(*name) ? kClaimed : kRefused;
    }
    return parent();
}

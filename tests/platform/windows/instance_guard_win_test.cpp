// The single-instance claim on Windows, across processes: CI builds these tests with MinGW and
// runs them under Wine, which implements named mutexes per session as Windows does.
//
// Each test claims "Tandrel" in its own process, as the program does, and holds the claim until
// the process ends; a second process, this program started again with --claim NAME, then claims
// NAME and says by its exit code whether it got it.

#include "case_name.h"
#include "tandrel/platform/instance_guard.h"
#include "tandrel/platform/wide_win.h"
#include "tandrel/text/utf.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD kClaimed = 10;
constexpr DWORD kRefused = 11;
constexpr DWORD kNotRun = 0xffffffff;

// The first claim of this process, made once however many tests run in it.
bool holdsTheProductName()
{
    static const bool held = tandrel::platform::claimSingleInstance("Tandrel");
    return held;
}

// This program again, claiming `name`: its exit code, or kNotRun when it did not run to its end.
DWORD claimInAnotherProcess(const wchar_t* name)
{
    std::wstring self(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return kNotRun;
    self.resize(length);
    std::wstring commandLine = L"\"" + self + L"\" --claim " + name;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            nullptr, &startup, &process))
        return kNotRun;
    CloseHandle(process.hThread);
    DWORD exitCode = kNotRun;
    const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &exitCode))
        exitCode = kNotRun;
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return exitCode;
}

struct ClaimCase {
    const char* name;
    const wchar_t* claimed;
    DWORD exitCode;
};

// The second row shows the first is refused because of this process's claim, not because a
// second process can never claim.
constexpr ClaimCase kClaimCases[] = {
    { "HeldNameRefused", L"Tandrel", kRefused },
    { "FreeNameGranted", L"Tandrel-check-free-name", kClaimed },
};

// A failure names its row, not the row's bytes.
void PrintTo(const ClaimCase& c, std::ostream* out) { *out << c.name; }

class InstanceGuardWin : public testing::TestWithParam<ClaimCase> {};

TEST_P(InstanceGuardWin, SecondProcess)
{
    ASSERT_TRUE(holdsTheProductName()) << "the first claim of \"Tandrel\" was refused";
    const ClaimCase& c = GetParam();
    const DWORD exitCode = claimInAnotherProcess(c.claimed);
    ASSERT_NE(exitCode, kNotRun) << "the second process did not run to its end";
    EXPECT_EQ(exitCode, c.exitCode) << kClaimed << " is granted, " << kRefused << " refused";
}

INSTANTIATE_TEST_SUITE_P(
    , InstanceGuardWin, testing::ValuesIn(kClaimCases), tandrel::test::CaseName());

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"--claim") {
        // The name comes back to UTF-8 the way the program passes its product name.
        const auto name = tandrel::text::utf16ToUtf8Strict(tandrel::platform::fromWide(argv[2]));
        if (!name || name->empty())
            return 1;
        return tandrel::platform::claimSingleInstance(*name) ? kClaimed : kRefused;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

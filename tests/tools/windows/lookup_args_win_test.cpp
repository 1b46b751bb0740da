// tandrel-lookup.exe as Windows starts it, with command lines no Linux shell can give: the
// arguments arrive in UTF-16, and one holding a lone surrogate must be refused as a key that is
// not UTF-8, as invalid bytes are on other systems, while well-formed keys are looked up. Each
// case starts the tandrel-lookup.exe beside this program with CreateProcessW and the key as its
// one argument, as a Windows parent does.

#include "case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <windows.h>

namespace {

constexpr char kRefusal[] = "the key is not valid UTF-8";

struct KeyCase {
    const char* name;
    const wchar_t* key;
    DWORD exitCode;
    bool refused;
};

constexpr KeyCase kKeyCases[] = {
    { "LoneHighSurrogateRefused", L"\xD800", 2, true },
    { "LoneLowSurrogateAfterACharacterRefused", L"\x82F9\xDC00", 2, true },
    { "SurrogatePairInTheWrongOrderRefused", L"\xDF4E\xD83C", 2, true },
    // 苹果
    { "ChineseKeyFound", L"\x82F9\x679C", 0, false },
    // U+1F34E, as a surrogate pair: well-formed, and in no row
    { "KeyOutsideTheBmpLookedUpNotFound", L"\xD83C\xDF4E", 1, false },
};

struct Run {
    DWORD exitCode;
    std::string out;
    std::string err;
};

// Everything the child writes to one pipe, read to its end.
std::string drain(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

std::wstring lookupBesideThisProgram()
{
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    program.resize(length);
    program.replace(program.find_last_of(L'\\') + 1, std::wstring::npos, L"tandrel-lookup.exe");
    return program;
}

// The run of `program` with `key`, or nothing when it did not run to its end.
std::optional<Run> run(const std::wstring& program, const wchar_t* key)
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
        return std::nullopt;
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return std::nullopt;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine = L"\"" + program + L"\" " + key;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process {};
    const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        0, nullptr, nullptr, &startup, &process);
    // Only the child holds the write ends now, so each read ends when the child does.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    std::optional<Run> done;
    if (started) {
        CloseHandle(process.hThread);
        Run r { 0, drain(outRead), drain(errRead) };
        const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
        if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &r.exitCode))
            done = r;
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return done;
}

// A failure names its row, not the row's bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class LookupArgsWin : public testing::TestWithParam<KeyCase> {};

TEST_P(LookupArgsWin, WideKey)
{
    const KeyCase& c = GetParam();
    const std::wstring program = lookupBesideThisProgram();
    ASSERT_FALSE(program.empty()) << "cannot find this program's own path";
    const auto done = run(program, c.key);
    ASSERT_TRUE(done) << "tandrel-lookup.exe did not run to its end";
    EXPECT_EQ(done->exitCode, c.exitCode) << "stderr: " << done->err;
    if (c.refused) {
        EXPECT_NE(done->err.find(kRefusal), std::string::npos)
            << "not refused as a key that is not UTF-8; stderr: " << done->err;
        EXPECT_EQ(done->out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(, LookupArgsWin, testing::ValuesIn(kKeyCases), tandrel::test::CaseName());

} // namespace

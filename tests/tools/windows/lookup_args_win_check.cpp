// tandrel-lookup.exe as Windows starts it, with command lines no Linux shell can give: the
// arguments arrive in UTF-16, and one holding a lone surrogate must be refused as a key that is
// not UTF-8, as invalid bytes are on other systems, while well-formed keys are looked up.
//
//   lookup_args_win_check.exe   runs the tandrel-lookup.exe beside it once for each case below;
//                               exit 0 when all went as expected

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

constexpr char kRefusal[] = "the key is not valid UTF-8";

struct Case {
    const wchar_t* key;
    DWORD exitCode;
    bool refused;
    const char* what;
};

constexpr Case kCases[] = {
    { L"\xD800", 2, true, "a lone high surrogate" },
    { L"\x82F9\xDC00", 2, true, "a lone low surrogate after a character" },
    { L"\xDF4E\xD83C", 2, true, "a surrogate pair in the wrong order" },
    { L"\x82F9\x679C", 0, false, "a Chinese key (苹果), found" },
    { L"\xD83C\xDF4E", 1, false, "a key outside the BMP (U+1F34E), well-formed, not found" },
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

bool run(const std::wstring& program, const wchar_t* key, DWORD& exitCode, std::string& out,
    std::string& err)
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)
        || !CreatePipe(&errRead, &errWrite, &inherit, 0))
        return false;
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
    bool ok = false;
    if (started) {
        CloseHandle(process.hThread);
        out = drain(outRead);
        err = drain(errRead);
        const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
        ok = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &exitCode);
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return ok;
}

} // namespace

int wmain()
{
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        std::puts("FAIL: cannot find this program's own path");
        return 1;
    }
    program.resize(length);
    program.replace(program.find_last_of(L'\\') + 1, std::wstring::npos, L"tandrel-lookup.exe");

    int failures = 0;
    for (const Case& c : kCases) {
        DWORD exitCode = 0;
        std::string out, err;
        if (!run(program, c.key, exitCode, out, err)) {
            std::printf("FAIL: %s: tandrel-lookup.exe did not run to its end\n", c.what);
            ++failures;
        } else if (exitCode != c.exitCode) {
            std::printf("FAIL: %s: exit code %lu, expected %lu (stderr: %s)\n", c.what, exitCode,
                c.exitCode, err.c_str());
            ++failures;
        } else if (c.refused && (err.find(kRefusal) == err.npos || !out.empty())) {
            std::printf("FAIL: %s: not refused as a key that is not UTF-8 (stderr: %s)\n", c.what,
                err.c_str());
            ++failures;
        } else {
            std::printf("ok: %s\n", c.what);
        }
    }
    return failures == 0 ? 0 : 1;
}

// UTF-8 and UTF-16 at the wide Win32 calls: well-formed text goes both ways unchanged, and
// ill-formed text of either kind has no result.

#include "tandrel/platform/utf16_win.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using tandrel::platform::utf16ToUtf8;
using tandrel::platform::utf8ToUtf16;

struct WellFormed {
    const char* what;
    std::string utf8;
    std::wstring utf16;
};

const WellFormed kWellFormed[] = {
    { "empty", "", L"" },
    { "ASCII", "vc 100", L"vc 100" },
    { "Chinese (苹果)", "\xE8\x8B\xB9\xE6\x9E\x9C", L"\x82F9\x679C" },
    { "outside the BMP (U+1F34E), a surrogate pair", "\xF0\x9F\x8D\x8E", L"\xD83C\xDF4E" },
    { "all lengths together", "a\xC3\xA9\xE8\x8B\xB9\xF0\x9F\x8D\x8E",
        L"a\x00E9\x82F9\xD83C\xDF4E" },
    { "the highest code points of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
        L"\x007F\x07FF\xFFFF\xDBFF\xDFFF" },
    { "a NUL inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3) },
};

TEST(Utf16Win, WellFormedTextGoesBothWaysUnchanged)
{
    for (const auto& c : kWellFormed) {
        SCOPED_TRACE(c.what);
        const auto utf16 = utf8ToUtf16(c.utf8);
        ASSERT_TRUE(utf16);
        EXPECT_EQ(*utf16, c.utf16);
        const auto utf8 = utf16ToUtf8(c.utf16);
        ASSERT_TRUE(utf8);
        EXPECT_EQ(*utf8, c.utf8);
    }
}

TEST(Utf16Win, IllFormedUtf16HasNoUtf8)
{
    const std::pair<const char*, std::wstring> cases[] = {
        { "a lone high surrogate", L"\xD800" },
        { "a lone low surrogate", L"\xDC00" },
        { "a high surrogate at the end, after text", L"\x82F9\xD83C" },
        { "a high surrogate before a character", L"\xD83Cx" },
        { "a pair in the wrong order", L"\xDF4E\xD83C" },
    };
    for (const auto& [what, utf16] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(utf16ToUtf8(utf16), std::nullopt);
    }
}

TEST(Utf16Win, IllFormedUtf8HasNoUtf16)
{
    const std::pair<const char*, std::string> cases[] = {
        { "a stray continuation byte", "\x80" },
        { "a byte that never occurs", "\xFF" },
        { "a sequence cut short, after text", "\xE8\x8B\xB9\xE6\x9E" },
        { "a lead byte before ASCII", "\xE8x" },
        { "an overlong form", "\xC0\xAF" },
        { "an encoded surrogate", "\xED\xA0\x80" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80" },
    };
    for (const auto& [what, utf8] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(utf8ToUtf16(utf8), std::nullopt);
    }
}

} // namespace

// UTF-8 and UTF-16 under the strict rule and the lenient one: well-formed text goes both ways
// unchanged under either, and each kind of ill-formed text is refused by one and replaced by the
// other. Runs on Windows too, where the same code serves the wide Win32 calls.

#include "tandrel/text/utf.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace tandrel::text;

const std::string kFffd = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

struct WellFormed {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

// The lowest and highest code points of each UTF-8 length sit where the decoder narrows its byte
// ranges; a slip there shows as an overlong form accepted or a real character refused.
const WellFormed kWellFormed[] = {
    { "empty", "", u"" },
    { "ASCII", "vc 100", u"vc 100" },
    { "Chinese (苹果)", "\xE8\x8B\xB9\xE6\x9E\x9C", u"\x82F9\x679C" },
    { "a 4-byte character (U+1F34E), a surrogate pair", "\xF0\x9F\x8D\x8E", u"\xD83C\xDF4E" },
    { "all lengths together", "a\xC3\xA9\xE8\x8B\xB9\xF0\x9F\x8D\x8E",
        u"a\x00E9\x82F9\xD83C\xDF4E" },
    { "the lowest code points of each length",
        std::string("\0\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10),
        std::u16string(u"\0\x0080\x0800\xD800\xDC00", 5) },
    { "the highest code points of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
        u"\x007F\x07FF\xFFFF\xDBFF\xDFFF" },
    { "just below and above the surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\xD7FF\xE000" },
    { "a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3) },
};

TEST(Utf, WellFormedTextGoesBothWaysUnchangedUnderEitherRule)
{
    for (const auto& c : kWellFormed) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8ToUtf16Strict(c.utf8), c.utf16);
        EXPECT_EQ(utf16ToUtf8Strict(c.utf16), c.utf8);
        EXPECT_EQ(utf8ToUtf16Lenient(c.utf8), c.utf16);
        EXPECT_EQ(utf16ToUtf8Lenient(c.utf16), c.utf8);
    }
}

TEST(Utf, LoneSurrogateRefusedStrictlyReplacedLeniently)
{
    const struct {
        const char* what;
        std::u16string utf16;
        std::string lenient;
    } cases[] = {
        { "a lone high surrogate", u"\xD800", kFffd },
        { "a lone low surrogate", u"\xDC00", kFffd },
        { "a high surrogate at the end, after text", u"\x82F9\xD83C", "\xE8\x8B\xB9" + kFffd },
        { "a high surrogate before a character", u"\xD83Cx", kFffd + "x" },
        { "a low surrogate after a character", u"x\xDF4E", "x" + kFffd },
        { "a pair in the wrong order", u"\xDF4E\xD83C", kFffd + kFffd },
        { "two high surrogates, then a pair", u"\xD83C\xD83C\xDF4E", kFffd + "\xF0\x9F\x8D\x8E" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16ToUtf8Strict(c.utf16), std::nullopt);
        EXPECT_EQ(utf16ToUtf8Lenient(c.utf16), c.lenient);
    }
}

// Each maximal ill-formed part becomes one U+FFFD: a sequence cut short is one part, while a byte
// that can never start or continue a character is a part of its own.
TEST(Utf, IllFormedUtf8RefusedStrictlyReplacedLeniently)
{
    const struct {
        const char* what;
        std::string utf8;
        std::u16string lenient;
    } cases[] = {
        { "a stray continuation byte", "\x80", u"\xFFFD" },
        { "a byte that never occurs", "\xFF", u"\xFFFD" },
        { "a sequence cut short, after text", "\xE8\x8B\xB9\xE6\x9E", u"\x82F9\xFFFD" },
        { "a 4-byte sequence cut short, then ASCII", "\xF0\x9F\x8Dx", u"\xFFFDx" },
        { "a lead byte before ASCII", "\xE8x", u"\xFFFDx" },
        { "an overlong form of '/'", "\xC0\xAF", u"\xFFFD\xFFFD" },
        { "an overlong 3-byte form", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD" },
        { "an encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD" },
        { "a bad byte between characters", "\xE8\x8B\xB9\xFE\xE6\x9E\x9C", u"\x82F9\xFFFD\x679C" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8ToUtf16Strict(c.utf8), std::nullopt);
        EXPECT_EQ(utf8ToUtf16Lenient(c.utf8), c.lenient);
    }
}

} // namespace

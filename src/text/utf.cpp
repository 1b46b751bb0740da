#include "tandrel/text/utf.h"

#include <cstddef>
#include <cstdint>

namespace tandrel::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One character read from the front of a text, or the length of the ill-formed part found there
// instead (at least one code unit), which a lenient caller replaces as a whole.
struct Read {
    char32_t cp;
    std::size_t length;
    bool ok;
};

// The byte ranges of well-formed UTF-8 (Unicode, table 3-7). Narrowing the second byte after E0,
// ED, F0 and F4 refuses overlong forms, encoded surrogates and values above U+10FFFF at the first
// byte that shows them, which is also where the maximal ill-formed subsequence ends.
Read readUtf8(std::string_view in)
{
    const auto b0 = static_cast<std::uint8_t>(in[0]);
    if (b0 < 0x80)
        return { b0, 1, true };
    int more = 0;
    char32_t cp = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2, cp = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;
        else if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3, cp = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return { 0, 1, false };
    }
    std::size_t length = 1;
    for (; more > 0; --more, ++length) {
        if (length == in.size())
            return { 0, length, false };
        const auto b = static_cast<std::uint8_t>(in[length]);
        if (b < low || b > high)
            return { 0, length, false };
        cp = (cp << 6) | (b & 0x3F);
        low = 0x80, high = 0xBF;
    }
    return { cp, length, true };
}

Read readUtf16(std::u16string_view in)
{
    const char16_t c = in[0];
    if (c < 0xD800 || c > 0xDFFF)
        return { c, 1, true };
    if (c <= 0xDBFF && in.size() > 1 && in[1] >= 0xDC00 && in[1] <= 0xDFFF)
        return { 0x10000 + ((char32_t(c) - 0xD800) << 10) + (in[1] - 0xDC00), 2, true };
    return { 0, 1, false };
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Both rules in one loop per direction, so they cannot come to disagree on what is well-formed.
std::optional<std::u16string> toUtf16(std::string_view in, bool replace)
{
    std::u16string out;
    out.reserve(in.size());
    while (!in.empty()) {
        const Read r = readUtf8(in);
        if (!r.ok && !replace)
            return std::nullopt;
        appendUtf16(out, r.ok ? r.cp : kReplacement);
        in.remove_prefix(r.length);
    }
    return out;
}

std::optional<std::string> toUtf8(std::u16string_view in, bool replace)
{
    std::string out;
    out.reserve(in.size() * 3);
    while (!in.empty()) {
        const Read r = readUtf16(in);
        if (!r.ok && !replace)
            return std::nullopt;
        appendUtf8(out, r.ok ? r.cp : kReplacement);
        in.remove_prefix(r.length);
    }
    return out;
}

} // namespace

std::optional<std::u16string> utf8ToUtf16Strict(std::string_view utf8)
{
    return toUtf16(utf8, false);
}

std::optional<std::string> utf16ToUtf8Strict(std::u16string_view utf16)
{
    return toUtf8(utf16, false);
}

std::u16string utf8ToUtf16Lenient(std::string_view utf8) { return *toUtf16(utf8, true); }

std::string utf16ToUtf8Lenient(std::u16string_view utf16) { return *toUtf8(utf16, true); }

} // namespace tandrel::text

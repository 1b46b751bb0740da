#include "process.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using tandrel::test::runProcess;

namespace {

const std::string kNotice = "对不起,没有查到您要的信息.\n";

struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string out; // for misuse: nothing at all
};

// Misuse says so in one line on standard error and prints nothing else; any other outcome
// prints its lines and nothing on standard error.
template <std::size_t N> void expectOutcomes(const Case (&cases)[N])
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = runProcess(TANDREL_LOOKUP_BIN, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        if (c.exitCode == 2) {
            EXPECT_FALSE(r.err.empty());
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

} // namespace

TEST(LookupCli, PrintsResultsAndSaysHowItWent)
{
    const Case cases[] = {
        { "a matching key", { "VC" }, 0, "572/100 (大卡/克) VC饼干\n" },
        { "case does not matter", { "vc" }, 0, "572/100 (大卡/克) VC饼干\n" },
        { "blanks are kept", { "  " }, 0, "100/67 (大卡/克)  狗母鱼\n" },
        { "a trailing blank is part of the key", { "苹果 " }, 1, kNotice },
        { "the empty key", { "" }, 1, kNotice },
        { "a key that starts with a dash", { "--", "-1" }, 1, kNotice },
        { "a dash key that matches", { "--", "/100 (大卡/克) VC" }, 0,
            "572/100 (大卡/克) VC饼干\n" },
        { "an emoji", { "\xF0\x9F\x8D\x8E" }, 1, kNotice },
        { "no key", {}, 2, "" },
        { "two keys", { "苹果", "梨" }, 2, "" },
        { "two keys after --", { "--", "a", "b" }, 2, "" },
        { "an unknown option", { "-x" }, 2, "" },
        { "a stray continuation byte", { "\x80" }, 2, "" },
        { "a truncated sequence", { "\xE8\x8B" }, 2, "" },
        { "an overlong slash", { "\xC0\xAF" }, 2, "" },
        { "an encoded surrogate", { "\xED\xA0\x80" }, 2, "" },
        { "beyond U+10FFFF", { "\xF4\x90\x80\x80" }, 2, "" },
    };
    expectOutcomes(cases);
}

TEST(LookupCli, PrintsEveryLineOfABroadKey)
{
    const auto r = runProcess(TANDREL_LOOKUP_BIN, { "大卡" });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("612/100 (大卡/克) 油炸土豆片\n"));
    EXPECT_TRUE(r.out.ends_with("\n15/100 (大卡/克) 韭菜花(腌)\n"));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 858);
    EXPECT_EQ(r.out.find("\n\n"), std::string::npos) << "no empty line";
}

TEST(LookupCli, HelpGoesToStandardOutput)
{
    const auto r = runProcess(TANDREL_LOOKUP_BIN, { "--help" });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("usage: tandrel-lookup"));
    EXPECT_NE(r.out.find("2 wrong use or the result could not be\nwritten."), std::string::npos);
}

// A full disk must not pass for a found result.
TEST(LookupCli, AFailedWriteExitsWithTwo)
{
    const auto r =
        runProcess("/bin/sh", { "-c", "exec \"$0\" 苹果 >/dev/full", TANDREL_LOOKUP_BIN });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tandrel-lookup: could not write the result\n");
}

TEST(LookupCli, HugeKeyIsSearchedNotRefused)
{
    const auto r = runProcess(TANDREL_LOOKUP_BIN, { std::string(100000, 'a') });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kNotice);
}

// Linux takes no single argument longer than 128 KiB (MAX_ARG_STRLEN, the end byte included), so
// these are the largest keys a caller can pass at all.
TEST(LookupCli, ArgumentsAtTheSizeLimitAreJudgedWhole)
{
    constexpr std::size_t kMax = 128 * 1024 - 1;
    std::string cjk;
    while (cjk.size() + 3 <= kMax)
        cjk += "饼";
    const Case cases[] = {
        { "valid, all Chinese", { cjk }, 1, kNotice },
        { "valid, a match and then more", { "vc" + std::string(kMax - 2, 'c') }, 1, kNotice },
        { "one stray byte at the end", { std::string(kMax - 1, 'a') + "\x80" }, 2, "" },
        { "a truncated sequence at the end", { cjk.substr(0, cjk.size() - 1) }, 2, "" },
        { "an invalid first byte", { "\xFF" + std::string(kMax - 1, 'a') }, 2, "" },
        { "a huge second key", { "vc", std::string(kMax, 'a') }, 2, "" },
    };
    expectOutcomes(cases);
}

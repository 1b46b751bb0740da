#include "lines.h"
#include "reference_search.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/lookup/search.h"

#include <gtest/gtest.h>
#include <string>

using namespace std::string_view_literals;

using tandrel::lookup::search;
using tandrel::test::referenceSearch;
using tandrel::test::utf8;

namespace {

struct Case {
    const char* what;
    std::u16string_view key;
    std::size_t count;
    std::u16string_view first = {}; // of a non-empty result
    std::u16string_view last = {};
};

const Case kTableCases[] = {
    { "the prompt's example", u"苹果", 17, u"336/100 (大卡/克) 苹果脯",
        u"39/100 (大卡/克) 苹果罐头" },
    { "part of the unit tag", u"大卡", 858, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "one character of the tag", u"克", 858, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "the whole tag", u"(大卡/克)", 858, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "a solidus", u"/", 858, u"612/100 (大卡/克) 油炸土豆片", u"15/100 (大卡/克) 韭菜花(腌)" },
    { "an opening parenthesis", u"(", 858, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "a closing parenthesis", u")", 858, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "one blank", u" ", 858, u"612/100 (大卡/克) 油炸土豆片", u"15/100 (大卡/克) 韭菜花(腌)" },
    { "figures as well as portions", u"100", 494, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "portions of 100 only", u"/100", 489, u"612/100 (大卡/克) 油炸土豆片",
        u"15/100 (大卡/克) 韭菜花(腌)" },
    { "energy of 100", u"100/", 6, u"100/95 (大卡/克) 牛肉(前腱)",
        u"100/61 (大卡/克) 鳙鱼(胖头鱼)" },
    { "lower case", u"vc", 1, u"572/100 (大卡/克) VC饼干", u"572/100 (大卡/克) VC饼干" },
    { "upper case", u"VC", 1, u"572/100 (大卡/克) VC饼干", u"572/100 (大卡/克) VC饼干" },
    { "mixed case", u"Vc", 1, u"572/100 (大卡/克) VC饼干", u"572/100 (大卡/克) VC饼干" },
    { "mixed case the other way", u"vC", 1, u"572/100 (大卡/克) VC饼干",
        u"572/100 (大卡/克) VC饼干" },
    { "letters and ideographs", u"vc饼干", 1, u"572/100 (大卡/克) VC饼干",
        u"572/100 (大卡/克) VC饼干" },
    { "one letter", u"v", 2, u"51/100 (大卡/克) 牛奶(强化VA,VD)", u"572/100 (大卡/克) VC饼干" },
    { "full-width letters do not fold", u"\uFF56\uFF43", 0 },
    { "a leading blank", u" 苹果", 4, u"336/100 (大卡/克) 苹果脯", u"39/100 (大卡/克) 苹果罐头" },
    { "a trailing blank", u"苹果 ", 0 },
    { "two blanks", u"  ", 1, u"100/67 (大卡/克)  狗母鱼", u"100/67 (大卡/克)  狗母鱼" },
    { "a blank and a name", u" 狗母鱼", 1, u"100/67 (大卡/克)  狗母鱼",
        u"100/67 (大卡/克)  狗母鱼" },
    { "a name in two groups", u"芥菜头", 2, u"33/83 (大卡/克) 芥菜头", u"38/100 (大卡/克) 芥菜头" },
    { "a name twice in a row", u"红菜苔", 2, u"29/98 (大卡/克) 红菜苔", u"29/52 (大卡/克) 红菜苔" },
    { "a blank inside a name", u"蒸, 籼米", 1, u"114/100 (大卡/克) 米饭(蒸, 籼米)",
        u"114/100 (大卡/克) 米饭(蒸, 籼米)" },
    { "the same without its blank", u"蒸,籼米", 0 },
    { "one character", u"蒸", 5, u"233/100 (大卡/克) 馒头(蒸,标准粉)",
        u"320/100 (大卡/克) 蛋糕(蒸)" },
    { "digits in names", u"6度", 2, u"91/100 (大卡/克) 红葡萄酒(16度)",
        u"35/100 (大卡/克) 北京6度特制啤酒" },
    { "a short name inside longer ones", u"杏", 6, u"514/100 (大卡/克) 杏仁",
        u"207/100 (大卡/克) 杏丁蘑" },
    { "a short name inside many", u"鸭", 25, u"50/76 (大卡/克) 鸭广梨",
        u"897/100 (大卡/克) 鸭油(炼)" },
    { "the empty key", u"", 0 },
    { "longer than every line", u"12345678901234567890123456", 0 },
    { "a line break", u"\n", 0 },
    { "across two lines", u"油炸土豆片\n\n531", 0 },
    { "a NUL", u"大卡\0"sv, 0 },
};

} // namespace

TEST(Search, OverTheCalorieTable)
{
    const auto table = tandrel::data::calorieTable();
    for (const auto& c : kTableCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + utf8(c.key));
        const auto found = search(table, c.key);
        ASSERT_EQ(found.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(found.front(), c.first);
            EXPECT_EQ(found.back(), c.last);
        }
        EXPECT_EQ(found, referenceSearch(table, c.key));
    }
}

TEST(Search, AppleListsItsSeventeenLinesInTableOrder)
{
    const std::u16string_view expected[] = {
        u"336/100 (大卡/克) 苹果脯",
        u"277/100 (大卡/克) 苹果酱",
        u"59/84 (大卡/克) 红元帅苹果",
        u"57/85 (大卡/克) 红星苹果",
        u"55/80 (大卡/克) 黄元帅苹果",
        u"54/78 (大卡/克) 国光苹果",
        u"50/86 (大卡/克) 倭锦苹果",
        u"49/80 (大卡/克) 青香蕉苹果",
        u"49/87 (大卡/克) 红香蕉苹果",
        u"49/88 (大卡/克) 黄香蕉苹果",
        u"46/86 (大卡/克) 祝光苹果",
        u"45/85 (大卡/克) 红富士苹果",
        u"43/84 (大卡/克) 红玉苹果",
        u"44/90 (大卡/克) 印度苹果",
        u"45/86 (大卡/克) 伏苹果",
        u"48/94 (大卡/克) 苹果梨",
        u"39/100 (大卡/克) 苹果罐头",
    };
    const auto found = search(tandrel::data::calorieTable(), u"苹果");
    EXPECT_EQ(found, std::vector<std::u16string_view>(std::begin(expected), std::end(expected)));
}

TEST(Search, OverASmallLineList)
{
    // Lower-case letters in the lines, a key several times in one line, and lines long enough
    // that the block-wise scan and its tail both come into play.
    const std::u16string_view lines = u"alpha beta\n\nALPHA alpha alpha\nxa\nby\n"
                                      u"0123456789012345678901234567890123456789 gamma";
    const struct {
        std::u16string_view key;
        std::vector<std::u16string_view> expected;
    } cases[] = {
        { u"ALPHA", { u"alpha beta", u"ALPHA alpha alpha" } },
        { u"alPha a", { u"ALPHA alpha alpha" } },
        { u"Gamma", { u"0123456789012345678901234567890123456789 gamma" } },
        { u"a\nb", {} },
        { u"xa", { u"xa" } },
        { u"ta\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.key));
        EXPECT_EQ(search(lines, c.key), c.expected);
        EXPECT_EQ(search(lines, c.key), referenceSearch(lines, c.key));
    }
}

TEST(Search, ReturnsViewsIntoTheLinesItWasGiven)
{
    const auto table = tandrel::data::calorieTable();
    for (const auto line : search(table, u"大卡")) {
        EXPECT_GE(line.data(), table.data());
        EXPECT_LE(line.data() + line.size(), table.data() + table.size());
    }
}

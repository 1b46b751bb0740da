#include "lines.h"
#include "tandrel/data/calorie_table.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using tandrel::test::splitLines;
using tandrel::test::utf8;

namespace {

const std::vector<std::u16string_view>& table()
{
    static const auto lines = splitLines(tandrel::data::calorieTable());
    return lines;
}

// The entry line's fields, taken apart only to check the table's shape.
struct Entry {
    int energy = 0;
    int portion = 0;
    int energyDigits = 0;
    std::u16string_view gap; // between the unit tag and the name
    std::u16string_view name;
};

int number(std::u16string_view s, int& digits)
{
    int n = 0;
    digits = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
        ++digits;
    }
    return (digits == 0 || s[0] == u'0') ? -1 : n;
}

Entry parse(std::u16string_view line)
{
    Entry e;
    const auto slash = line.find(u'/');
    const auto tag = line.find(u" (大卡/克) ");
    int portionDigits = 0;
    e.energy = number(line.substr(0, slash), e.energyDigits);
    e.portion = number(line.substr(slash + 1, tag - slash - 1), portionDigits);
    const auto afterTag = tag + 7; // " (大卡/克)" is seven units
    const auto nameStart = line.find_first_not_of(u' ', afterTag);
    e.gap = line.substr(afterTag, nameStart - afterTag);
    e.name = line.substr(nameStart);
    return e;
}

} // namespace

TEST(CalorieTable, HasEntriesAtEvenLinesAndEmptySeparatorsBetween)
{
    const auto& t = table();
    ASSERT_EQ(t.size(), tandrel::data::kCalorieTableLineCount);
    ASSERT_EQ(t.size(), 1715u);
    EXPECT_EQ(t.front(), u"612/100 (大卡/克) 油炸土豆片");
    EXPECT_EQ(t.back(), u"15/100 (大卡/克) 韭菜花(腌)");

    std::set<std::u16string_view> distinct;
    std::size_t units = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i % 2) {
            EXPECT_TRUE(t[i].empty()) << "line " << i;
            continue;
        }
        distinct.insert(t[i]);
        units += t[i].size();
        EXPECT_GE(t[i].size(), 14u) << "line " << i;
        EXPECT_LE(t[i].size(), 25u) << "line " << i;
    }
    EXPECT_EQ(distinct.size(), 858u);
    EXPECT_EQ(units, 15304u);
}

TEST(CalorieTable, EveryEntryLineHasTheStatedForm)
{
    int twoDigit = 0, threeDigit = 0, fullPortion = 0;
    for (std::size_t i = 0; i < table().size(); i += 2) {
        const auto line = table()[i];
        SCOPED_TRACE("line " + std::to_string(i) + ": " + utf8(line));
        const Entry e = parse(line);
        EXPECT_GE(e.energy, 10);
        EXPECT_LE(e.energy, 900);
        EXPECT_GE(e.portion, 21);
        EXPECT_LE(e.portion, 100);
        EXPECT_EQ(e.gap, i == 1146 ? u"  " : u" ");
        EXPECT_GE(e.name.size(), 1u);
        EXPECT_LE(e.name.size(), 11u);
        for (char16_t c : line) {
            EXPECT_GE(c, 0x20) << "control character";
            EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF) << "outside the BMP";
            EXPECT_FALSE(c >= 0xFF00 && c <= 0xFFEF) << "full-width form";
        }
        EXPECT_NE(line.back(), u' ');
        (e.energyDigits == 2 ? twoDigit : threeDigit) += 1;
        fullPortion += e.portion == 100;
    }
    EXPECT_EQ(twoDigit, 328);
    EXPECT_EQ(threeDigit, 530);
    EXPECT_EQ(fullPortion, 489);
}

TEST(CalorieTable, LinesGivenInFull)
{
    const std::pair<int, std::u16string_view> cases[] = {
        { 38, u"344/100 (大卡/克) 挂面(标准粉)" },
        { 40, u"347/100 (大卡/克) 机米" },
        { 82, u"304/100 (大卡/克) 蚕豆(干,去皮)" },
        { 84, u"336/100 (大卡/克) 卤干" },
        { 140, u"114/100 (大卡/克) 米饭(蒸, 籼米)" },
        { 198, u"10/100 (大卡/克) 豆腐脑" },
        { 270, u"33/83 (大卡/克) 芥菜头" },
        { 302, u"29/98 (大卡/克) 红菜苔" },
        { 304, u"29/52 (大卡/克) 红菜苔" },
        { 436, u"10/88 (大卡/克) 面西胡瓜" },
        { 438, u"698/100 (大卡/克) 松子仁" },
        { 440, u"640/32 (大卡/克) 松子(生)" },
        { 454, u"594/21 (大卡/克) 榛子(炒)" },
        { 456, u"589/71 (大卡/克) 花生(炒)" },
        { 458, u"581/100 (大卡/克) 花生仁(炒)" },
        { 1146, u"100/67 (大卡/克)  狗母鱼" },
        { 1294, u"51/100 (大卡/克) 牛奶(强化VA,VD)" },
        { 1308, u"900/100 (大卡/克) 棕榈油" },
        { 1348, u"572/100 (大卡/克) VC饼干" },
        { 1510, u"10/100 (大卡/克) 豆汁(生)" },
        { 1550, u"352/100 (大卡/克) 二锅头(58度)" },
        { 1576, u"91/100 (大卡/克) 红葡萄酒(16度)" },
        { 1578, u"68/100 (大卡/克) 红葡萄酒(12度)" },
        { 1580, u"62/100 (大卡/克) 白葡萄酒(11度)" },
        { 1592, u"35/100 (大卡/克) 北京6度特制啤酒" },
        { 1698, u"38/100 (大卡/克) 芥菜头" },
    };
    for (const auto& [index, text] : cases)
        EXPECT_EQ(table()[index], text) << "line " << index;
}

TEST(CalorieTable, GroupsFallInEnergyExceptAtTheKnownRises)
{
    struct Group {
        int first, last, belowFullPortion;
        std::u16string_view firstLine, lastLine;
    };
    const Group groups[] = {
        { 0, 60, 0, u"612/100 (大卡/克) 油炸土豆片", u"340/100 (大卡/克) 玉米面(黄)" },
        { 62, 100, 0, u"576/100 (大卡/克) 素虾(炸)", u"244/100 (大卡/克) 油豆腐" },
        { 102, 154, 3, u"612/100 (大卡/克) 白薯干", u"46/100 (大卡/克) 米粥(粳米)" },
        { 156, 198, 0, u"243/100 (大卡/克) 豆沙", u"10/100 (大卡/克) 豆腐脑" },
        { 200, 436, 107, u"273/95 (大卡/克) 干姜", u"10/88 (大卡/克) 面西胡瓜" },
        { 438, 694, 95, u"698/100 (大卡/克) 松子仁", u"21/55 (大卡/克) 白兰瓜" },
        { 696, 1000, 57, u"816/100 (大卡/克) 猪肉(肥)", u"49/100 (大卡/克) 鸡血" },
        { 1002, 1034, 9, u"644/100 (大卡/克) 蛋黄粉", u"47/100 (大卡/克) 鸭蛋白" },
        { 1036, 1250, 87, u"399/100 (大卡/克) 鲮鱼(罐头)", u"24/100 (大卡/克) 海参(水浸)" },
        { 1252, 1298, 0, u"892/100 (大卡/克) 黄油", u"20/100 (大卡/克) 果味奶" },
        { 1300, 1306, 0, u"510/100 (大卡/克) 牛奶粉(母乳化奶粉)",
            u"443/100 (大卡/克) 牛奶粉(婴儿奶粉)" },
        { 1308, 1346, 0, u"900/100 (大卡/克) 棕榈油", u"450/100 (大卡/克) 胡麻油" },
        { 1348, 1510, 0, u"572/100 (大卡/克) VC饼干", u"10/100 (大卡/克) 豆汁(生)" },
        { 1512, 1542, 1, u"586/100 (大卡/克) 巧克力", u"321/100 (大卡/克) 蜂蜜" },
        { 1544, 1592, 0, u"429/100 (大卡/克) 麦乳精", u"35/100 (大卡/克) 北京6度特制啤酒" },
        { 1594, 1648, 9, u"314/100 (大卡/克) 石花菜", u"13/100 (大卡/克) 猴头菇(罐装)" },
        { 1650, 1714, 1, u"618/100 (大卡/克) 芝麻酱", u"15/100 (大卡/克) 韭菜花(腌)" },
    };
    const std::set<int> namedRises = { 40, 84, 192, 250, 280 };
    int risesInFruitGroup = 0;
    int previousLast = -2;
    for (const auto& g : groups) {
        SCOPED_TRACE("group from line " + std::to_string(g.first));
        EXPECT_EQ(g.first, previousLast + 2) << "groups are consecutive";
        EXPECT_EQ(table()[g.first], g.firstLine);
        EXPECT_EQ(table()[g.last], g.lastLine);
        if (g.first > 0) {
            EXPECT_GE(parse(g.firstLine).energy - parse(table()[previousLast]).energy, 108);
        }

        int below = 0;
        for (int i = g.first; i <= g.last; i += 2) {
            const auto e = parse(table()[i]);
            below += e.portion < 100;
            EXPECT_LE(e.energy, parse(g.firstLine).energy) << "line " << i;
            EXPECT_GE(e.energy, parse(g.lastLine).energy) << "line " << i;
            if (i == g.first)
                continue;
            const int rise = e.energy - parse(table()[i - 2]).energy;
            if (rise <= 0)
                continue;
            EXPECT_LE(rise, 32) << "line " << i;
            if (g.first == 438) {
                ++risesInFruitGroup;
            } else {
                EXPECT_TRUE(namedRises.contains(i)) << "unexpected rise at line " << i;
            }
        }
        EXPECT_EQ(below, g.belowFullPortion);
        previousLast = g.last;
    }
    EXPECT_EQ(previousLast, 1714);
    EXPECT_EQ(risesInFruitGroup, 13);
    EXPECT_EQ(parse(table()[84]).energy - parse(table()[82]).energy, 32);
}

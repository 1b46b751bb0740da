#include "tandrel/data/reference_notes.h"

#include <gtest/gtest.h>
#include <numeric>

TEST(ReferenceNotes, LinesHaveTheirLengthsInCodeUnits)
{
    // A length off by one is almost always an ASCII character where a full-width one belongs,
    // or a lost blank.
    const std::size_t lengths[] = { 8, 38, 15, 40, 6, 41, 8, 9, 20, 19, 42, 14, 18, 24, 25, 23, 2,
        27, 26, 26, 2, 27, 27, 26, 0, 5, 18, 18, 16, 15, 5, 19, 16, 22 };
    const auto notes = tandrel::data::referenceNotes();
    ASSERT_EQ(notes.size(), std::size(lengths));
    std::size_t total = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].size(), lengths[i]) << "line " << i + 1;
        total += notes[i].size();
    }
    EXPECT_EQ(total, 647u);
}

TEST(ReferenceNotes, KeepTheirMixOfFullWidthAndAsciiPunctuation)
{
    const auto notes = tandrel::data::referenceNotes();
    const std::pair<int, std::u16string_view> lines[] = {
        { 1, u"成人每日需要热量" },
        { 3, u"量 + 消化食物所需要的热量。" },
        { 4, u"消化食物所需要的热量 =10% x （人体基础代谢的需要的最低热量 +体力活动所" },
        { 7, u"所需要的热量 )" },
        { 9, u"男性 ： 9250- 10090 千焦耳" },
        { 11, u"注意：每日由食物提供的热量应不少于己于 5000千焦耳- 7500 千焦耳 这是维持" },
        { 14, u"女子： 基本热量(千卡) = 体重(斤) × 9" },
        { 25, u"" },
        { 28, u"碳水化合物产生热能 = 4千卡/克；" },
        { 32, u"千卡 Kilocalorie， 千焦耳" },
        { 34, u"1 千卡：是能使出1毫升水上升摄氏1度的热量" },
    };
    for (const auto& [number, text] : lines)
        EXPECT_TRUE(notes[number - 1] == text) << "line " << number;
}

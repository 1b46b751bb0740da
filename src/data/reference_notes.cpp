// The notes on daily energy needs shown on the reference page.
//
// Stored line by line as they are shown: four sentences run on across two lines, and the mix of
// full-width and ASCII punctuation is part of the text, so keep both as they are.

#include "tandrel/data/reference_notes.h"

namespace tandrel::data {
namespace {

constexpr std::u16string_view kNotes[] = {
    u"成人每日需要热量",
    u"成人每日需要的热量 = 人体基础代谢的需要的基本热量 + 体力活动所需要的热",
    u"量 + 消化食物所需要的热量。",
    u"消化食物所需要的热量 =10% x （人体基础代谢的需要的最低热量 +体力活动所",
    u"需要的热量）",
    u"成人每日需要的热量 = 1.1 x (人体基础代谢的需要的最低基本热量 +体力活动",
    u"所需要的热量 )",
    u"成人每日需要的热量",
    u"男性 ： 9250- 10090 千焦耳",
    u"女性： 7980 - 8820 千焦耳",
    u"注意：每日由食物提供的热量应不少于己于 5000千焦耳- 7500 千焦耳 这是维持",
    u"人体正常生命活动的最少的能量",
    u"人体基础代谢的需要基本热量 简单算法",
    u"女子： 基本热量(千卡) = 体重(斤) × 9",
    u"男子： 基本热量(千卡) = 体重(斤) × 10",
    u"人体基础代谢的需要的基本热量 精确算法(千卡)",
    u"女子",
    u"18-30岁： 14.6 × 体重(公斤) + 450",
    u"31-60岁： 8.6 × 体重(公斤) + 830",
    u"60岁以上： 10.4 × 体重(公斤) + 600",
    u"男子",
    u"18-30岁： 15.2 × 体重(公斤) + 680",
    u"31-60岁： 11.5 × 体重(公斤) + 830",
    u"60岁以上： 13.4 × 体重(公斤) + 490",
    u"",
    u"热量的作用",
    u"热量来自于碳水化合物、脂肪、蛋白质。",
    u"碳水化合物产生热能 = 4千卡/克；",
    u"蛋白质产生热量 = 4千卡/克；",
    u"脂肪产生热量 = 9千卡/克。",
    u"热量的单位",
    u"千卡 Kilocalorie， 千焦耳",
    u"1 千卡 = 4.184 千焦耳",
    u"1 千卡：是能使出1毫升水上升摄氏1度的热量",
};

} // namespace

std::span<const std::u16string_view> referenceNotes() { return kNotes; }

} // namespace tandrel::data

// Full-table queries: our search (the plain loop) against the block scan it replaced, the two
// other obvious ways to write it, and memchr over the table's bytes, which no full scan can beat.

#include "block_scan_search.h"
#include "lines.h"
#include "reference_search.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/lookup/search.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Key {
    const char* name;
    std::u16string_view text;
};

const Key kKeys[] = {
    { "apple", u"苹果" },
    { "unit-tag(858)", u"大卡" },
    { "vc", u"vc" },
    { "no-match", u"没有" },
    { "26-units", u"abcdefghijklmnopqrstuvwxyz" },
};

void ours(benchmark::State& state, std::u16string_view key)
{
    const auto table = tandrel::data::calorieTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(tandrel::lookup::search(table, key));
}

void blockScan(benchmark::State& state, std::u16string_view key)
{
    const auto table = tandrel::data::calorieTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(tandrel::bench::blockScanSearch(table, key));
}

void qstringContains(benchmark::State& state, std::u16string_view key)
{
    QStringList lines;
    for (const auto line : tandrel::test::splitLines(tandrel::data::calorieTable()))
        lines.append(QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
    const QString k = QString::fromUtf16(key.data(), static_cast<qsizetype>(key.size()));
    for (auto _ : state) {
        QStringList found;
        if (!k.isEmpty()) {
            for (const auto& line : lines) {
                if (line.contains(k, Qt::CaseInsensitive))
                    found.append(line);
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

// The tests' reference search: a folded copy of every line, then find().
void foldCopyThenFind(benchmark::State& state, std::u16string_view key)
{
    const auto table = tandrel::data::calorieTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(tandrel::test::referenceSearch(table, key));
}

void memchrAbsentByte(benchmark::State& state)
{
    const auto table = tandrel::data::calorieTable();
    const auto* bytes = reinterpret_cast<const unsigned char*>(table.data());
    const std::size_t size = table.size() * sizeof(char16_t);
    bool present[256] = {};
    for (std::size_t i = 0; i < size; ++i)
        present[bytes[i]] = true;
    const int absent = static_cast<int>(
        std::find(std::begin(present), std::end(present), false) - std::begin(present));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(bytes, absent, size));
}

const bool kRegistered = [] {
    for (const auto& key : kKeys) {
        benchmark::RegisterBenchmark((std::string("ours/") + key.name).c_str(), ours, key.text);
        benchmark::RegisterBenchmark(
            (std::string("block-scan/") + key.name).c_str(), blockScan, key.text);
        benchmark::RegisterBenchmark(
            (std::string("qstring-contains/") + key.name).c_str(), qstringContains, key.text);
        benchmark::RegisterBenchmark(
            (std::string("fold-copy-find/") + key.name).c_str(), foldCopyThenFind, key.text);
    }
    benchmark::RegisterBenchmark("memchr-absent-byte", memchrAbsentByte);
    return true;
}();

} // namespace

BENCHMARK_MAIN();

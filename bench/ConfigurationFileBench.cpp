// Reading a configuration file that `kilvar-tool config import` is given: half a megabyte of
// sections or keys, as a damaged or a wrong file may hold, is told at once. The goal is well under a
// second for any file up to the 1 MiB that is read at all.
#include "device/ConfigurationIni.h"

#include <benchmark/benchmark.h>

#include <string>

namespace kilvar {
namespace {

std::string manyLines(const std::string& first, const std::string& prefix, const std::string& suffix)
{
    std::string text = first;
    for (int i = 1; text.size() < 500'000; ++i)
        text += prefix + std::to_string(i) + suffix;
    return text;
}

void readFile(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        const ConfigurationFromIni read = configurationFromFileText(text);
        benchmark::DoNotOptimize(read.errors.size());
        if (read.errors.empty())
            state.SkipWithError("the file was taken for a configuration");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void emptySections(benchmark::State& state)
{
    readFile(state, manyLines("[Logger]\r\n", "[Section", "]\r\n"));
    state.SetLabel("0.5 MB of empty sections, goal well under 1 s");
}
BENCHMARK(emptySections)->Unit(benchmark::kMillisecond);

void keysOfOneSection(benchmark::State& state)
{
    readFile(state, manyLines("[Logger]\r\n", "Key", "=1\r\n"));
    state.SetLabel("0.5 MB of keys in one section, goal well under 1 s");
}
BENCHMARK(keysOfOneSection)->Unit(benchmark::kMillisecond);

void oneKeyRepeated(benchmark::State& state)
{
    std::string text = "[Logger]\r\n";
    while (text.size() < 500'000)
        text += "TimeZone=1\r\n";
    readFile(state, text);
    state.SetLabel("0.5 MB of one key written again and again, goal well under 1 s");
}
BENCHMARK(oneKeyRepeated)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kilvar

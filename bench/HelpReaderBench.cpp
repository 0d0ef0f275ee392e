// Reading help documents: a help file of 20,000 bulleted items and one of 1,000,000 empty
// paragraphs, through the help's rich-text reader. Both are read in one pass, so the time per
// byte stays the same whatever the file holds (bytes_per_second).
#include "help/RtfReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace kilvar {
namespace {

std::string bulletedItems(int count)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}\\f0\\fs22 ";
    for (int i = 0; i < count; ++i)
        rtf += "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\li360\\fi-360 Item " +
               std::to_string(i) + " of a long list, with \\b bold\\b0  words\\par\n";
    return rtf + "}";
}

std::string emptyParagraphs(int count)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < count; ++i)
        rtf += "\\par ";
    return rtf + "}";
}

void readHelp(benchmark::State& state, const std::string& rtf, std::size_t paragraphs, const char* label)
{
    for (auto _ : state) {
        const RichText text = readRtf(rtf);
        if (text.paragraphs.size() < paragraphs)
            state.SkipWithError("paragraphs were lost");
        benchmark::DoNotOptimize(text.paragraphs.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
    state.SetLabel(label);
}

void helpListItems(benchmark::State& state)
{
    readHelp(state, bulletedItems(20'000), 20'000, "20,000 bulleted items");
}
BENCHMARK(helpListItems)->Unit(benchmark::kMillisecond);

void helpParagraphs(benchmark::State& state)
{
    readHelp(state, emptyParagraphs(1'000'000), 1'000'000, "1,000,000 empty paragraphs");
}
BENCHMARK(helpParagraphs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kilvar

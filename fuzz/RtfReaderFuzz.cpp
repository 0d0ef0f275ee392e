// Fuzzes: kilvar_help
// libFuzzer options: -max_len=16384
// Any bytes as a help document, read as the help window reads it. The document has a paragraph at
// least; its text is valid UTF-8 and grows in step with the input: at most three bytes of text for
// each byte read (a Windows-1252 byte or a control word such as \_ gives a character of up to three
// bytes), at most a paragraph and a run for each byte, every list item in a list of a level from 1,
// and font sizes up to 500 points.
#include "common/TextEncoding.h"
#include "fuzz/FuzzSupport.h"
#include "help/RichText.h"
#include "help/RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kilvar;
    using namespace kilvar::fuzz;
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    const RichText text = readRtf(rtf);

    check(!text.paragraphs.empty() && text.paragraphs.size() <= size + 1);
    check(text.lists.size() <= text.paragraphs.size());
    std::size_t textBytes = 0;
    std::size_t runs = 0;
    for (const RichText::Paragraph& paragraph : text.paragraphs) {
        if (paragraph.list)
            check(*paragraph.list < text.lists.size());
        runs += paragraph.runs.size();
        for (const RichText::Run& run : paragraph.runs) {
            check(isValidUtf8(run.text));
            check(run.format.halfPoints >= 0 && run.format.halfPoints <= 1000);
            textBytes += run.text.size();
        }
    }
    check(textBytes <= 3 * size && runs <= size + text.paragraphs.size());
    for (const RichText::List& list : text.lists)
        check(list.level >= 1);
    return 0;
}

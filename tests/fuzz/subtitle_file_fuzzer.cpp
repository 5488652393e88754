// Any bytes give entries with terminated texts, stacked where they overlap, or an error.

#include "encoders/subtitles/parsers.h"

#include <cstdint>
#include <cstdlib>

using namespace zelto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The slowest rate gives the largest times.
    const double rate = size % 2 ? 23.976 : 0.001;
    const SubtitleText text = SubtitleTextOf({reinterpret_cast<const char*>(data), size});
    for (SubtitleParser* parse : {ParseSrtFile, ParseSubFile}) {
        SubtitleList entries;
        parse(text, rate, entries);
        entries.SortAndStack();
        for (size_t index = 0; index < entries.Size(); ++index) {
            const SubtitleEntry entry = entries.At(index);
            if (std::end(entry.text)[-1] != 0)
                std::abort();
        }
    }
    return 0;
}

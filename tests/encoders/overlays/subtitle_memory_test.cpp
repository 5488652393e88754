// How much memory the subtitle engine takes for a file, and what it does without any. The program
// counts every allocation, so it has no other tests.

#include "encoders/subtitles/engine.h"
#include "encoders/subtitles/parsers.h"
#include "platform/text.h"
#include "tests/support/check.h"
#include "tests/support/counted_allocations.h"
#include "tests/support/files.h"
#include "tests/support/subtitle_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zelto::test {
namespace {

TEST(SubtitleMemory, ReadingAFileTakesAtMostSevenTimesItsSize)
{
    constexpr int64_t kMostTimesTheFile = 7;
    const TempFolder folder;
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"stacked.srt", OverlappingSubRip(80'000)},
        {"shortest.sub",
         [] {
             // Makes 200,000 cues, from the 9 bytes of `{0}{1}ab` and its line end to the 19 of
             // the last, so what the engine keeps for a cue weighs far more than its text.
             std::string text;
             for (int frame = 0; frame < 400'000; frame += 2)
                 text += '{' + std::to_string(frame) + "}{" + std::to_string(frame + 1) + "}ab\n";
             return text;
         }()},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        WriteText(folder / name, text);
        const auto engine = MakeObject<CSubpic>();
        // Taken after the text and the engine exist, so that only loading and listing count.
        const int64_t before = StartPeak();
        ASSERT_OK(engine->LoadFile(FromPath(folder / name).c_str(), 25));
        LONG count = 0;
        ASSERT_OK(engine->GetCount(&count));
        SubtitleEntry entry;
        // Overlapping cues are stacked when asked for, so the peak has to include a request for an
        // entry as well as the load.
        ASSERT_OK(engine->GetEntry(count - 1, &entry));
        const int64_t taken = PeakBytes() - before;
        std::printf("%s took %.1f times its size\n", name, double(taken) / double(text.size()));
        EXPECT_LE(taken, kMostTimesTheFile * int64_t(text.size()))
            << double(taken) / double(text.size()) << " times the file";
    }
}

TEST(SubtitleMemory, WithoutMemoryTheListRefusesAndStaysAsItWas)
{
    const auto engine = MakeObject<CSubpic>();
    // Texts too long to be held inside a string, which overlap and are stacked when asked for.
    for (const SubtitleEntry& cue :
         {SubtitleEntry{0, 20, {u"the first cue"}}, SubtitleEntry{10, 20, {u"the second cue"}}})
        ASSERT_OK(engine->AddEntry(&cue));
    const auto texts = [&] {
        std::vector<std::u16string> all;
        // The next index is the number of texts collected so far, and the first result other than
        // S_OK ends the list.
        for (SubtitleEntry entry; engine->GetEntry(LONG(all.size()), &entry) == S_OK;)
            all.emplace_back(entry.text);
        return all;
    };
    const std::vector<std::u16string> before = texts();
    // The two cues overlap and come back as three entries.
    ASSERT_EQ(before.size(), 3u);
    HRESULT got = S_OK, removed = S_OK;
    {
        // The results are only stored while the limit holds and are checked after it, because a
        // failing expectation allocates its message.
        const AllocationLimit none;
        SubtitleEntry entry;
        got = engine->GetEntry(1, &entry);
        removed = engine->RemoveEntry(1);
    }
    EXPECT_HR(got, E_OUTOFMEMORY);
    EXPECT_HR(removed, E_OUTOFMEMORY);
    // A removal that fails halfway would show here as a missing or changed entry.
    EXPECT_EQ(texts(), before);
    // The same call succeeds once there is memory again, and takes out just the middle entry.
    EXPECT_OK(engine->RemoveEntry(1));
    EXPECT_EQ(texts(), (std::vector<std::u16string>{before[0], before[2]}));
}

} // namespace
} // namespace zelto::test

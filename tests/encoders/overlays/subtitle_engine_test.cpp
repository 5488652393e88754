/*
 * Checks the subtitle engine from file to finished unit: reading cue files, stacking cues that
 * overlap, coding a picture into a subpicture unit and drawing text. Most engine tests add or load
 * cues, read the list back through CuesOf and compare it with an expected one. Reading matters to
 * the engine's state: the list then consists of stretches with stacked texts, and indexes count
 * those. StackedSlowly is a second, plain way to stack, against which random lists are compared.
 * The unit and canvas tests work below the engine, on bitmaps and single strings.
 */
#include "encoders/subtitles/engine.h"
#include "encoders/subtitles/parsers.h"
#include "encoders/subtitles/unit_coder.h"
#include "platform/text.h"
#include "tests/support/check.h"
#include "tests/support/deadline.h"
#include "tests/support/files.h"
#include "tests/support/random_seed.h"
#include "tests/support/subtitle_files.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

namespace zelto::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using Cues = std::vector<std::tuple<LONGLONG, LONGLONG, std::string>>;

// Reads entries by rising index until GetEntry gives something other than S_OK, so it needs no
// count, and an empty engine gives an empty list.
Cues CuesOf(ISubtitle* engine)
{
    Cues cues;
    for (SubtitleEntry entry; engine->GetEntry(LONG(cues.size()), &entry) == S_OK;)
        cues.emplace_back(entry.start, entry.duration, ToUtf8(FromUtf16(entry.text)));
    return cues;
}

std::string Utf16File(std::u16string_view text)
{
    // The mark FF FE announces little-endian UTF-16, and the text's memory is copied as it lies,
    // two bytes a unit. Dropping the first two bytes gives the same file without its mark.
    return "\xFF\xFE"s.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// The extension picks the parser, in capitals or not: SubRip text named .txt fails. A .srt file
// without cues loads as an empty list, while a .sub file without usable cues is an error. Lines
// that would take a text past 255 characters are left out whole in SubRip, so "end" still follows
// the first 200 letters; the single MicroDVD line is cut at 255 instead.
TEST(SubtitleFiles, GiveTheirCues)
{
    const std::string timing = "00:00:01,000 --> 00:00:02,500\n";
    const std::string long200(200, 'a');
    // One second is 10,000,000 units, so the shared timing line from 1 to 2.5 seconds gives a
    // start of 10,000,000 and a duration of 15,000,000.
    const auto cue = [](std::string text) { return Cues{{10'000'000, 15'000'000, text}}; };
    const struct {
        const char* name;
        std::string bytes;
        Cues cues;
        // Frames a second, needed for MicroDVD times alone: frame 25 at 23.976 is 10,427,093.76
        // units, rounded to 10,427,094. With a rate of 0 such cues are passed over, and the load
        // fails unless the file also has cues with clock times.
        double rate = 0;
        HRESULT result = S_OK;
    } cases[] = {
        {"marked.SRT",
         "\xEF\xBB\xBF"
         "1\r\n01:02:03,004 --> 01:02:04,000\r\nGrüße\r\n日本\r\n\r\n"
         "2\r\n00:00:00,000 --> 00:00:01,000\r\n\r\nstray\r\n",
         {{37'230'040'000, 9'960'000, "Grüße\n日本\n"}}},
        {"utf8.srt", timing + "é😀", cue("é😀")},
        {"latin1.srt", timing + "caf\xE9", cue("café")},
        {"utf16.srt", Utf16File(u"00:00:01,000 --> 00:00:02,500\r\nЖук\r\n"), cue("Жук\n")},
        // Read as UTF-8 with a zero after each letter, which the line ends must pass over.
        {"unmarked utf16.srt", Utf16File(u"00:00:01,000 --> 00:00:02,500\r\nbug\r\n").substr(2),
         cue("bug\n")},
        {"long.srt", timing + long200 + "\n" + long200 + "\nend", cue(long200 + "\nend")},
        {"none.srt", "nothing", {}},
        {"micro.sub",
         "{25}{50}{y:i}é|b\n{1}{2\n",
         {{10'427'094, 10'427'094, "{y:i}é\nb\n"}},
         23.976},
        {"long.sub", "{0}{25}" + long200 + long200, {{0, 10'000'000, std::string(255, 'a')}}, 25},
        {"rateless.sub", "{25}{50}a", {}, 0, E_FAIL},
        {"rateless both.sub",
         "{25}{50}a\n00:00:01.50,00:00:03.00\nb\n",
         {{15'000'000, 15'000'000, "b\n"}}},
        {"viewer.sub",
         "[INFORMATION]\n\n00:00:01.50,00:00:03.00\nä[br]b\n",
         {{15'000'000, 15'000'000, "ä\nb\n"}}},
        {"none.sub", "nothing", {}, 25, E_FAIL},
        {"other.txt", timing + "text", {}, 25, E_FAIL},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder / c.name, c.bytes);
        // Loading needs no Create first: the picture size plays no part in reading cues.
        const auto engine = MakeObject<CSubpic>();
        EXPECT_HR(engine->LoadFile(FromPath(folder / c.name).c_str(), c.rate), c.result);
        // Also compared after a failed load, where the new engine must still be empty.
        EXPECT_EQ(CuesOf(engine), c.cues);
    }
}

TEST(SubtitleFiles, AreReadWholeWhateverTheirLineEnds)
{
    constexpr int kCues = 200;
    enum class Turn { CueByCue, LineByLine };
    const struct {
        const char* name;
        std::vector<std::string> ends; // taken in turn: cue by cue, as joined files have them, or
                                       // line by line
        Turn turn = Turn::CueByCue;
    } cases[] = {
        {"lf", {"\n"}},
        {"crlf", {"\r\n"}},
        {"cr", {"\r"}},
        {"doubled returns", {"\r\r\n"}},
        {"mixed", {"\r", "\n", "\r", "\r\n", "\r\r\n"}},
        // A line that ends in a return, then an empty one that ends in a line feed or in both,
        // reads as one line end: the next cue begins where the empty line should be.
        {"mixed line by line", {"\r", "\n"}, Turn::LineByLine},
        {"returns and both line by line", {"\r", "\r\n", "\r\r\n"}, Turn::LineByLine},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        Cues expected;
        size_t lines = 0;
        for (int i = 0; i < kCues; ++i) {
            const auto line = [&](const std::string& text) {
                // A cue has five lines, and neither two nor three endings divide five evenly. So
                // line by line, the next cue starts at another ending: cue 1 takes turns 5 to 9,
                // and with two endings turn 5 is the second of them.
                const size_t turn = c.turn == Turn::CueByCue ? size_t(i) : lines++;
                return text + c.ends[turn % c.ends.size()];
            };
            const auto clock = [](int second) {
                char text[32];
                std::snprintf(text, sizeof text, "00:%02d:%02d,000", second / 60, second % 60);
                return std::string(text);
            };
            // Cue i lasts from second i to second i + 1. Neighbours touch but do not overlap, so
            // nothing is stacked and the cues come back as they were written.
            file += line(std::to_string(i + 1)) + line(clock(i) + " --> " + clock(i + 1)) +
                    line("cue " + std::to_string(i)) + line("second") + line("");
            // Whatever the file's line ends, the texts come back with plain line feeds.
            expected.emplace_back(i * kUnitsPerSecond, kUnitsPerSecond,
                                  "cue " + std::to_string(i) + "\nsecond\n");
        }
        const std::string name = std::string(c.name) + ".srt";
        WriteText(folder / name, file);
        const auto engine = MakeObject<CSubpic>();
        ASSERT_OK(engine->LoadFile(FromPath(folder / name).c_str(), 25));
        EXPECT_EQ(CuesOf(engine), expected);
    }
}

TEST(SubtitleEngine, AFileLargerThanItsLimitIsRefusedAndTheEntriesStay)
{
    const TempFolder folder;
    const std::filesystem::path file = folder / "large.srt";
    const auto engine = MakeObject<CSubpic>();
    const SubtitleEntry entry{0, 10, {u"kept"}};
    ASSERT_OK(engine->AddEntry(&entry));
    WriteText(file, "");
    // Growing the file fills it with zeros, so its size can pass the limit by one byte without any
    // real cues.
    std::filesystem::resize_file(file, kLargestSubtitleFile + 1);
    EXPECT_HR(engine->LoadFile(FromPath(file).c_str(), 25),
              HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(CuesOf(engine), (Cues{{0, 10, "kept"}}));
    std::filesystem::resize_file(file, kLargestSubtitleFile);
    EXPECT_OK(engine->LoadFile(FromPath(file).c_str(), 25));
    // At exactly the limit the file is read, and a load that succeeds replaces the old entries
    // even if it finds none itself.
    EXPECT_EQ(CuesOf(engine), Cues{});
}

TEST(SubtitleEngine, SortsItsEntriesAndStacksThoseThatOverlap)
{
    const auto engine = MakeObject<CSubpic>();
    const SubtitleEntry entries[] = {{50, 10, {u"d"}}, {0, 30, {u"a"}},  {7, 1, {u"gone"}},
                                     {20, 5, {u"b"}},  {20, 30, {u"c"}}, {55, 0, {u"never"}}};
    for (const SubtitleEntry& entry : entries)
        ASSERT_OK(engine->AddEntry(&entry));
    // Nothing has been read yet, so the index still counts in the order of adding: 2 is "gone".
    // Five entries remain, which makes 5 the first index out of range.
    ASSERT_OK(engine->RemoveEntry(2));
    EXPECT_HR(engine->RemoveEntry(5), E_INVALIDARG);
    // A load that fails must leave the entries as they are, which the list below proves.
    EXPECT_HR(engine->LoadFile(L"missing.srt", 25), E_FAIL);
    // What comes later goes on top; what is on show stays at the bottom.
    const Cues stacked{{0, 20, "a"},  {20, 5, "c\nb\na"}, {25, 5, "c\na"},
                       {30, 20, "c"}, {50, 10, "d"},      {55, 0, "never"}};
    LONG count = 0;
    ASSERT_OK(engine->GetCount(&count));
    // The five cues left become six stretches. The one without duration keeps an entry of its own
    // and does not split "d", which is on show around it.
    EXPECT_EQ(count, std::ssize(stacked));
    EXPECT_EQ(CuesOf(engine), stacked);

    // A text that does not fit beside the others is left out whole.
    SubtitleEntry longer{30, 10, {}};
    // With "c" below it, the text would need 254 + 1 for the line break + 1 = 256 characters, one
    // more than the 255 that fit. So "c" is missing from 30 to 40.
    std::fill_n(longer.text, 254, u'x');
    ASSERT_OK(engine->AddEntry(&longer));
    EXPECT_EQ(CuesOf(engine).at(3), (Cues::value_type{30, 10, std::string(254, 'x')}));
}

// What stacking means, the slow way: for each stretch between the times at which cues start or
// end, the texts of the latest of those on show, the latest on top, in the colour of the one that
// came first.
using ColouredCues = std::vector<std::tuple<LONGLONG, LONGLONG, std::string, DWORD>>;

ColouredCues StackedSlowly(std::vector<SubtitleEntry> cues)
{
    // Stable, so that cues with the same start keep the order in which they were added; the one
    // added later counts as the later one and goes on top.
    std::ranges::stable_sort(cues, {}, &SubtitleEntry::start);
    std::set<LONGLONG> times;
    for (const SubtitleEntry& cue : cues)
        times.insert({cue.start, cue.start + cue.duration});
    ColouredCues stacked;
    // Needs at least one cue: with no times at all, std::next would step past the end.
    for (auto from = times.begin(); std::next(from) != times.end(); ++from) {
        std::vector<const SubtitleEntry*> shown;
        for (const SubtitleEntry& cue : cues) {
            // The end is not part of a cue: one from 0 to 10 is no longer on show in the stretch
            // that starts at 10.
            if (cue.start <= *from && cue.start + cue.duration > *from)
                shown.push_back(&cue);
        }
        if (shown.empty())
            continue;
        std::string text;
        // A text that does not fit is skipped but still counts as one of the 16, and a shorter,
        // older one may yet be added after it.
        for (auto cue = shown.rbegin(); cue != shown.rend() && cue - shown.rbegin() < 16; ++cue) {
            const std::string more = ToUtf8(FromUtf16((*cue)->text));
            // A text that already ends in a line feed gets no second one.
            const bool breaks = !text.empty() && text.back() != '\n';
            if (text.size() + breaks + more.size() <= 255)
                text += (breaks ? "\n" : "") + more;
        }
        // The colour is that of the earliest cue on show, even when its text was left out or lies
        // beyond the 16.
        stacked.emplace_back(*from, *std::next(from) - *from, text, shown.front()->color);
    }
    return stacked;
}

TEST(SubtitleEngine, StacksAsTheSlowWayDoesWhateverTheCues)
{
    // StackedSlowly has the 16 written out, so a change of the engine's limit must stop the build
    // here.
    static_assert(SubtitleList::kMostStacked == 16);
    const unsigned seed = RandomSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // randomCue divides by this, so it must be set before the first call.
    LONGLONG spread = 0;
    const auto randomCue = [&] {
        // Durations run from 1 to 300 and are never 0: the engine lists a cue without duration,
        // but StackedSlowly would leave it out.
        SubtitleEntry cue{LONGLONG(random() % spread), LONGLONG(random() % 300 + 1)};
        // One text in four gets 100 letters more, so that only two of those fit together and the
        // rule for texts left out is put to use.
        const std::string text =
            std::to_string(random() % 1000) + std::string(random() % 4 ? 0 : 100, 'x');
        std::ranges::copy(text, cue.text);
        cue.color = random();
        return cue;
    };
    const auto entriesOf = [](ISubtitle* engine) {
        std::vector<SubtitleEntry> entries;
        for (SubtitleEntry entry; engine->GetEntry(LONG(entries.size()), &entry) == S_OK;)
            entries.push_back(entry);
        return entries;
    };
    const auto colouredCues = [](const std::vector<SubtitleEntry>& entries) {
        ColouredCues cues;
        for (const SubtitleEntry& entry : entries)
            cues.emplace_back(entry.start, entry.duration, ToUtf8(FromUtf16(entry.text)),
                              entry.color);
        return cues;
    };
    // From none to dozens on show at once, some of them too long to stack with many others; then
    // a stacked list takes a cue more, which stacks as if it had come with the others.
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto engine = MakeObject<CSubpic>();
        // With starts within 100 units and durations up to 300, most of the cues overlap; within
        // 2000 there are gaps too.
        spread = random() % 2 ? 100 : 2000;
        std::vector<SubtitleEntry> cues(random() % 80 + 1);
        for (SubtitleEntry& cue : cues) {
            cue = randomCue();
            ASSERT_OK(engine->AddEntry(&cue));
        }
        // This first reading makes the engine stack its list, so the cue added next meets a list
        // that is already stacked.
        ASSERT_EQ(colouredCues(entriesOf(engine)), StackedSlowly(cues));
        cues.push_back(randomCue());
        ASSERT_OK(engine->AddEntry(&cues.back()));
        ASSERT_EQ(colouredCues(entriesOf(engine)), StackedSlowly(cues));
    }
}

TEST(SubtitleEngine, StackedEntriesCanBeRemovedOneByOne)
{
    // Texts of many lengths, two on show at a time, so that the texts written out when the first
    // is removed outweigh those of the cues, or not.
    for (const int length : {10, 20, 30, 40, 50, 65, 80, 100, 120}) {
        for (const bool fromTheEnd : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (fromTheEnd ? " from the end" : ""));
            const auto engine = MakeObject<CSubpic>();
            for (int i = 0; i < 20; ++i) {
                // Each cue starts 10 after the one before and lasts 15, so neighbours share 5
                // units. Twenty cues make 39 stretches, by turns with one text and with two.
                SubtitleEntry cue{i * 10, 15};
                std::fill_n(cue.text, length, char16_t(u'a' + i));
                ASSERT_OK(engine->AddEntry(&cue));
            }
            // Reading first turns the cues into stretches, so the removals below take away single
            // stretches and not whole cues.
            Cues left = CuesOf(engine);
            while (!left.empty()) {
                // The middle index stays valid down to the last entry, where 1 / 2 gives 0.
                const size_t index = fromTheEnd ? left.size() - 1 : left.size() / 2;
                ASSERT_OK(engine->RemoveEntry(LONG(index))) << left.size() << " left";
                left.erase(left.begin() + std::ptrdiff_t(index));
                // A removal must not stack the rest anew: the stretches left keep their times and
                // texts.
                ASSERT_EQ(CuesOf(engine), left);
            }
        }
    }
}

TEST(SubtitleEngine, StacksInTwoStepsAsAtOnce)
{
    // The times 0, 5, 7, 10, 12 and 15 bound five stretches. "A" is on show until 10, "B" from 5
    // to 15 and "C" from 7 to 12.
    const SubtitleEntry a{0, 10, {u"A"}}, b{5, 10, {u"B"}}, c{7, 5, {u"C"}};
    const Cues expected{
        {0, 5, "A"}, {5, 2, "B\nA"}, {7, 3, "C\nB\nA"}, {10, 2, "C\nB"}, {12, 3, "B"}};
    const auto atOnce = MakeObject<CSubpic>();
    for (const SubtitleEntry* entry : {&a, &b, &c})
        ASSERT_OK(atOnce->AddEntry(entry));
    EXPECT_EQ(CuesOf(atOnce), expected);

    const auto inTwoSteps = MakeObject<CSubpic>();
    ASSERT_OK(inTwoSteps->AddEntry(&a));
    ASSERT_OK(inTwoSteps->AddEntry(&b));
    ASSERT_EQ(CuesOf(inTwoSteps), (Cues{{0, 5, "A"}, {5, 5, "B\nA"}, {10, 5, "B"}}));
    // The list has been read and so is stacked already, yet the result must be as if all three
    // cues had come together.
    ASSERT_OK(inTwoSteps->AddEntry(&c));
    EXPECT_EQ(CuesOf(inTwoSteps), expected);

    // Once a stretch is gone, those left are cues of their own, which later ones stack on.
    ASSERT_OK(inTwoSteps->RemoveEntry(0));
    // Lasts from 11 to 12 and so splits the stretch from 10 to 12 in two, the later half with "D"
    // on top of its whole text.
    const SubtitleEntry d{11, 1, {u"D"}};
    ASSERT_OK(inTwoSteps->AddEntry(&d));
    EXPECT_EQ(
        CuesOf(inTwoSteps),
        (Cues{
            {5, 2, "B\nA"}, {7, 3, "C\nB\nA"}, {10, 1, "C\nB"}, {11, 1, "D\nC\nB"}, {12, 3, "B"}}));
}

TEST(SubtitleEngine, StacksTheLargestFileWhoseCuesAllOverlap)
{
    // Stacking that looked at every cue on show for every stretch would take many minutes.
    const Deadline deadline;
    const TempFolder folder;
    const std::filesystem::path file = folder / "stacked.srt";
    WriteText(file, OverlappingSubRip(std::string::npos, kLargestSubtitleFile));
    const auto engine = MakeObject<CSubpic>();
    ASSERT_OK(engine->LoadFile(FromPath(file).c_str(), 25));
    LONG count = 0;
    ASSERT_OK(engine->GetCount(&count));
    // Makes sure that the loop below has a long list to check and does not pass on a short one.
    ASSERT_GT(count, 300'000);
    for (LONG index = 0; index < count; ++index) {
        SubtitleEntry entry;
        ASSERT_OK(engine->GetEntry(index, &entry));
        std::string expected;
        // The 16 latest lines, or fewer near the start. With six-digit numbers a line has 12
        // characters, so 16 of them take 192 and the limit of 255 leaves none out.
        for (LONG line = index; line >= 0 && line > index - 16; --line)
            expected += "Line " + std::to_string(line) + '\n';
        // Asserts, so that a fault ends the test at the first entry instead of being reported
        // hundreds of thousands of times.
        ASSERT_EQ(ToUtf8(FromUtf16(entry.text)), expected) << "entry " << index;
        ASSERT_EQ(entry.start, index * 100'000LL) << "entry " << index;
    }
}

TEST(SubtitleEngine, GivesBackEveryFieldOfTheEntriesLeftAfterRemovals)
{
    const auto engine = MakeObject<CSubpic>();
    const auto entryAt = [](int index) {
        // No duration is above zero, so no entry overlaps another and each keeps its own text and
        // fields.
        SubtitleEntry entry{.start = index, .duration = -index, .left = 0.25f * (index % 3)};
        // Fills the text to its limit of 255 units and leaves the zero at its end.
        std::ranges::fill_n(entry.text, 255, char16_t(u'a' + index % 26));
        entry.color = index / 2 % 2 ? 0xFF0000 : 0;
        entry.reserved = DWORD(index % 5);
        return entry;
    };
    constexpr int kAdded = 400;
    for (int index = 0; index < kAdded; ++index) {
        const SubtitleEntry entry = entryAt(index);
        ASSERT_OK(engine->AddEntry(&entry));
    }
    // Removing all but every tenth makes the engine drop the texts of the removed ones.
    for (int index = kAdded - 1; index >= 0; --index) {
        if (index % 10) {
            ASSERT_OK(engine->RemoveEntry(index));
        }
    }
    for (LONG index = 0; index < kAdded / 10; ++index) {
        SubtitleEntry got;
        ASSERT_OK(engine->GetEntry(index, &got));
        const SubtitleEntry expected = entryAt(int(index) * 10);
        // Compares the raw bytes, so every field and the whole text buffer count. Entry 3 must
        // equal the one added as number 30.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "entry " << index;
    }
}

TEST(SubtitleEngine, RefusesWhatItCannotUse)
{
    const auto engine = MakeObject<CSubpic>();
    SubtitleEntry entry{.text = {u"text"}};
    LONG size;
    BYTE* unit;
    EXPECT_HR(engine->LoadFile(nullptr, 25), E_POINTER);
    EXPECT_HR(engine->AddEntry(nullptr), E_POINTER);
    EXPECT_HR(engine->Create(720, -1, nullptr), E_FAIL);
    // The Create that failed leaves the engine without a picture size, so encoding is still
    // refused.
    EXPECT_HR(engine->Encode(&entry, &size, &unit), E_UNEXPECTED);
    ASSERT_OK(engine->Create(720, 576, nullptr));
    EXPECT_HR(engine->Encode(nullptr, &size, &unit), E_POINTER);
    // Fills the whole array, so no zero ends the text. Adding and encoding must both notice that
    // instead of reading on.
    std::ranges::fill(entry.text, u'x');
    EXPECT_HR(engine->AddEntry(&entry), E_INVALIDARG);
    EXPECT_HR(engine->Encode(&entry, &size, &unit), E_INVALIDARG);
}

TEST(SubtitleEngine, KeepsAPlacementInsideThePicture)
{
    const auto engine = MakeObject<CSubpic>();
    ASSERT_OK(engine->Create(720, 576, nullptr));
    const auto areaOf = [&](float left, float top, float right, float bottom) {
        const SubtitleEntry entry{0, 1, {u"text"}, left, top, right, bottom};
        LONG size;
        BYTE* unit;
        Require(engine->Encode(&entry, &size, &unit));
        // The six bytes of the area start 24 before the unit's end: two 12-bit numbers for left
        // and right, then two for top and bottom, the last ones included. An empty unit has none,
        // so its size is checked first.
        return size ? Bytes(unit + size - 24, unit + size - 18) : Bytes{};
    };
    // All zeros ask for the default place, low in the picture: 1 to 718 across and 460 (1CC) to
    // 573 (23D) down.
    EXPECT_THAT(areaOf(0, 0, 0, 0), ElementsAre(0x00, 0x12, 0xCE, 0x1C, 0xC2, 0x3D));
    // Values outside 0 to 1 are brought to the nearer end and NAN counts as 0, which gives the
    // full height from 0 to 573.
    EXPECT_THAT(areaOf(-3, NAN, 1e30f, 2), ElementsAre(0x00, 0x12, 0xCE, 0x00, 0x02, 0x3D));
    // Left and right both end up at the same edge, so no area remains and the unit is empty.
    EXPECT_THAT(areaOf(2, 2, 3, 3), ElementsAre());
}

TEST(SubpictureUnit, HasTheRunsOfBothFieldsAndTwoControlSequences)
{
    MonoBitmap picture(400, 6);
    picture.FillWhite();
    for (int x = 0; x < 300; ++x)
        picture.SetWhite(x + 3, 3, false);
    for (int x = 0; x < 4; ++x)
        picture.SetWhite(x + 1, 4, false);
    Bytes unit;
    BuildSubpictureUnit(picture, {1, 2, 399, 5}, 2 * kUnitsPerSecond, unit);
    // clang-format off
    EXPECT_EQ(unit, (Bytes{0, 47, 0, 17,
                           0x00, 0x00,                         // line 2: empty
                           0x12, 0x03, 0xFC, 0x02, 0x2C,       // line 4: 4 of text, 255, 139
                           0x80, 0x3F, 0xE0, 0xB6, 0x01, 0x80, // line 3: 2, 255 + 45 of text, 96
                           0, 0, 0, 41, 1, 5, 0x00, 0x11, 0x8E, 0x00, 0x20, 0x04, 6, 0, 4, 0, 11,
                           3, 0x32, 0x10, 4, 0x0F, 0x00, 0xFF,
                           0, 175, 0, 41, 2, 0xFF}));
    // clang-format on

    for (const auto& [duration, delay] : {std::pair{-kUnitsPerSecond, 0}, {1LL << 40, 0xFF}}) {
        BuildSubpictureUnit(picture, {1, 2, 399, 5}, duration, unit);
        // The delay has two bytes, so a negative duration becomes 0 and one too long becomes the
        // largest value, FFFF.
        EXPECT_THAT(Bytes(unit.end() - 6, unit.end() - 4), ElementsAre(delay, delay));
    }
}

TEST(SubpictureUnit, IsEmptyForAPictureThatIsTooBusy)
{
    MonoBitmap picture(720, 576);
    // Every second pixel is set, so each run is one pixel long and takes half a byte: 720 runs
    // make 360 bytes a line.
    std::ranges::fill(picture.Bits(), 0x55);
    Bytes unit;
    BuildSubpictureUnit(picture, {0, 0, 720, 147}, 0, unit);
    EXPECT_EQ(unit.size(), 4 + 147 * 360 + 30u);
    BuildSubpictureUnit(picture, {0, 0, 720, 148}, 0, unit);
    // 147 lines make 52,954 bytes and still pass; 148 would make 53,314, which is past the limit.
    // The buffer still holds the earlier unit, so it must be emptied and not just left alone.
    EXPECT_EQ(unit.size(), 0u);
}

struct Ink {
    // Starts inside out, so that the first pixel sets all four sides. Without ink, bottom stays 0
    // and Height() means nothing.
    RECT box{INT32_MAX, INT32_MAX, 0, 0};
    int pixels = 0;
    std::vector<bool> picture;

    int Height() const { return box.bottom - box.top; }
};

Ink InkOf(TextCanvas& canvas, std::wstring_view text, RECT area)
{
    EXPECT_TRUE(canvas.Draw(text, area));
    Ink ink;
    const MonoBitmap& picture = canvas.Picture();
    for (LONG y = 0; y < picture.Height(); ++y) {
        for (LONG x = 0; x < picture.Width(); ++x) {
            const bool white = picture.IsWhite(x, y);
            ink.picture.push_back(white);
            if (white)
                continue;
            ++ink.pixels;
            // Right and bottom lie one past the last pixel. Rows are read from top to bottom, so y
            // + 1 is the largest so far without a comparison.
            ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y),
                       std::max(ink.box.right, x + 1), y + 1};
        }
    }
    return ink;
}

TEST(TextCanvas, CentresAndBreaksItsLines)
{
    const auto canvas = TextCanvas::Create(200, 120, nullptr);
    ASSERT_TRUE(canvas);
    const auto inkOf = [&](std::wstring_view text) {
        return InkOf(*canvas, text, {10, 10, 190, 110}).box;
    };
    const RECT one = inkOf(L"HHHHHH");
    // The area from 10 to 190 has its middle at 100, so left and right of a centred line add up to
    // about 200.
    EXPECT_NEAR(one.left + one.right, 200, 4);
    EXPECT_NEAR(one.bottom - one.top, 18, 3);
    EXPECT_NEAR(inkOf(L"H\nH").bottom, one.bottom + 28, 1);
    // Two words are too wide for 180 pixels and break at the space, which puts the second line as
    // far down as a line feed does, 28 pixels.
    EXPECT_NEAR(inkOf(L"HHHHHH HHHHHH").bottom, one.bottom + 28, 1);
    // If the ampersand were read as a shortcut mark, as GDI text drawing does by default, it would
    // vanish and the line would be no wider than "HH".
    EXPECT_LT(inkOf(L"H&H").left, inkOf(L"HH").left - 5) << "the ampersand is missing";
    const RECT clipped = inkOf(std::wstring(40, L'H') + L"\nH\nH\nH\nH");
    EXPECT_TRUE(clipped.left >= 10 && clipped.right <= 190 && clipped.bottom <= 110);
    // The canvas has been used before, so this also shows that Draw wipes the earlier text.
    EXPECT_EQ(inkOf(L"").bottom, 0);
}

TEST(TextCanvas, DrawsInTheFontThatItIsGiven)
{
    struct Font {
        int height;
        int weight = FW_NORMAL;
        BOOL italic = FALSE;
        const wchar_t* face = L"DejaVu Sans";
    };
    const auto inkIn = [](const Font& font, std::wstring_view text) {
        const HFONT handle = CreateFontW(
            font.height, 0, 0, 0, font.weight, font.italic, FALSE, FALSE, DEFAULT_CHARSET,
            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, font.face);
        EXPECT_TRUE(handle);
        auto canvas = TextCanvas::Create(400, 240, handle);
        EXPECT_TRUE(canvas);
        Ink ink = canvas ? InkOf(*canvas, text, {10, 10, 390, 230}) : Ink{};
        // GDI wants no font deleted while a device context has it selected, so the canvas goes
        // before the font.
        canvas.reset();
        DeleteObject(handle);
        return ink;
    };
    const Ink plain = inkIn({28}, L"Hag");
    EXPECT_NEAR(inkIn({56}, L"Hag").Height(), 2 * plain.Height(), 4);
    // The distance between lines follows the font's height, 56 here against 28 for the default
    // font above.
    EXPECT_NEAR(inkIn({56}, L"H\nH").box.bottom, inkIn({56}, L"H").box.bottom + 56, 1);
    // A positive height in CreateFont is that of the cell, a negative one that of the em alone, so
    // -28 gives larger letters than 28.
    EXPECT_GT(inkIn({-28}, L"Hag").Height(), plain.Height()) << "the em is less than the cell";
    EXPECT_GT(inkIn({28, FW_BOLD}, L"Hag").pixels, plain.pixels);
    EXPECT_NE(inkIn({28, FW_NORMAL, TRUE}, L"Hag").picture, plain.picture) << "not slanted";
    EXPECT_NE(inkIn({28, FW_NORMAL, FALSE, L"DejaVu Serif"}, L"Hag").picture, plain.picture);

    const HFONT gone =
        CreateFontW(28, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    ASSERT_TRUE(DeleteObject(gone));
    // A handle to a deleted font must give no canvas, and not one that draws in some other font.
    EXPECT_FALSE(TextCanvas::Create(400, 240, gone));
}

} // namespace
} // namespace zelto::test

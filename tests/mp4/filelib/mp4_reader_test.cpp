// Reading and appending to MP4 and QuickTime files of another writer, and hostile ones.

#include "tests/mp4/filelib/movie_rig.h"

#include <zlib.h>

namespace zelto::filelib {
namespace {

using testing::ElementsAre;

// A key frame at least every 10 pictures gives the 25 pictures of a clip several sync samples.
// Without the adaptive choice of B-frames, pictures are reordered whatever they show, so there are
// composition offsets to read. The trailing blank lets tests append more options.
const std::string kCodecs = "-c:v libx264 -g 10 -b_strategy 0 -c:a aac ";

void ExpectTablesOfFfprobe(const ByteVector& bytes, const ZM4F_OpenParams& params = {})
{
    // ffprobe would otherwise apply the edit list to its packets, while RowsOf reports the tables
    // as they are stored.
    const auto report = ProbeBytes(bytes, {"-ignore_editlist", "1"});
    const OpenMovie movie{bytes, OpenMode::Read, params};
    ASSERT_EQ(movie->movie.tracks.size(), report.streams.size());
    for (int i = 0; i < std::ssize(report.streams); ++i) {
        const Track& track = movie.TrackAt(i);
        // Equal time bases also mean that the times compared below are in the same unit.
        EXPECT_EQ("1/" + std::to_string(track.mdhd.timescale), report.streams[i]["time_base"]);
        // Two empty lists would compare equal, so a reader that found no samples must fail here.
        EXPECT_GT(track.tables.SampleCount(), 0u);
        EXPECT_EQ(RowsOf(track), RowsOf(report.PacketsOf(i))) << "track " << i;
    }
}

// The data is deflated by zlib whatever the method says, so another name tests only how the name
// is handled.
ByteVector Compressed(const ByteVector& moov, std::string_view method = "zlib")
{
    // compressBound gives the room for the worst case. compress then replaces size with the length
    // it really used, and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(moov.size()));
    ByteVector deflated(size);
    EXPECT_EQ(compress(deflated.data(), &size, moov.data(), static_cast<uLong>(moov.size())), Z_OK);
    deflated.resize(size);
    // The deflated data follows a word with the size that it should have once inflated.
    const ByteVector data = Words({static_cast<uint32_t>(moov.size())}) + deflated;
    return Box("moov", Box("cmov", Box("dcom", Chars(method)) + Box("cmvd", data)));
}

// Hand-made movies, with one track of id 1 and a timescale of 1000.
ByteVector TrackBox(const ByteVector& tables, std::string_view handler = "vide")
{
    // The fourth word of 'mdhd' is the timescale. The handler type follows two words in 'hdlr'.
    const ByteVector media = Box("mdhd", Words({0, 0, 0, 1000, 0, 0})) +
                             Box("hdlr", Words({0, 0}) + Chars(handler) + Words({0, 0, 0})) +
                             Box("minf", Box("stbl", tables));
    // The fourth word of 'tkhd' is the track id. The zeros bring the payload to the 84 bytes of
    // version 0.
    return Box("trak", Box("tkhd", Words({0, 0, 0, 1}) + ByteVector(68)) + Box("mdia", media));
}

ByteVector MovieBox(const ByteVector& children)
{
    // The 84 zeros complete the 100 bytes of a version 0 'mvhd'. Its timescale of 600 differs from
    // the 1000 of the track, so mixing them up would show.
    return Box("moov", Box("mvhd", Words({0, 0, 0, 600}) + ByteVector(84)) + children);
}

// The track's own tables are empty, so samples can come only from the fragments. 'trex' supplies
// defaults for track 1: sample description 1, duration 40 and size 10.
ByteVector FragmentedMovie(const ByteVector& trackFragments)
{
    return MovieBox(TrackBox({}) + Box("mvex", Box("trex", Words({0, 1, 1, 40, 10, 0})))) +
           Box("moof", trackFragments);
}

TEST(Mp4Reader, TablesAgreeWithFfprobe)
{
    // The first two cases keep the tables in 'moov', after and before the data, the second with
    // signed offsets. The fragmented ones differ in what their data offsets count from: a position
    // given in 'tfhd', none given, or the start of the 'moof'.
    const std::pair<const char*, const char*> cases[] = {
        {"mp4", ""},
        {"mp4", "-movflags faststart+negative_cts_offsets"},
        {"mp4", "-movflags frag_keyframe"},
        {"mp4", "-movflags frag_keyframe+empty_moov+omit_tfhd_offset"},
        {"mp4", "-movflags frag_keyframe+empty_moov+default_base_moof"},
        {"mov", "-ar 96000"},
    };
    for (const auto& [extension, options] : cases) {
        SCOPED_TRACE(options);
        ExpectTablesOfFfprobe(Clip(extension, kCodecs + options));
    }
}

TEST(Mp4Reader, ACompressedHeaderGivesTheSameTables)
{
    ByteVector bytes = Clip("mov", kCodecs);
    // The plain file is checked first, with reserved set to 1. It must open all the same, because
    // OpenMovie throws on any status but Ok.
    ExpectTablesOfFfprobe(bytes, {.reserved = 1});
    const ByteVector moov = Box("moov", PayloadOf(bytes, "moov"));
    // This needs 'moov' to be the last atom, as ffmpeg leaves it without faststart. Cutting it off
    // moves no media data, so the chunk offsets inside the compressed header stay right.
    bytes.resize(bytes.size() - moov.size());
    ExpectTablesOfFfprobe(bytes + Compressed(moov));
}

TEST(Mp4Reader, HeadersAloneGiveFormatsAndDurations)
{
    // A rate of 96000 does not fit the 16-bit whole part of the usual sample rate field, so the
    // reader must take it from elsewhere in the sound entry.
    const OpenMovie movie{Clip("mov", kCodecs + "-ar 96000 -ac 2"), OpenMode::ReadHeaders};
    EXPECT_EQ(movie->kind, FileKind::QuickTime);
    EXPECT_EQ(movie.TrackAt(0).tables.SampleCount(), 0u);
    // A track header gives its duration in units of the movie's timescale, and the clip lasts one
    // second.
    EXPECT_EQ(movie.TrackAt(0).tkhd.duration, movie->movie.mvhd.timescale);
    const SampleEntry& sound = movie.TrackAt(1).entries.at(0);
    EXPECT_EQ(std::get<AudioFields>(sound.fields).sampleRate, 96000u);
    EXPECT_EQ(std::get<AudioFields>(sound.fields).channels, 2);
    ASSERT_TRUE(sound.esds) << "it is inside 'wave'";
    EXPECT_EQ(sound.esds->objectType, 0x40);
}

TEST(Mp4Reader, UncompressedSoundIsReadInWholeChunks)
{
    for (const std::string codec : {"pcm_s16le", "pcm_s24be", "pcm_alaw"}) {
        const ByteVector bytes = Clip("mov", "-c:v mpeg4 -ac 2 -c:a " + codec);
        std::vector<SampleRow> chunks;
        for (const SampleRow& packet : RowsOf(ProbeBytes(bytes).PacketsOf(1))) {
            // ffprobe may split a chunk into several packets. Packets that touch are joined, so 50
            // bytes at 100 and 30 bytes at 150 become one row of 80 bytes at 100. The row keeps
            // the time and sync flag of the first packet, and the video data between chunks keeps
            // them apart.
            if (!chunks.empty() && chunks.back().offset + chunks.back().size == packet.offset)
                chunks.back().size += packet.size;
            else
                chunks.push_back(packet);
        }
        EXPECT_EQ(RowsOf(OpenMovie{bytes}.TrackAt(1)), chunks) << codec;
    }
}

TEST(Mp4Reader, FindsTagsInEveryDialect)
{
    // The value is returned as a copy, because the movie is closed when the lambda ends. A tag
    // that is not found gives an empty value, so the comparison fails instead of dereferencing
    // null.
    const auto value = [](const ByteVector& bytes, const char* name, TagKind kind) {
        const OpenMovie movie{bytes};
        const ZM4F_TagEntry* tag = ZM4F_FindTag(movie.Get(), name, nullptr, kind);
        return tag ? tag->values.at(0) : TagValue{};
    };
    const std::string titled = "-an -frames:v 1 -c:v mpeg4 -metadata title=Hi";
    EXPECT_EQ(value(Clip("mp4", titled), "\251nam", TagKind::Itunes).bytes, Chars("Hi"));
    // The QuickTime value keeps its prefix: the length 0002, then the language 55C4, which packs
    // "und" into three groups of five bits, then the text "Hi".
    EXPECT_EQ(value(Clip("mov", titled), "\251nam", TagKind::QuickTime).bytes,
              Hex("0002 55C4 4869"));
    // Here the packed language is 15C7, "eng", and the text ends with a zero instead of being
    // preceded by a length.
    EXPECT_EQ(value(Clip("3gp", titled), "titl", TagKind::ThreeGpp).bytes, Hex("15C7 4869 00"));

    // The item in 'ilst' has the number of its key as type, here 1 for "a.b". The length 4 is
    // passed explicitly, since the leading zero byte would otherwise end the string at once. In
    // 'data' the value 7 follows a type word and a locale word.
    const ByteVector keyed = Box("hdlr", Words({0, 0}) + Chars("mdta") + Words({0, 0, 0})) +
                             Box("keys", Words({0, 1}) + Box("mdta", Chars("a.b"))) +
                             Box("ilst", Box({"\0\0\0\1", 4}, Box("data", Words({1, 0, 7}))));
    EXPECT_EQ(value(MovieBox(Box("meta", keyed)), "a.b", TagKind::QuickTime).bytes, Words({7}));

    const ByteVector lists =
        Box("meta", Words({1}) + Hex("0000 01 61 0001 00000002 4869")) +
        Box("covr", Hex("FFD8FFE0")) +
        Box("cvrx", Words({0, 1}) + Hex("0007") + Chars("booklet") + Hex("0000 00000001 55"));
    // 'udta' stands beside 'moov' here, not inside it, and must be found there as well.
    const ByteVector listed = MovieBox({}) + Box("udta", Box("tags", lists));
    // The list stores only the two bytes 4869 for "a"; the zero at the end is added on reading.
    EXPECT_EQ(value(listed, "a", TagKind::TagList).bytes, Hex("4869 00"));
    EXPECT_EQ(value(listed, "covr", TagKind::TagList).bytes, Hex("FFD8FFE0"));
    EXPECT_EQ(value(listed, "covr", TagKind::TagList).extra, 16u);
    EXPECT_EQ(value(listed, "cvrx", TagKind::TagList).extra, 8u);
}

TEST(Mp4Reader, ReadsTheRarerAtoms)
{
    // The style in the entry names font 5, with size 12 in hex, and 'ftab' gives that font the
    // name Serif.
    const ByteVector timedText = Words({0, 1, 0}) + ByteVector(18) + Hex("0005 00 12 FFFFFFFF") +
                                 Box("ftab", Hex("0001 0005 05") + Chars("Serif"));
    // Sizes of 4 bits are packed two to a byte, so 12 30 holds 1, 2 and 3, and the last half byte
    // is padding. 'ctts' announces nine runs but holds three, with the offsets -2, 0 and 2. The
    // reader keeps the three and raises them by 2 so that none is negative, which gives 0, 2 and
    // 4.
    const ByteVector tables = Box("stsd", Words({0, 1}) + Box("tx3g", timedText)) +
                              Box("stz2", Words({0, 4, 3}) + Hex("12 30")) +
                              Box("ctts", Words({0, 9, 1, -2u, 1, 0, 1, 2}));
    const OpenMovie movie{
        Box("wide", {}) +
        MovieBox(Box("mvhd", Words({0, 0, 0, 1})) + TrackBox(tables, "text") +
                 Box("iods", Hex("00000000 100D 004F FFFF29FEFF 0E04 00000001")))};
    const Track& track = movie.TrackAt(0);
    EXPECT_EQ(movie->movie.mvhd.timescale, 600u) << "the first header counts";
    // In 'iods' the track id is the last word, in a descriptor with tag 0E and length 4.
    EXPECT_THAT(movie->movie.iods->trackIds, ElementsAre(1));
    EXPECT_THAT(track.tables.sizes.listed, ElementsAre(1, 2, 3));
    EXPECT_THAT(track.tables.compositionOffsets->runs,
                ElementsAre(filelib::Run{1, 0}, filelib::Run{1, 2}, filelib::Run{1, 4}));
    const auto& text = std::get<TextFields>(track.entries.at(0).fields);
    EXPECT_EQ(text.fontSize, 0x12);
    EXPECT_EQ(text.fonts.at(0).name, "Serif");
}

TEST(Cursor, MovesByNumberByTimeAndToSyncSamples)
{
    OpenMovie writer = NewMovie();
    writer.Add(VideoDesc());
    for (uint32_t i = 0; i < 20; ++i) {
        // The remainder is 1 for i = 1, 9 and 17, so samples 2, 10 and 18 are the sync samples.
        // Each size occurs once, which makes a wrong sample show in the offsets.
        ZM4F_Sample sample = Sample(10 + i, 1000, 0, i % 8 == 1);
        // The movie timescale is 90000, so this is one second, or 25000 units of the track. Sample
        // n then starts at 25000 + (n - 1) * 1000.
        sample.initialOffset = 90000;
        writer.Write(1, sample);
    }
    const OpenMovie movie{writer.Close()};
    const std::vector<SampleRow> rows = RowsOf(movie.TrackAt(0));
    // A newly opened movie has its cursor on the first sync sample, not on sample 1.
    EXPECT_EQ(movie->cursors.at(0).sample, 2u);

    using enum SeekOrigin;
    using enum SeekTarget;
    // The last number is the sample expected, with 0 for none. Time 24999 lies before the track
    // starts and gives sample 1. Time 29999 is 4999 into the media, within sample 5, whose
    // neighbouring sync samples are 2 and 10. The last sample ends at 45000, so nothing is found
    // there. After sample 18 no sync sample is left.
    const std::tuple<SeekOrigin, uint32_t, SeekTarget, uint32_t> cases[] = {
        {Start, 9, AnySample, 1},
        {AfterSample, 18, AnySample, 19},
        {AfterSample, 20, AnySample, 0},
        {AfterSample, 9, SyncAtOrBefore, 10},
        {AfterSample, 18, SyncAtOrAfter, 0},
        {Time, 24999, AnySample, 1},
        {Time, 29999, AnySample, 5},
        {Time, 29999, SyncAtOrBefore, 2},
        {Time, 29999, SyncAtOrAfter, 10},
        {Time, 45000, AnySample, 0},
    };
    for (const auto& [origin, from, target, sample] : cases) {
        SCOPED_TRACE(from);
        // The same number goes into both fields, because the origin decides which of them is used.
        ReadCursor cursor{.sample = from, .time = from};
        ASSERT_EQ(ZM4F_PositionCursor(movie.Get(), 1, origin, target, cursor),
                  sample ? Status::Ok : Status::OutOfData);
        if (sample == 0)
            continue;
        EXPECT_EQ(cursor.sample, sample);
        EXPECT_EQ(cursor.offset, rows[sample - 1].offset);
        // The rows count time from the first sample, while the cursor includes the initial offset
        // of 25000.
        EXPECT_EQ(cursor.time, 25000 + rows[sample - 1].time);
    }
}

TEST(Append, TheLongerMovieStillDecodes)
{
    for (const char* options : {"", "-movflags faststart", "-movflags frag_keyframe+empty_moov"}) {
        SCOPED_TRACE(options);
        const ByteVector source = Clip("mp4", kCodecs + "-metadata title=Kept " + options);
        OpenMovie movie{source, OpenMode::Append};
        // The source is opened a second time for reading, and its video is added to track 1 after
        // the existing samples. One second at 25 pictures thus becomes the 50 frames expected
        // below.
        CopySamples(source, OpenMovie{source}.TrackAt(0), movie, 1);
        const ByteVector longer = movie.Close();

        const auto report = ProbeBytes(longer, {"-show_frames", "-select_streams", "v"});
        EXPECT_EQ(report.frames.size(), 50u);
        EXPECT_EQ(report.format["TAG:title"], "Kept");
        EXPECT_EQ(DecodeErrorsOf(longer), "");
        ExpectTablesOfFfprobe(longer);
    }
}

TEST(Append, AnEditFollowsTheConstantOffsetThatIsDropped)
{
    // The encoder is ready to reorder frames, and then never does.
    const ByteVector source = Clip("mp4", "-an -c:v libx264 -b-bias -90");
    // Checks what the test rests on: a single run that gives all 25 samples the offset 1024.
    ASSERT_EQ(PayloadOf(source, "ctts"), Words({0, 1, 25, 1024}));
    // Nothing is added; opening for appending and closing is enough to have the header written
    // again. If the edit still began at 1024 after the offsets had gone, it would cut off the
    // first pictures and fewer than 25 frames would come out.
    const ByteVector rewritten = OpenMovie(source, OpenMode::Append).Close();
    EXPECT_EQ(ProbeBytes(rewritten, {"-show_frames"}).frames.size(), 25u);
}

TEST(Append, AnEditFollowsNegativeOffsetsThatAreShifted)
{
    const ByteVector source =
        Clip("mp4", "-an -c:v libx264 -b_strategy 0 -movflags negative_cts_offsets");
    // Raising negative offsets makes every picture later by the same amount. The edit has to skip
    // that amount, which shows as a start time of 0 with no frame lost.
    const auto report = ProbeBytes(OpenMovie(source, OpenMode::Append).Close(), {"-show_frames"});
    EXPECT_EQ(report.frames.size(), 25u);
    EXPECT_EQ(report.streams.at(0).Real("start_time"), 0);
}

TEST(Append, WhatCannotBeWrittenBackIsRefusedUntouched)
{
    const ByteVector plain = Clip("mp4", kCodecs);
    // The offset counts from the first character of the type. For 'stco', 8 skips the type and the
    // version word and reaches the entry count. For 'stts', 12 reaches the sample count of the
    // first run, which then no longer matches the other tables.
    const auto patched = [&](std::string_view atom, int offset, const ByteVector& patch) {
        ByteVector bytes = plain;
        Overwrite(bytes, Find(bytes, Chars(atom)) + offset, patch);
        return bytes;
    };
    const std::pair<const char*, ByteVector> cases[] = {
        {"QuickTime sound", Clip("mov", kCodecs)},
        {"unknown sound codec", Clip("m4a", "-vn -c:a alac")},
        {"unknown handler", patched("soun", 0, Chars("abcd"))},
        {"hint track", patched("soun", 0, Chars("hint"))},
        {"damaged track", patched("stco", 8, Words({~0u}))},
        {"tables that disagree", patched("stts", 12, Words({99}))},
        {"samples outside 'mdat'", patched("mdat", 0, Chars("skip"))},
        {"cut atom at the end", plain + Words({100}) + Chars("mdat")},
    };
    // OpenStatus also checks that the refused file kept its bytes and that no handle stayed open.
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(OpenStatus(bytes, OpenMode::Append), Status::Unwritable) << name;
    // An AVI file is not recognised at all, so its status differs from that of a known format that
    // can't be written back.
    EXPECT_EQ(OpenStatus(Clip("avi", ""), OpenMode::Append), Status::UnknownFormat);
}

TEST(HostileMp4, IsRefusedWithItsReason)
{
    ByteVector boastful = Compressed(MovieBox({}));
    // The word after the type 'cmvd' is the inflated size, which now claims almost 4 GiB for a
    // tiny header. The file must still open, so the claim cannot be taken at its word.
    Overwrite(boastful, Find(boastful, Chars("cmvd")) + 4, Words({~0u}));
    const ByteVector tfhd = Box("tfhd", Words({0, 1}));
    // A size of 1 announces a 64-bit size, and all ones there would overflow when added to a
    // position; the movie before it still counts. The 8 MiB of zeros deflate to a small fraction
    // of that. A 'trun' without flags needs no bytes for its samples, so twelve bytes or so can
    // announce 2^32 - 1 of them. Without 'tfhd', a run belongs to no track.
    const std::tuple<const char*, ByteVector, Status> cases[] = {
        {"no movie", Chars("plain text file"), Status::UnknownFormat},
        {"no header", Box("moov", TrackBox({})), Status::Missing},
        {"no handler", MovieBox(Box("trak", {})), Status::Missing},
        {"size below the header", Words({4}) + Chars("free") + MovieBox({}), Status::Missing},
        {"size that wraps", MovieBox({}) + Words({1}) + Chars("free") + Words({~0u, ~0u}),
         Status::Ok},
        {"other compression", Compressed(MovieBox({}), "lzma"), Status::UnknownCompression},
        {"nested compression", Compressed(Compressed(MovieBox({}))), Status::Malformed},
        {"boastful inflated size", boastful, Status::Ok},
        {"deflate bomb", Compressed(MovieBox(ByteVector(8 << 20))), Status::InflateFailed},
        {"run of 2^32", FragmentedMovie(Box("traf", tfhd + Box("trun", Words({0, ~0u})))),
         Status::Malformed},
        {"run without header", FragmentedMovie(Box("traf", Box("trun", Words({0, 1})))),
         Status::Missing},
        {"fragment first", Box("moof", Box("traf", tfhd)) + MovieBox({}), Status::Missing},
    };
    for (const auto& [name, bytes, status] : cases)
        EXPECT_EQ(OpenStatus(bytes), status) << name;
}

TEST(HostileMp4, KeepsWhatPrecedesTheDamage)
{
    // Each level adds 8 bytes, so 16000 bytes hold 2000 nested atoms. A reader that followed them
    // all by recursion would use up stack at every level.
    ByteVector waves;
    for (int depth = 0; depth < 2000; ++depth)
        waves = Box("wave", waves);
    // One run and one common size describe 2^32 - 1 samples in a few bytes, so work done for each
    // announced sample would take very long.
    const ByteVector samples = Box("stts", Words({0, 1, ~0u, 0})) + Box("stsz", Words({0, 1, ~0u}));
    // The first track announces 2^32 - 1 sample entries but has one. The second lists no sizes for
    // as many samples, and is the one dropped. The third has chunks of zero samples, and the chunk
    // run of the fourth starts at chunk 9 with no chunk offsets at all. The last 'trak' claims
    // 1000 bytes and ends after its header.
    const OpenMovie movie{MovieBox(
        TrackBox(Box("stsd", Words({0, ~0u}) + Box("mp4a", ByteVector(28) + waves)), "soun") +
        TrackBox(Box("stsz", Words({0, 0, ~0u}))) +
        TrackBox(samples + Box("stsc", Words({0, 1, 1, 0, 1})) + Box("stco", Words({0, 1, 0}))) +
        TrackBox(samples + Box("stsc", Words({0, 1, 9, 1, 1}))) + Words({1000}) + Chars("trak"))};
    ASSERT_EQ(movie->movie.tracks.size(), 3u) << "the one with too long a table is dropped";
    EXPECT_EQ(movie.TrackAt(0).entries.size(), 1u);
    // None of the tracks has a sample that can be reached, and 0 says so, since sample numbers
    // start at 1.
    for (const ReadCursor& cursor : movie->cursors)
        EXPECT_EQ(cursor.sample, 0u);
}

} // namespace
} // namespace zelto::filelib

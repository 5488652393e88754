// Tables, layout, sizes and failures of written files.

#include "tests/mp4/filelib/movie_rig.h"

#include <fstream>

namespace zelto::filelib {
namespace {

using testing::ElementsAre;

// The video track gets three chunks: the first closes at 16 samples, the second holds the
// seventeenth, and the sound sample in between starts a third. The offsets follow from the sizes:
// 40 + 16 * 10 = 200, then 200 + 10 + 7 = 217.
TEST(Tables, ChunksEndAtTheLimitOrAnotherTrack)
{
    OpenMovie movie = NewMovie();
    const uint32_t video = movie.Add(VideoDesc());
    movie.Write(video, Sample(10), 17);
    movie.Write(movie.Add(SoundDesc()), Sample(7));
    movie.Write(video, Sample(10));
    const ByteVector written = movie.Close();
    EXPECT_EQ(PayloadOf(written, "stsc"), Words({0, 2, 1, 16, 1, 2, 1, 1}));
    EXPECT_EQ(PayloadOf(written, "stco"), Words({0, 3, 40, 200, 217}));
    EXPECT_EQ(PayloadOf(written, "stsz"), Words({0, 10, 18}));
    EXPECT_EQ(PayloadOf(written, "stts"), Words({0, 1, 18, 1000}));
    for (const char* needless : {"stss", "ctts", "edts", "udta"})
        EXPECT_FALSE(Contains(written, Chars(needless))) << needless;
}

// These tables start late and must still account for what came before. The offset of 2000 on the
// third sample gives ctts a run of two zeros for the earlier ones, and as that sample is no sync
// point, stss has to list 1, 2 and 4.
TEST(Tables, AppearWithTheFirstSampleThatNeedsThem)
{
    OpenMovie movie = NewMovie();
    movie.Write(movie.Add(VideoDesc()), Sample(0), 2);
    movie.Write(1, Sample(5, 1000, 2000, false));
    movie.Write(1, Sample(6));
    const ByteVector written = movie.Close();
    EXPECT_EQ(PayloadOf(written, "ctts"), Words({0, 3, 2, 0, 1, 2000, 1, 0}));
    EXPECT_EQ(PayloadOf(written, "stss"), Words({0, 3, 1, 2, 4}));
    EXPECT_EQ(PayloadOf(written, "stsz"), Words({0, 0, 4, 0, 0, 5, 6}));
}

// All 25 samples carry the offset 1000, so it can go without changing their spacing. The edit has
// to be made afterwards: it starts at media time 0, while the offset, if kept, would ask for 1000.
TEST(Tables, AConstantCompositionOffsetIsDroppedBeforeTheEditIsSet)
{
    OpenMovie movie = NewMovie();
    ZM4F_Sample sample = Sample(5, 1000, 1000);
    sample.initialOffset = 180000;
    movie.Write(movie.Add(VideoDesc()), sample, 25);
    const ByteVector written = movie.Close();
    EXPECT_FALSE(Contains(written, Chars("ctts")));
    // In units of 1/90000 s: an empty edit (media time -1, here ~0u) of 2 s, then 25 samples of
    // 1/25 s, which make 90000.
    EXPECT_EQ(PayloadOf(written, "elst"), Words({0, 2, 180000, ~0u, 1 << 16, 90000, 0, 1 << 16}));
}

TEST(Tables, ReorderedPicturesAreShownFromTheFirstOneOn)
{
    // I P B B, as an encoder with one B-frame delivers them, at 25 frames/s.
    OpenMovie movie = NewMovie();
    const uint32_t video = movie.Add(VideoDesc());
    // Decode times run 0, 1000, 2000 and so on, so the first four pictures are shown at 1000,
    // 4000, 2000 and 3000. The earliest, 1000, is where the edit must begin for playback to start
    // at zero.
    for (const uint32_t offset : {1000, 3000, 0, 0, 3000, 0, 0})
        movie.Write(video, Sample(5, 1000, offset, offset == 1000));
    const ByteVector written = movie.Close();
    EXPECT_EQ(PayloadOf(written, "elst"), Words({0, 1, 7 * 90000 / 25, 1000, 1 << 16}));
    const test::ProbeReport report = ProbeBytes(written);
    EXPECT_EQ(report.streams.at(0)["start_time"], "0.000000");
    EXPECT_EQ(report.packets.at(0)["pts_time"], "0.000000");
}

TEST(Tables, PcmIsCountedInFramesAndReadInChunks)
{
    OpenMovie movie = NewMovie();
    movie.Write(movie.Add(SoundDesc(PcmDesc{})), Sample(2048, 1024, 0, false), 2);
    const ByteVector written = movie.Close();
    // Two writes of 1024 frames count as 2048 samples, 1024 to a chunk. Reading returns one row
    // for a whole chunk, at 40 and 40 + 2048, and marks it as a sync sample although it was
    // written as none.
    EXPECT_EQ(PayloadOf(written, "stsz"), Words({0, 1, 2048}));
    EXPECT_EQ(PayloadOf(written, "stsc"), Words({0, 1, 1, 1024, 1}));
    EXPECT_THAT(RowsOf(OpenMovie{written}.TrackAt(0)),
                ElementsAre(SampleRow{40, 2048, 0, 0, true}, SampleRow{2088, 2048, 1024, 0, true}));
}

TEST(Tables, SubpictureDurationsMoveUpByOneSampleAndTheLastMayBeGiven)
{
    const auto durations = [](uint32_t options, std::optional<uint32_t> last = std::nullopt) {
        OpenMovie movie = NewMovie(options);
        const uint32_t subpictures = movie.Add(VideoDesc(SubpictureDesc{}));
        const uint32_t video = movie.Add(VideoDesc());
        for (const uint32_t duration : {1, 500, 700})
            movie.Write(subpictures, Sample(9, duration));
        if (last) {
            EXPECT_EQ(ZM4F_SetLastSubpictureDuration(movie.Get(), subpictures, *last), Status::Ok);
            EXPECT_EQ(ZM4F_SetLastSubpictureDuration(movie.Get(), video, 300), Status::Missing);
        }
        return PayloadOf(movie.Close(), "stts"); // the first track's
    };
    // By default a sample takes the duration that came with its successor: 1, 500, 700 becomes
    // 500, 700, and the last, having no successor, repeats 700.
    EXPECT_EQ(durations(0), Words({0, 2, 1, 500, 2, 700}));
    EXPECT_EQ(durations(kOptionKeepSubpictureTiming), Words({0, 3, 1, 1, 1, 500, 1, 700}));
    // A given last duration fills the open place when the durations move; when they stay, it
    // replaces the 700 of the last sample.
    EXPECT_EQ(durations(0, 300), Words({0, 3, 1, 500, 1, 700, 1, 300}));
    EXPECT_EQ(durations(kOptionKeepSubpictureTiming, 300), Words({0, 3, 1, 1, 1, 500, 1, 300}));
}

// The third offset is the first above 0xFFFFFFFF and turns the table to 64 bits, where it stays
// when 3 follows. Values stored before the change, and small ones after it, must read back without
// a stray high word.
TEST(Tables, ChunkOffsetsKeepTheirHighWordsInAnyOrder)
{
    const uint64_t offsets[] = {7, 0xFFFFFFFF, 0x1'00000000, 0x1'00000009, 0x5'00000001, 3};
    OffsetTable table;
    for (const uint64_t offset : offsets) {
        table.push_back(offset);
        EXPECT_EQ(table.Needs64Bits(), table.size() > 2);
    }
    for (size_t i = 0; i < std::size(offsets); ++i)
        EXPECT_EQ(table[i], offsets[i]) << i;
}

// The tracks are added as 7, 2 and 8 but lie in the file in the order of their ids. Track 2 is
// therefore the first sound track and is marked as default, 8 is marked with it because it depends
// on it, and 7 is not. The id 8 is one above the highest in use.
TEST(Tracks, OnlyTheFirstSoundTrackAndItsExtensionPlay)
{
    const uint32_t core[] = {2};
    ZM4F_TrackDesc extension = SoundDesc(AacDesc{});
    extension.referenceType = ReferenceType::DependsOn;
    extension.referencedTracks = core;
    ZM4F_TrackDesc other = SoundDesc();
    other.trackId = 7;
    other.name = "Commentary";
    ZM4F_TrackDesc first = SoundDesc(AacDesc{});
    first.trackId = 2;

    OpenMovie movie = NewMovie();
    movie.Add(other);
    movie.Add(first);
    EXPECT_EQ(movie.Add(extension), 8u);
    const ByteVector written = movie.Close();
    std::vector<std::string> seen;
    for (const auto& stream : ProbeBytes(written).streams)
        seen.push_back(stream["id"] + stream["TAG:handler_name"] + stream["DISPOSITION:default"]);
    EXPECT_THAT(
        seen, ElementsAre("0x2Sound Media Handler1", "0x7Commentary0", "0x8Sound Media Handler1"));
    EXPECT_EQ(PayloadOf(written, "tref"), Box("dpnd", Words({2})));
    EXPECT_TRUE(Contains(written, Chars("m4ae")));
    EXPECT_EQ(OpenMovie{written}.TrackAt(2).tkhd.alternateGroup, 1);
}

// The streaming option makes track 1 itself, so video is 2 and sound is 3. Removal does not
// renumber: ids 1 and 3 remain, and the next id is still 4.
TEST(Tracks, OnlyATrackWithoutSamplesCanBeTakenOut)
{
    OpenMovie movie = NewMovie(kOptionStreamingExtension);
    const uint32_t video = movie.Add(VideoDesc()), sound = movie.Add(SoundDesc());
    movie.Write(sound, Sample(7));
    EXPECT_EQ(ZM4F_RemoveTrack(movie.Get(), sound), Status::WrongState);
    EXPECT_EQ(ZM4F_RemoveTrack(movie.Get(), 1), Status::Missing) << "the index track";
    EXPECT_EQ(ZM4F_RemoveTrack(movie.Get(), video), Status::Ok);
    EXPECT_EQ(ZM4F_RemoveTrack(movie.Get(), video), Status::Missing);
    const ByteVector written = movie.Close();
    std::vector<std::string> ids;
    for (const auto& stream : ProbeBytes(written).streams)
        ids.push_back(stream["id"]);
    EXPECT_THAT(ids, ElementsAre("0x1", "0x3"));
    EXPECT_EQ(
        OpenMovie { written } -> movie.mvhd.nextTrackId, 4u);
}

TEST(Tracks, AnIndexRecordPrecedesEachSample)
{
    OpenMovie movie = NewMovie(kOptionStreamingExtension);
    ASSERT_EQ(movie.Add(VideoDesc()), 2u);
    movie.Write(2, Sample(1, 1000, 1000));
    movie.Write(2, Sample(2, 1000, 3000, false));
    movie.Write(2, Sample(1, 1000, 0, false));
    const ByteVector written = movie.Close();
    // The eight zero bytes belong to the 16-byte head of mdat, which is why media starts at 40. A
    // record has the sample's size and its presentation time in milliseconds from the first
    // picture: 1000 + 3000 - 1000 units at 25000 a second are 120 ms, 0x78, and 2000 - 1000 are 40
    // ms, 0x28.
    EXPECT_EQ(PayloadOf(written, "mdat"), Hex("00000000 00000000  82000001 00000000 3C"
                                              "02000002 00000078 3C3C  02000001 00000028 3C"));
    // These are the offsets of the index track. A record and its sample take 8 + 1, then 8 + 2
    // bytes, hence 40, 49 and 59.
    EXPECT_EQ(PayloadOf(written, "stco"), Words({0, 3, 40, 49, 59}));
}

TEST(Layout, TheHeaderGoesInFrontOnlyIfItFitsTheReserve)
{
    const auto write = [](uint32_t reserve) {
        ZM4F_OpenParams params = MovieParams(0, reserve);
        params.filler = "abc";
        OpenMovie movie{{}, OpenMode::Create, params};
        movie.Write(movie.Add(VideoDesc()), Sample(10));
        return movie.Close();
    };
    const auto moov = static_cast<uint32_t>(PayloadOf(write(0), "moov").size() + 8);
    // An atom needs 8 bytes for its header. A reserve of 8 alone produces no free atom, and 9
    // gives one with a single byte in it. In front, moov must leave either nothing or at least 8
    // bytes: the 7 left over by moov + 7 could not be covered by an atom, so the header goes to
    // the end.
    const std::pair<uint32_t, const char*> cases[] = {
        {8, "ftyp mdat moov"},
        {9, "ftyp free mdat moov"},
        {moov - 1, "ftyp free mdat moov"},
        {moov, "ftyp moov mdat"},
        {moov + 7, "ftyp free mdat moov"},
        {moov + 8, "ftyp moov free mdat"},
        {200'000, "ftyp moov free mdat"},
    };
    for (const auto& [reserve, atoms] : cases)
        EXPECT_EQ(TopLevelAtoms(write(reserve)), atoms) << reserve;
    // Of the 15 bytes 8 are the header, and the other 7 repeat the filler from its start.
    EXPECT_EQ(PayloadOf(write(15), "free"), Chars("abcabca"));
    EXPECT_EQ(PayloadOf(write(0), "ftyp"), Chars("mp42") + Words({0}) + Chars("mp42isom"));

    const ByteVector empty = NewMovie(0, 1000).Close();
    EXPECT_EQ(TopLevelAtoms(empty), "ftyp moov free");
    EXPECT_TRUE(Contains(empty, Chars("freezm4f zm4f ")));
}

// Leaves a hole for each large write, so that gigabytes take no room.
struct SparseFile {
    // A write of exactly this size, 64 MiB, becomes a hole whatever its bytes, so such samples
    // must be zeros to match what is read back. 65 of them make 4160 MiB, past the 4096 that
    // 32-bit offsets reach.
    static constexpr uint32_t kLarge = 1 << 26;
    std::ofstream stream;
    // The furthest position reached. A write after a seek back must not shrink it.
    uint64_t size = 0;

    static SparseFile& Self(void* user) { return *static_cast<SparseFile*>(user); }
    static const ZM4F_IoProvider kProvider;
};

// Defined once the type is complete, since its functions reach into it.
constexpr ZM4F_IoProvider SparseFile::kProvider{
    .open = [](const void*, void**, OpenMode, void*) { return Status::Ok; },
    .close = [](void*,
                void* user) { return Self(user).stream.flush() ? Status::Ok : Status::IoError; },
    .seek =
        [](void*, const uint64_t* position, void* user) {
            Self(user).stream.seekp(static_cast<std::streamoff>(*position));
            return Status::Ok;
        },
    .tell =
        [](void*, uint64_t* position, void* user) {
            *position = Self(user).stream.tellp();
            return Status::Ok;
        },
    .size =
        [](void*, uint64_t* size, void* user) {
            *size = Self(user).size;
            return Status::Ok;
        },
    .read = [](void*, void*, uint32_t, void*) { return Status::IoError; },
    .write =
        [](void*, const void* bytes, uint32_t count, void* user) {
            SparseFile& self = Self(user);
            // Seeking writes nothing; the file grows over the hole when the small sample that
            // follows is written.
            if (count == kLarge)
                self.stream.seekp(count, std::ios::cur);
            else
                self.stream.write(static_cast<const char*>(bytes), count);
            self.size = std::max<uint64_t>(self.size, self.stream.tellp());
            return Status::Ok;
        }};

TEST(LargeMovies, PassFourGibibytes)
{
    const test::TempFolder folder;
    const std::string path = (folder / "large.mp4").string();
    SparseFile sparse{std::ofstream{path, std::ios::binary}};
    ZM4F_OpenParams params = MovieParams();
    params.io = SparseFile::kProvider;
    params.user = &sparse;
    ZM4F_File* file = nullptr;
    ASSERT_EQ(ZM4F_Open(&file, &params, OpenMode::Create), Status::Ok);

    // The bulk is in a track that ffprobe is told to leave alone.
    const ZM4F_TrackDesc bulk = VideoDesc(SubpictureDesc{});
    const ZM4F_TrackDesc sound = SoundDesc(AmrDesc{}, 8000);
    const ByteVector zeros(SparseFile::kLarge);
    const ZM4F_Sample large{.data = zeros, .duration = 1000};
    const ZM4F_Sample little = Sample(32, 160);
    ASSERT_EQ(ZM4F_AddTrack(file, &bulk), 1u);
    ASSERT_EQ(ZM4F_AddTrack(file, &sound), 2u);
    for (int i = 0; i < 65; ++i) {
        ASSERT_EQ(ZM4F_WriteSample(file, 1, &large), Status::Ok);
        ASSERT_EQ(ZM4F_WriteSample(file, 2, &little), Status::Ok);
    }
    ASSERT_EQ(ZM4F_Close(file), Status::Ok);
    sparse.stream.close();

    // Stdio appends to it and reads it back.
    const ZM4F_OpenParams byPath{.pathOrHandle = path.c_str()};
    ASSERT_EQ(ZM4F_Open(&file, &byPath, OpenMode::Append), Status::Ok);
    ASSERT_EQ(ZM4F_WriteSample(file, 2, &little), Status::Ok);
    ASSERT_EQ(ZM4F_Close(file), Status::Ok);
    ASSERT_EQ(ZM4F_Open(&file, &byPath, OpenMode::Read), Status::Ok);
    const std::vector<SampleRow> rows = RowsOf(FilePtr { file } -> movie.tracks.at(1));
    ASSERT_EQ(rows.size(), 66u);
    // The cast keeps the product in 64 bits, as 65 * 2^26 alone overflows 32. Past the first 65
    // pairs lie 16 more bytes, as many as the head of an mdat takes, and then the appended sample.
    EXPECT_EQ(rows.back().offset, 40 + 65 * (uint64_t{SparseFile::kLarge} + 32) + 16);
    EXPECT_EQ(RowsOf(test::Probe(folder / "large.mp4", {"-select_streams", "a"}).packets), rows);
}

// 840 samples of 60 * 90000 units add up to 4,536,000,000, more than 32 bits hold, so the atoms
// with durations need version 1 and its 64-bit fields. The initial offset makes the movie 1 s
// longer than its media, and the last sample starts 60 s before the end, at 14 * 3600 + 1 - 60.
TEST(LargeMovies, LastFourteenHours)
{
    OpenMovie movie = NewMovie();
    ZM4F_TrackDesc desc = VideoDesc();
    desc.timescale = 90000;
    ZM4F_Sample minute = Sample(10, 60 * 90000);
    minute.initialOffset = 90000;
    movie.Write(movie.Add(desc), minute, 14 * 60);
    const ByteVector written = movie.Close();

    const auto report = ProbeBytes(written);
    EXPECT_EQ(report.format.Real("duration"), 14 * 3600 + 1);
    ASSERT_EQ(report.packets.size(), 14u * 60);
    EXPECT_EQ(report.packets.back().Real("pts_time"), 14 * 3600 - 59);
    for (const char* atom : {"mvhd", "tkhd", "mdhd", "elst"})
        EXPECT_EQ(PayloadOf(written, atom).at(0), 1) << "version of " << atom;
    EXPECT_EQ(
        OpenMovie { written } -> movie.mvhd.duration, (14 * 3600 + 1) * 90000ull);
}

// Writes on whatever happens, and tells whether every call succeeded.
bool WriteShortMovie(MemoryFile& memory)
{
    FilePtr file;
    if (memory.Open(file, OpenMode::Create,
                    MovieParams(kOptionProfileAtoms | kOptionStreamingExtension)) != Status::Ok)
        return false;
    const ZM4F_TrackDesc desc = SoundDesc(AacDesc{});
    const ZM4F_Sample sample = Sample(20);
    bool succeeded = ZM4F_AddTrack(file.get(), &desc) == 2;
    for (int i = 0; i < 3; ++i)
        succeeded &= ZM4F_WriteSample(file.get(), 2, &sample) == Status::Ok;
    // Close stands first so that it runs even after an earlier failure. It gets the released
    // pointer because its status, which a FilePtr could not pass on, is part of the result.
    return ZM4F_Close(file.release()) == Status::Ok && succeeded;
}

TEST(Failures, ABadByteAnywhereIsReported)
{
    MemoryFile good;
    ASSERT_TRUE(WriteShortMovie(good));
    // Each position of a good file is made to fail in turn, once in writing and once in reading,
    // so a status that gets dropped shows up here. Opening alone has to notice the bad byte, even
    // among the samples, and must close its handle when it fails. The work grows with the square
    // of the file's size, so a longer movie slows this down quickly.
    for (uint64_t byte = 0; byte < good.bytes.size(); ++byte) {
        MemoryFile written{.badByte = byte};
        EXPECT_FALSE(WriteShortMovie(written)) << byte;
        MemoryFile read{good.bytes, byte};
        FilePtr file;
        EXPECT_EQ(read.Open(file, OpenMode::Read), Status::IoError) << byte;
        EXPECT_EQ(written.openHandles + read.openHandles, 0) << byte;
    }
}

TEST(Failures, ASampleThatWasCutShortIsLeftOut)
{
    MemoryFile memory;
    FilePtr file;
    ASSERT_EQ(memory.Open(file, OpenMode::Create, MovieParams()), Status::Ok);
    const ZM4F_TrackDesc desc = VideoDesc();
    const ZM4F_Sample little = Sample(10);
    const ZM4F_Sample large = Sample(5000);
    ASSERT_EQ(ZM4F_WriteSample(file.get(), ZM4F_AddTrack(file.get(), &desc), &little), Status::Ok);
    // The large sample would take bytes 50 to 5049, so the failure falls inside it.
    memory.badByte = 4000;
    EXPECT_EQ(ZM4F_WriteSample(file.get(), 1, &large), Status::IoError);
    memory.badByte = MemoryFile::kNever;
    EXPECT_EQ(ZM4F_WriteSample(file.get(), 1, &little), Status::Ok);
    ASSERT_EQ(ZM4F_Close(file.release()), Status::Ok);

    // The next sample starts at 50 again, with decode time 1000: the lost one has taken neither
    // room nor time. A free atom covers what the aborted write leaves behind the header.
    EXPECT_EQ(TopLevelAtoms(memory.bytes), "ftyp mdat moov free");
    EXPECT_THAT(RowsOf(ProbeBytes(memory.bytes).packets),
                ElementsAre(SampleRow{40, 10, 0, 0, true}, SampleRow{50, 10, 1000, 0, true}));
}

TEST(Failures, CallsOutOfPlaceAreRefused)
{
    const ByteVector config = Hex("1210");
    const ZM4F_Sample sample = Sample(10);
    const ZM4F_Sample noData;
    OpenMovie movie = NewMovie();
    movie.Add(SoundDesc(AacDesc{}));
    movie.Add(VideoDesc());
    EXPECT_EQ(ZM4F_WriteSample(movie.Get(), 1, &noData), Status::BadArgument);
    EXPECT_EQ(ZM4F_WriteSample(movie.Get(), 3, &sample), Status::Missing);
    EXPECT_EQ(ZM4F_SetDecoderConfig(movie.Get(), 2, 44100, config), Status::Missing);
    EXPECT_EQ(ZM4F_SetDecoderConfig(movie.Get(), 1, 0, config), Status::BadArgument);
    // A configuration is accepted until the first sample is written, and its rate becomes the
    // track's timescale. The refused call below must leave both as they are, which the file
    // confirms when read back.
    EXPECT_EQ(ZM4F_SetDecoderConfig(movie.Get(), 1, 44100, config), Status::Ok);
    movie.Write(1, sample);
    EXPECT_EQ(ZM4F_SetDecoderConfig(movie.Get(), 1, 8000, Hex("1588")), Status::WrongState);

    const OpenMovie read{movie.Close()};
    const ZM4F_TrackDesc desc = VideoDesc();
    EXPECT_EQ(read.TrackAt(0).mdhd.timescale, 44100u);
    EXPECT_EQ(read.TrackAt(0).entries[0].esds->decoderSpecificInfo, config);
    EXPECT_EQ(ZM4F_AddTrack(read.Get(), &desc), 0u);
    EXPECT_EQ(ZM4F_WriteSample(read.Get(), 1, &sample), Status::WrongState);
    EXPECT_EQ(OpenStatus({}, OpenMode{4}), Status::BadArgument);
}

TEST(UserData, TagsAndChaptersAreWrittenAndReadBack)
{
    OpenMovie movie = NewMovie();
    movie.Write(movie.Add(VideoDesc()), Sample(10));
    const auto add = [&](const char* name, uint32_t flags, const ByteVector& value) {
        EXPECT_EQ(ZM4F_DefineTag(movie.Get(), name, TagKind::Itunes, 1, flags), Status::Ok);
        EXPECT_EQ(ZM4F_AddTagValue(movie.Get(), name, TagKind::Itunes, value, 0), Status::Ok);
    };
    // A text value loses its last byte, so abc! reads back as abc, while the binary value keeps
    // all four. The octal escape ends after three digits; a hex escape would swallow the c of cmt.
    add("\251nam", 0, Chars("abc!"));
    add("\251cmt", 0, {});
    add("Mood", kTagFreeform | kTagBinary, Chars("calm"));
    // A tag is found by name and kind together, so Mood is missing under another kind.
    EXPECT_EQ(ZM4F_AddTagValue(movie.Get(), "Mood", TagKind::TagList, {}, 0), Status::Missing);
    EXPECT_EQ(ZM4F_AddChapter(movie.Get(), 0, std::string(300, 'x').c_str()), Status::Ok);
    const ByteVector written = movie.Close();

    const auto report = ProbeBytes(written);
    EXPECT_EQ(report.format["TAG:title"], "abc");
    EXPECT_EQ(report.format["TAG:Mood"], "calm");
    EXPECT_EQ(report.chapters.at(0)["TAG:title"], std::string(255, 'x'));
    EXPECT_EQ(PayloadOf(written, "\251cmt"), Box("data", Words({1, 0})));

    const OpenMovie read{written};
    uint32_t index = 0;
    // The name is matched without regard to case, and the index counts from 0 in the order of
    // definition.
    const ZM4F_TagEntry* mood = ZM4F_FindTag(read.Get(), "MOOD", &index, TagKind::Itunes);
    ASSERT_TRUE(mood);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(mood->flags, kTagFreeform | kTagBinary);
    EXPECT_EQ(mood->values.at(0).bytes, Chars("calm"));
    EXPECT_EQ(read->movie.chapters.size(), 1u);
    // The entry behind mood belongs to these tags, so it must not be used from here on.
    ZM4F_FreeTags(read.Get());
    EXPECT_FALSE(ZM4F_FindTag(read.Get(), "Mood", nullptr, TagKind::Itunes));
}

} // namespace
} // namespace zelto::filelib

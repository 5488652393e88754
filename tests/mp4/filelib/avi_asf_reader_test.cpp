/*
 * Builds AVI and ASF files in memory and checks what the reader makes of them, mostly against
 * ffprobe's view of the same bytes. The AVI tests start from one ffmpeg clip and patch its indexes
 * and headers in place or append parts, so that each route to the sample table is taken: the old
 * index, OpenDML indexes and a scan of the chunks. The frame probes, which tell key frames from
 * others, are tested on real streams and on short handmade frames. For ASF the tests cover headers
 * alone, because opening such a file for its samples is expected to fail.
 */
#include "tests/mp4/filelib/movie_rig.h"

#include "mp4/filelib/avi_frame_probes.h"

namespace zelto::filelib {
namespace {

using testing::ElementsAre;

// Writes each word as four bytes, lowest first, so 500 becomes F4 01 00 00. Higher bits are
// dropped, and a 64-bit field therefore takes two words, the low one first.
ByteVector Little(std::initializer_list<uint64_t> words)
{
    ByteVector bytes;
    for (const uint64_t word : words) {
        for (const int shift : {0, 8, 16, 24})
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

// The size counts the payload without the eight bytes of id and size. No padding byte is added
// after an odd payload.
ByteVector Riff(std::string_view id, const ByteVector& payload)
{
    return Chars(id) + Little({payload.size()}) + payload;
}

// A header of 24 bytes, then 16 for each target: the 64-bit file position of an index chunk, with
// its size and duration left at 0. Two targets make 56 bytes.
ByteVector IndexOfIndexes(std::string_view chunkId, std::initializer_list<uint64_t> targets)
{
    ByteVector index =
        Hex("0400 0000") + Little({targets.size()}) + Chars(chunkId) + Little({0, 0, 0});
    for (const uint64_t target : targets)
        index = index + Little({target, 0, 0, 0});
    return index;
}

// Holds a clip with video as stream 0 and sound as stream 1, and ffprobe's report on it. The
// helpers return changed copies, so the clip stays as the report describes it.
class AviReading : public testing::Test {
protected:
    // The expected rows come from the unchanged clip, so bytes may have other indexes but must
    // keep the media chunks at their old offsets.
    void ExpectTablesOfFfprobe(const ByteVector& bytes, const AviOptions& options = {}) const
    {
        const OpenMovie movie{bytes, OpenMode::Read, {.avi = options}};
        ASSERT_EQ(movie->movie.tracks.size(), 2u);
        for (const int stream : {0, 1})
            EXPECT_EQ(RowsOf(movie.TrackAt(stream)), RowsOf(m_report.PacketsOf(stream))) << stream;
    }

    static const char* ChunkId(int stream) { return stream == 0 ? "00dc" : "01wb"; }

    // Of the stream's chunks, if they lay so much further on.
    ByteVector IndexOfChunks(int stream, uint64_t shift = 0) const
    {
        const auto rows = RowsOf(m_report.PacketsOf(stream));
        // Entries are relative to the base 8 + shift and point at a chunk's data, not at its
        // header. A sample at 5000 is stored as 4992, and with no shift 8 + 4992 leads back to
        // 5000.
        ByteVector index = Hex("0200 0001") + Little({rows.size()}) + Chars(ChunkId(stream)) +
                           Little({8 + shift, 0, 0});
        for (const SampleRow& row : rows)
            index = index + Little({row.offset - 8, row.size | (row.sync ? 0 : 1u << 31)});
        return Riff(stream == 0 ? "ix00" : "ix01", index);
    }

    // In a small file ffmpeg leaves room for each stream's index of indexes, but calls it junk.
    static void NameIndexes(ByteVector& bytes, int stream, std::initializer_list<uint64_t> targets)
    {
        // The reserved chunk already has the layout of an index with a count of 0, and that is
        // what the search matches. Once filled, it is no longer found, so a stream can be named
        // just once in the same bytes.
        const size_t room = Find(bytes, Little({4, 0}) + Chars(ChunkId(stream)));
        Overwrite(bytes, room - 8, Chars("indx"));
        Overwrite(bytes, room, IndexOfIndexes(ChunkId(stream), targets));
    }

    // The clip plays twice, as ffmpeg itself starts a second part only after a gibibyte.
    ByteVector WithExtensionPart() const
    {
        constexpr size_t kPartHeaderSize = 20; // up to the list's type
        const size_t movi = Find(m_avi, Chars("movi"));
        ByteVector bytes = m_avi;
        ByteVector list(m_avi.begin() + movi, m_avi.begin() + Find(m_avi, Chars("idx1")));
        // Where the list's type will stand in the finished file. The bytes before it are RIFF,
        // size, AVIX, LIST and size, five fields of four bytes.
        const size_t listStart = bytes.size() + kPartHeaderSize;
        for (const int stream : {0, 1}) {
            const ByteVector first = IndexOfChunks(stream);
            const size_t at = listStart + list.size();
            // Both indexes lie in the second part, even the one for the chunks of the first.
            // NameIndexes overwrites without changing the length of bytes, so listStart stays
            // right for both streams.
            NameIndexes(bytes, stream, {at, at + first.size()});
            // The copied chunks moved from movi to listStart, and this difference is the shift of
            // their index.
            list = list + first + IndexOfChunks(stream, listStart - movi);
        }
        return bytes + Riff("RIFF", Chars("AVIX") + Riff("LIST", list));
    }

    ByteVector WithOpenDmlIndexes() const
    {
        ByteVector bytes = m_avi;
        // With the old index renamed, the samples can be found through the new ones.
        Overwrite(bytes, Find(bytes, Chars("idx1")), Chars("JUNK"));
        for (const int stream : {0, 1}) {
            // The target is the present end of the file, where the next line puts the index. The
            // sound's index comes last, which the test of damaged files relies on.
            NameIndexes(bytes, stream, {bytes.size()});
            bytes = bytes + IndexOfChunks(stream);
        }
        return bytes;
    }

    const ByteVector m_avi = Clip("avi", "-c:v mpeg4 -vtag XVID -g 10 -c:a pcm_s16le");
    const test::ProbeReport m_report = ProbeBytes(m_avi);
};

TEST_F(AviReading, EveryWayToTheSamplesAgreesWithFfprobe)
{
    ExpectTablesOfFfprobe(m_avi);
    ExpectTablesOfFfprobe(m_avi, {.scan = true});

    const ByteVector openDml = WithOpenDmlIndexes();
    ExpectTablesOfFfprobe(openDml);
    // Shows that ffprobe, too, accepts the handmade indexes, so the test does not rest on the
    // reader alone.
    EXPECT_EQ(RowsOf(ProbeBytes(openDml).PacketsOf(0)), RowsOf(m_report.PacketsOf(0)));

    ByteVector absolute = m_avi;
    // The entries start after the id and the size. Each has 16 bytes with the chunk's offset at
    // byte 8, and they follow the order of the file, hence the sort across both streams. The
    // offsets now count from the start of the file and name the chunk header, 8 bytes before the
    // data.
    size_t entry = Find(absolute, Chars("idx1")) + 8;
    std::vector<SampleRow> rows = RowsOf(m_report.packets);
    std::ranges::sort(rows, {}, &SampleRow::offset);
    for (const SampleRow& row : rows)
        Overwrite(absolute, std::exchange(entry, entry + 16) + 8, Little({row.offset - 8}));
    ExpectTablesOfFfprobe(absolute);
}

TEST_F(AviReading, SamplesContinueInAnExtensionPart)
{
    const ByteVector bytes = WithExtensionPart();
    const auto report = ProbeBytes(bytes);
    // Makes sure that ffprobe itself has followed the second part, else the comparison below would
    // prove little.
    ASSERT_EQ(report.packets.size(), 2 * m_report.packets.size());
    for (const bool scan : {false, true}) {
        const OpenMovie movie{bytes, OpenMode::Read, {.avi = {.scan = scan}}};
        for (const int stream : {0, 1})
            EXPECT_EQ(RowsOf(movie.TrackAt(stream)), RowsOf(report.PacketsOf(stream))) << scan;
    }
}

TEST_F(AviReading, HeadersDescribeTheTracks)
{
    ByteVector bytes = m_avi;
    const size_t header = Find(bytes, Chars("vids"));
    Overwrite(bytes, header + 8, Little({1}));                     // disabled
    Overwrite(bytes, header + 20, Little({1001, 30000, 10, 100})); // scale, rate, start, length
    const OpenMovie movie{bytes, OpenMode::ReadHeaders};
    const Track& video = movie.TrackAt(0);
    EXPECT_EQ(movie->kind, FileKind::Avi);
    EXPECT_EQ(video.entries[0].type, "XVID");
    EXPECT_EQ(video.tkhd.width, 176u << 16);
    EXPECT_FALSE(video.tkhd.flags & TrackHeader::kEnabled);
    EXPECT_EQ(video.mdhd.duration, 100100u);
    // The edits count 90000 to the second, three for each unit of 1/30000 s. The start is 10 *
    // 1001 * 3 = 30030 and the length 100 * 1001 * 3 = 300300.
    EXPECT_THAT(video.elst->edits, ElementsAre(Edit{30030, Edit::kEmpty}, Edit{300300, 0}));
    EXPECT_EQ(movie.TrackAt(1).entries[0].type, FourCC{1});
    EXPECT_EQ(std::get<AudioFields>(movie.TrackAt(1).entries[0].fields).sampleRate, 48000u);

    // A text stream is passed over but keeps its number, so the sound becomes the first track and
    // still has id 2. With both streams passed over, nothing is left to open.
    Overwrite(bytes, header, Chars("txts"));
    EXPECT_EQ(OpenMovie{bytes}.TrackAt(0).tkhd.id, 2u);
    Overwrite(bytes, Find(bytes, Chars("auds")), Chars("txts"));
    EXPECT_EQ(OpenStatus(bytes), Status::NoSamples);
}

TEST_F(AviReading, DamageEndsTheReadingAndKeepsWhatCameBefore)
{
    ByteVector cut = m_avi;
    // Leaves one byte of the eighth video sample, so the scan counts seven. The index at the end
    // is gone as well, and without a scan no samples are found.
    cut.resize(RowsOf(m_report.PacketsOf(0)).at(7).offset + 1);
    const OpenMovie scanned{cut, OpenMode::Read, {.avi = {.scan = true}}};
    EXPECT_EQ(scanned.TrackAt(0).tables.SampleCount(), 7u);
    EXPECT_EQ(OpenStatus(cut), Status::NoSamples);

    ByteVector openDml = WithOpenDmlIndexes();
    // An entry has 8 bytes, so cutting 9 removes the last one and damages the one before it. Both
    // are lost.
    openDml.erase(openDml.end() - 9, openDml.end());
    EXPECT_EQ(OpenMovie{openDml}.TrackAt(1).tables.SampleCount(), m_report.PacketsOf(1).size() - 2);

    const size_t index = Find(openDml, Chars("indx"));
    Overwrite(openDml, index + 8, IndexOfIndexes("00dc", {index}));
    EXPECT_EQ(OpenStatus(openDml), Status::Malformed) << "an index that names itself";

    const AviOptions cancel{.scan = true, .progress = [](uint32_t, void*) { return false; }};
    EXPECT_EQ(OpenStatus(m_avi, OpenMode::Read, {.avi = cancel}), Status::Cancelled);
}

TEST(AviFrameProbes, FindTheKeyFramesOfRealStreams)
{
    for (const std::string codec : {"msmpeg4 -vtag DIV3", "h263", "h263p", "mjpeg"}) {
        const ByteVector bytes = Clip("avi", "-an -g 10 -c:v " + codec);
        const OpenMovie movie{bytes, OpenMode::Read, {.avi = {.scan = true}}};
        // Without its parsers, ffprobe tells the flags of the index.
        const auto report = ProbeBytes(bytes, {"-fflags", "+noparse+nofillin"});
        EXPECT_EQ(RowsOf(movie.TrackAt(0)), RowsOf(report.packets)) << codec;
    }
}

TEST(AviFrameProbes, TellEachCodecsFramesApart)
{
    // 32 hex digits, which are 16 bytes of zero.
    const std::string sixteen(32, '0');
    const std::tuple<FourCC, uint16_t, std::string, std::string> cases[] = {
        // The codec, its bit count, a key frame and another frame.
        {"XviD", 24, "000001B6 3F", "000001B6 40"},
        {"dx50", 24, "000001", "7F"},
        {"cvid", 24, "00", "01"},
        {"RLE ", 8, "0003 000200 00 0001 0002", "0000 0002"},
        {"\1\0\0\0", 4, "0003 0002", "0003 1110 0002"},
        {"CRAM", 8, "0090 0084008400840084 0000 0084", "0080 0084"},
        {"msvc", 16, "0001 0080 0084008400840084008400840084", "0001 0000 0000 0187"},
        {"rt21", 24, sixteen + "000001", sixteen + "000000"},
        {"iv32", 24, sixteen + "200004", sixteen + "200000"},
        {"iv41", 24, "F8FF03", "F8FF07"},
        {"iv50", 24, "1F", "3F"},
        {"i263", 24, "0000800208 00000000", "000080020A 00000000"},
        {"i263", 24, "000080020A", "0000800208 000000"},
    };
    // The two i263 rows show that the length counts too: 0000800208 starts a key frame when four
    // bytes follow, but not when three do.
    for (const auto& [codec, bitCount, key, other] : cases) {
        for (const bool isKey : {true, false}) {
            const ByteVector frame = Hex(isKey ? key : other);
            Source source{frame};
            // The probe answers true for a frame that is not a key frame, hence the comparison for
            // inequality.
            EXPECT_NE(AviFindFrameProbe(codec)(Reader{source, std::endian::little}, bitCount),
                      isKey)
                << (isKey ? key : other);
        }
    }
    // A codec without a probe gives an empty result, which must be tested before it is called.
    EXPECT_FALSE(AviFindFrameProbe("H264"));
}

TEST(AsfReading, GivesTracksFormatsAndDurations)
{
    ByteVector bytes =
        Clip("asf", "-c:v wmv2 -c:a wmav2 -metadata creation_time=1970-01-02T00:00:00Z");
    const auto report = ProbeBytes(bytes);
    const OpenMovie movie{bytes, OpenMode::ReadHeaders};
    const Track& video = movie.TrackAt(0);
    const Track& sound = movie.TrackAt(1);
    EXPECT_EQ(movie->kind, FileKind::Asf);
    // Movie times count from 1904, 2,082,844,800 s before 1970. The clip's date is one day after
    // the start of 1970.
    EXPECT_EQ(movie->movie.mvhd.creationTime, 2'082'844'800u + 86400);
    EXPECT_EQ(bytes.at(movie->asf.firstPacket), 0x82) << "a packet starts with error correction";
    EXPECT_EQ(video.hdlr.name + sound.hdlr.name, "VideoAudio");
    EXPECT_EQ(video.entries[0].type, "WMV2");
    EXPECT_EQ(video.tkhd.height, 144u << 16);
    EXPECT_EQ(sound.entries[0].type, FourCC{0x161});
    EXPECT_EQ(std::get<AudioFields>(sound.entries[0].fields).sampleRate, 48000u);
    for (const int i : {0, 1}) {
        const Track& track = movie.TrackAt(i);
        EXPECT_EQ(static_cast<int64_t>(track.mdhd.duration), report.streams[i].Int("duration_ts"));
        EXPECT_EQ(std::ssize(track.entries[0].esds->decoderSpecificInfo),
                  report.streams[i].Int("extradata_size"));
    }
    EXPECT_EQ(OpenStatus(bytes, OpenMode::Read), Status::UnknownFormat);

    // The changes below add up in the same bytes. The flags lie at 88, the smallest packet size at
    // 92 and the object's size at 16; 23 is less than the 24 bytes that the id and the size take
    // themselves.
    const size_t properties = Find(bytes, Hex("A1DCAB8C 47A9"));
    Overwrite(bytes, properties + 88, Little({1}));
    EXPECT_EQ(OpenMovie(bytes, OpenMode::ReadHeaders).TrackAt(0).mdhd.duration, 0u) << "broadcast";
    Overwrite(bytes, properties + 92, Little({1}));
    EXPECT_EQ(OpenStatus(bytes, OpenMode::ReadHeaders), Status::UnknownFormat) << "packet sizes";
    Overwrite(bytes, properties + 16, Little({23}));
    EXPECT_EQ(OpenStatus(bytes, OpenMode::ReadHeaders), Status::Malformed) << "object size";
}

TEST(AsfReading, FindsAc3CarriedAsBinaryMedia)
{
    // An object's size includes its own header of 16 bytes for the id and 8 for the size.
    const auto object = [](const char* guid, const ByteVector& payload) {
        return Hex(guid) + Little({payload.size() + 24, 0}) + payload;
    };
    const ByteVector stream =
        object("9107DCB7 B7A9 CF11 8EE600C00C205365",
               Hex("E265FB3A EF47 F240 AC2C70A90D71D343") + ByteVector(32) + Hex("0300 00000000") +
                   Hex("9D8C1731 E103 2845 B5823DF9DB22F503 2C806DE0 46DB CF11 B4D100805F6CBBEA") +
                   ByteVector(32) + Hex("0000 0600") + ByteVector(14));
    // The stream object is nested in this one, which in turn lies in the header extension. The
    // 111, 222 and 333 come back as average rate, maximum rate and buffer size, and the 3 as the
    // track's id.
    const ByteVector extended =
        object("CBA5E614 72C6 3243 8399A96952065B5A",
               Little({0, 0, 0, 0, 111, 0, 0, 222, 0, 0, 333, 0, 3, 0, 0}) +
                   Hex("0100 0100 0000 0200 4100") + ByteVector(22) + stream);
    const ByteVector extension = object("B503BF5F 2EA9 CF11 8EE300C00C205365",
                                        ByteVector(18) + Little({extended.size()}) + extended);
    const OpenMovie movie{
        object("3026B275 8E66 CF11 A6D900AA0062CE6C", Hex("01000000 0102") + extension),
        OpenMode::ReadHeaders};
    const SampleEntry& entry = movie.TrackAt(0).entries[0];
    const BitRates rates = entry.esds->rates;
    EXPECT_EQ(movie.TrackAt(0).tkhd.id, 3u);
    EXPECT_EQ(entry.type, FourCC{0x241});
    EXPECT_THAT((std::array{rates.average, rates.maximum, rates.bufferSize}),
                ElementsAre(111, 222, 333));
}

} // namespace
} // namespace zelto::filelib

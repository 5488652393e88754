// The sample entries of each codec, and the options that change them.

#include "tests/mp4/filelib/movie_rig.h"

#include "mp4/filelib/bit_reader.h"

namespace zelto::filelib {
namespace {

using testing::ElementsAre;

// Describes the first track of a file, which must outlive the result.
ZM4F_TrackDesc DescriptionOf(const OpenMovie& source)
{
    const Track& track = source.TrackAt(0);
    const SampleEntry& entry = track.entries.at(0);
    const bool video = track.hdlr.type == HandlerType::Video;
    // The timescale and the codec come from the file, while the remaining fields keep the defaults
    // of VideoDesc or SoundDesc. A clip should therefore have the picture size, rate and channels
    // that these assume.
    ZM4F_TrackDesc desc = video ? VideoDesc() : SoundDesc(PcmDesc{});
    desc.timescale = track.mdhd.timescale;
    // The first record found decides. An entry with none of them keeps the default codec, which is
    // PCM for sound. An esds of a sound track means AAC if its object type is 0x40 and MPEG audio
    // otherwise.
    if (const auto& avcC = entry.avcC)
        desc.codec = AvcDesc{3, avcC->spsCount, avcC->sps, avcC->ppsCount, avcC->pps};
    else if (entry.d263)
        desc.codec = *entry.d263;
    else if (entry.dac3)
        desc.codec = *entry.dac3;
    else if (entry.dec3)
        desc.codec = *entry.dec3;
    else if (entry.esds && video)
        desc.codec = Mpeg4VideoDesc{entry.esds->decoderSpecificInfo};
    else if (entry.esds && entry.esds->objectType == 0x40)
        desc.codec = AacDesc{0x29, entry.esds->decoderSpecificInfo};
    else if (entry.esds)
        desc.codec = MpegAudioDesc{};
    return desc;
}

uint32_t AddWithLanguageAndChapters(OpenMovie& movie, ZM4F_TrackDesc desc)
{
    // desc is a copy, so the caller's description keeps its language.
    desc.language = {'d', 'e', 'u'};
    EXPECT_EQ(ZM4F_AddChapter(movie.Get(), 0, "One"), Status::Ok);
    // Chapter times count units of 100 ns, so 50'000 is the 0.005 s that ExpectLanguageAndChapters
    // looks for. The title has a letter outside ASCII to test its UTF-8 coding.
    EXPECT_EQ(ZM4F_AddChapter(movie.Get(), 50'000, "Zw\303\266lf"), Status::Ok);
    return movie.Add(desc);
}

void ExpectLanguageAndChapters(const test::ProbeReport& report)
{
    EXPECT_EQ(report.streams.at(0)["TAG:language"], "deu");
    ASSERT_EQ(report.chapters.size(), 2u);
    EXPECT_EQ(report.chapters[1]["TAG:title"], "Zw\303\266lf");
    EXPECT_EQ(report.chapters[1].Real("start_time"), 0.005);
}

// Writes the first track of a file into a new movie, sample by sample, and returns the finished
// bytes. The options go to the new movie and the initial offset to CopySamples.
ByteVector Remux(const ByteVector& bytes, uint32_t options = 0, int64_t initialOffset = 0)
{
    const OpenMovie source{bytes};
    OpenMovie movie = NewMovie(options);
    const uint32_t track = AddWithLanguageAndChapters(movie, DescriptionOf(source));
    CopySamples(bytes, source.TrackAt(0), movie, track, initialOffset);
    return movie.Close();
}

// Without samples, the file still has the sample entry with its atoms, which is enough for tests
// of descriptions.
ByteVector EmptyMovie(const ZM4F_TrackDesc& desc, uint32_t options = 0)
{
    OpenMovie movie = NewMovie(options);
    movie.Add(desc);
    return movie.Close();
}

std::vector<SampleRow> PacketsWithoutOffsets(const test::ProbeReport& report)
{
    std::vector<SampleRow> rows = RowsOf(report.packets);
    // A rewritten file has its samples at other positions. Sizes, times and sync flags must still
    // agree.
    for (SampleRow& row : rows)
        row.offset = 0;
    return rows;
}

// The codec is the name that ffprobe reports and also the name of the test case, so it must be
// unique in the list and may contain just letters, digits and underscores.
struct EncodedCase {
    const char* codec;
    const char* extension;
    const char* options;
};

class EncodedCodec : public testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedCodec, PlaysWithItsPacketsLanguageAndChapters)
{
    const ByteVector source = Clip(GetParam().extension, GetParam().options);
    const ByteVector written = Remux(source);
    // DescriptionOf takes no edit list along, so the source's packet times are read without its
    // edits as well.
    const auto expected = ProbeBytes(source, {"-ignore_editlist", "1"});
    const auto report = ProbeBytes(written);

    // Joined, so that a failure shows the complaints of the probe and of the decoder together.
    EXPECT_EQ(report.errors + DecodeErrorsOf(written), "");
    EXPECT_EQ(report.streams.at(0)["codec_name"], GetParam().codec);
    for (const char* key : {"width", "height", "sample_rate", "channels", "time_base"})
        EXPECT_EQ(report.streams.at(0)[key], expected.streams.at(0)[key]) << key;
    EXPECT_EQ(PacketsWithoutOffsets(report), PacketsWithoutOffsets(expected));
    ExpectLanguageAndChapters(report);
}

INSTANTIATE_TEST_SUITE_P(, EncodedCodec,
                         testing::Values(EncodedCase{"mpeg4", "mp4", "-an -c:v mpeg4 -bf 2"},
                                         EncodedCase{"h264", "mp4",
                                                     "-an -c:v libx264 -b_strategy 0"},
                                         EncodedCase{"h263", "3gp", "-an -c:v h263"},
                                         EncodedCase{"mjpeg", "mov", "-an -c:v mjpeg"},
                                         EncodedCase{"aac", "mp4", "-vn -c:a aac"},
                                         EncodedCase{"mp3", "mp4", "-vn -c:a libmp3lame"},
                                         EncodedCase{"ac3", "mp4", "-vn -c:a ac3 -ac 6"},
                                         EncodedCase{"eac3", "mp4", "-vn -c:a eac3 -ac 6"},
                                         EncodedCase{"pcm_s16be", "mov", "-vn -c:a pcm_s16be"}),
                         [](const auto& info) { return info.param.codec; });

TEST(Codecs, ThoseWithoutAnEncoderAreRecognised)
{
    const ByteVector palette(64, 0x80);
    const std::pair<const char*, ZM4F_TrackDesc> cases[] = {
        {"amr_nb", SoundDesc(AmrDesc{.framesPerSample = 1}, 8000)},
        {"amr_wb", SoundDesc(AmrDesc{AmrVariant::WideBand}, 16000)},
        {"ac3", SoundDesc(Ac3Desc{.variant = Ac3Variant::Sac3, .bsid = 8})},
        {"dvd_subtitle", VideoDesc(SubpictureDesc{palette})},
        {"vc1",
         VideoDesc(Vc1Desc{.profile = Vc1Profile::Advanced,
                           .sequenceHeader = Hex("0000010F CA000570470880 0000010E 484080")})},
        {"mjpeg", VideoDesc(MjpegDesc{MjpegVariant::FormatA})},
        {"mjpegb", VideoDesc(MjpegDesc{MjpegVariant::FormatB})},
    };
    for (const auto& [codec, desc] : cases) {
        SCOPED_TRACE(codec);
        OpenMovie movie = NewMovie();
        // The samples hold no real frames, so ffprobe is told below not to parse them and reports
        // what the tables say. Three samples of 32 bytes from offset 40 lie at 40, 72 and 104, and
        // start 160 units apart.
        movie.Write(AddWithLanguageAndChapters(movie, desc), Sample(32, 160), 3);
        const auto report = ProbeBytes(movie.Close(), {"-fflags", "+noparse+nofillin"});
        EXPECT_EQ(report.streams.at(0)["codec_name"], codec);
        EXPECT_THAT(RowsOf(report.packets),
                    ElementsAre(SampleRow{40, 32, 0, 0, true}, SampleRow{72, 32, 160, 0, true},
                                SampleRow{104, 32, 320, 0, true}));
        ExpectLanguageAndChapters(report);
    }
}

TEST(Codecs, ConfigurationAtomsHaveThePublishedBytes)
{
    const ByteVector aac = Hex("1190");
    // The numbers of a description are packed into bit fields. In the first dac3 case 1, 8, 0, 7,
    // 1 and 18 take 2, 5, 3, 3, 1 and 5 bits, and five zero bits fill up 503E40. The dec3 case
    // starts with 192 * 8 + 1 = 0x0601, the rate followed by the number of substreams less one.
    const std::tuple<ZM4F_TrackDesc, const char*, const char*> cases[] = {
        {SoundDesc(AacDesc{0, aac}), "esds",
         "00000000 0319 000000 0411 4015 000000 00000000 00000000 0502 1190 060102"},
        {SoundDesc(Ac3Desc{Ac3Variant::Ac3, 1, 8, 0, 7, 1, 18}), "dac3", "503E40"},
        {SoundDesc(Ac3Desc{Ac3Variant::Sac3, 1, 8}), "dac3", "0108"},
        {SoundDesc(Eac3Desc{192, {{0, 16, 0, 0, 7, 1, 1, 0x102}, {1, 16, 1, 2, 2}}}), "dec3",
         "0601 200F0302 60A400"},
        {SoundDesc(AmrDesc{AmrVariant::NarrowBand, "zelt", 1, {0x81, 0xFF}, 2, 5}), "damr",
         "7A656C74 01 81FF 02 05"},
        {SoundDesc(AmrDesc{AmrVariant::WideBandPlus, "zelt", 1}), "dawp", "7A656C74 01"},
        {VideoDesc(H263Desc{"zelt", 0, 10, 3}), "d263", "7A656C74 00 0A 03"},
        {VideoDesc(Vc1Desc{Vc1Profile::Main, 2, 25, 1, 2, 3}), "dvc1",
         "44 00000001 00000002 00000003 00000019"},
        {VideoDesc(MjpegDesc{}), "fiel", "0100"},
        {VideoDesc(MjpegDesc{.interlaced = true, .fieldOrder = {true, false}}), "fiel", "020E"},
        {VideoDesc(MjpegDesc{.interlaced = true, .fieldOrder = {false, true}}), "fiel", "0209"},
    };
    for (const auto& [desc, atom, payload] : cases) {
        const ByteVector written = EmptyMovie(desc);
        EXPECT_EQ(PayloadOf(written, atom), Hex(payload)) << atom;
        // Opening for appending parses the atom and Close writes it again, so a field that the
        // reader loses shows up here.
        EXPECT_EQ(PayloadOf(OpenMovie(written, OpenMode::Append).Close(), atom), Hex(payload))
            << atom << " when read and written back";
    }
}

TEST(Codecs, DescriptorLengthsGrowWithTheirPayloadOrOnRequest)
{
    const ByteVector config(128, 0x11);
    const auto has = [&](size_t size, uint32_t options, const char* start) {
        // The file is read and written back before the search, this time without the options, so
        // the form of the lengths has to survive that as well.
        const ByteVector written =
            EmptyMovie(SoundDesc(AacDesc{0, {config.data(), size}}), options);
        return Contains(OpenMovie(written, OpenMode::Append).Close(), Hex(start));
    };
    EXPECT_TRUE(has(127, 0, "05 7F 1111"));
    // A length byte holds seven bits, and its top bit says that another follows. 127 fits into 7F,
    // while 128 becomes 81 00, that is 1 * 128 + 0. The long form fills up to four bytes with 80.
    EXPECT_TRUE(has(128, 0, "05 8100 1111"));
    EXPECT_TRUE(has(2, kOptionLongDescriptorLengths, "05 80808002 1111 06 80808001 02"));
}

TEST(Codecs, ABadDescriptionLeavesNoTrace)
{
    // A length of 2 and two bytes of an SPS, which end before the fields that a reader needs.
    const ByteVector cutSps = Hex("0002 6742");
    OpenMovie movie = NewMovie(kOptionProfileAtoms);
    ZM4F_TrackDesc sameId = SoundDesc();
    // Takes the id of a track that is already in the movie.
    sameId.trackId = movie.Add(VideoDesc());
    for (const ZM4F_TrackDesc& desc :
         {sameId, SoundDesc(AmrDesc{AmrVariant{3}}), VideoDesc(MjpegDesc{MjpegVariant{3}}),
          VideoDesc(Vc1Desc{Vc1Profile::Advanced}), SoundDesc(Eac3Desc{}), VideoDesc(AvcDesc{}),
          VideoDesc(AvcDesc{3, 1, cutSps, 1, cutSps})})
        EXPECT_EQ(ZM4F_AddTrack(movie.Get(), &desc), 0u) << desc.codec.index();
    // The first track has id 1, so 2 shows that none of the refused descriptions used up an id.
    EXPECT_EQ(movie.Add(SoundDesc()), 2u);
    EXPECT_TRUE(movie->profile->video.empty());
}

TEST(Codecs, ARateAbove65535IsLeftOutOfTheEntry)
{
    const auto rateField = [](uint32_t rate) {
        // The rate is the last field of this entry, a 16.16 number: 48000 is BB80 before the
        // point. 96000 needs 17 bits and is stored as 0.
        const ByteVector entry = PayloadOf(EmptyMovie(SoundDesc(PcmDesc{}, rate)), "twos");
        return ByteVector(entry.end() - 4, entry.end());
    };
    EXPECT_EQ(rateField(48000), Hex("BB800000"));
    EXPECT_EQ(rateField(96000), Hex("00000000"));
}

TEST(PixelAspect, ComesFromTheHeadersOfEveryProfile)
{
    // In H.264 the aspect comes late in the SPS, after fields that depend on the profile, scaling
    // lists, interlacing and cropping, and a mistake in any of these would shift it. 64:45 is in
    // neither standard's table of ratios, so it is written out as two numbers, while 10:11 is a
    // table code.
    const std::pair<const char*, PixelAspect> cases[] = {
        {"libx264 -profile:v baseline -vf setsar=12/11", {12, 11}},
        {"libx264 -vf setsar=4/3 -x264-params cqm=jvt:interlaced=1", {4, 3}},
        {"libx264 -vf setsar=2/1,crop=170:140 -x264-params cqm4=9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,8",
         {2, 1}},
        {"libx264 -pix_fmt yuv444p -vf setsar=64/45 -x264-params cqm=jvt", {64, 45}},
        {"mpeg4 -vf setsar=10/11", {10, 11}},
        {"mpeg4 -vf setsar=64/45", {64, 45}},
    };
    for (const auto& [options, aspect] : cases) {
        const OpenMovie source{Clip("mp4", std::string{"-an -frames:v 1 -c:v "} + options)};
        // DescriptionOf passes on the codec headers but no aspect, so the atom can come just from
        // parsing them.
        EXPECT_EQ(PayloadOf(EmptyMovie(DescriptionOf(source)), "pasp"),
                  Words({aspect.horizontal, aspect.vertical}))
            << options;
    }
}

TEST(PixelAspect, StretchesTheTrackWithOrWithoutItsAtom)
{
    // Behind the start code, one bit, an eight-bit type of 1 and a zero bit precede the four bits
    // of the aspect. In 0094 these are 0101, and code 5 stands for 40:33.
    const ByteVector wide = Hex("00000120 0094"); // 40:33
    const ByteVector written =
        EmptyMovie(VideoDesc(Mpeg4VideoDesc{wide}), kOptionNoPixelAspectAtom);
    const OpenMovie movie{written};
    EXPECT_FALSE(Contains(written, Chars("pasp")));
    // 176 * 40 / 33 in 16.16 form, rounded down. The height stays as it is, and the entry's
    // vertical resolution grows by the same factor from 72 dpi.
    EXPECT_EQ(movie.TrackAt(0).tkhd.width, 13981013u);
    EXPECT_EQ(movie.TrackAt(0).tkhd.height, 144u << 16);
    EXPECT_TRUE(Contains(written, Words({72 << 16, (72 << 16) * 40 / 33})));

    // Code 15 announces a ratio in two bytes, here 0 and 1. A ratio with a zero gives no atom.
    const ByteVector zero = Hex("00000120 00BC 0004"); // 0:1
    EXPECT_FALSE(Contains(EmptyMovie(VideoDesc(Mpeg4VideoDesc{zero})), Chars("pasp")));
}

TEST(Options, RewriteMpeg4Headers)
{
    // User data runs from 000001B2 to the next start code and is removed with its code, whether it
    // stands before or after the 00000120 header. Forcing the level turns 03 into 01 but leaves
    // F3, which belongs to another profile.
    const std::tuple<uint32_t, const char*, const char*> cases[] = {
        {0, "000001B0 03 000001B2 4142 00000120 0084", "000001B0 03 000001B2 4142 00000120 0084"},
        {kOptionStripUserData, "000001B0 03 000001B2 41 00000120 0084",
         "000001B0 03 00000120 0084"},
        {kOptionProfileAtoms, "00000120 0084 000001B2 4142", "00000120 0084"},
        {kOptionForceSimpleLevel1, "000001B0 03", "000001B0 01"},
        {kOptionForceSimpleLevel1, "000001B0 F3", "000001B0 F3"},
    };
    for (const auto& [options, given, stored] : cases) {
        const ByteVector headers = Hex(given);
        const OpenMovie movie{EmptyMovie(VideoDesc(Mpeg4VideoDesc{headers}), options)};
        EXPECT_EQ(movie.TrackAt(0).entries[0].esds->decoderSpecificInfo, Hex(stored)) << given;
    }
}

TEST(Options, EachAddsItsOwnAtoms)
{
    const ByteVector source = Clip("mp4", "-an -c:v libx264");
    // Each mark belongs to the option beside it. The loop below writes the clip once for each
    // option and once for none, and expects a mark exactly when its own option is set.
    const std::pair<uint32_t, ByteVector> marks[] = {
        {kOptionProfileAtoms, Chars("uuidPROF") + Hex("21D24FCE BB88695C FAC9C740")},
        {kOptionProfileAtoms,
         Chars("uuidUSMT") + Hex("21D24FCE BB88695C FAC9C740") +
             Box("MTDT", Hex("0001 0012 0000000A 55C4 0000 00000001 00000000"))},
        {kOptionProfileAtoms, Chars("elst")},
        {kOptionZdrmAtom, Box("zdrm", Hex("00000001 000000"))},
        {kOptionIpod640, Box("uuid", Hex("6B6840F2 5F244FC5 BA39A51B CF0323F3 00000000"))},
        {kOptionStreamingExtension,
         Box("uuid", Chars("strx") + Hex("F93F1E4D BBBA7508 C382A2CA 00000001"))},
    };
    for (const uint32_t option :
         {0u, kOptionProfileAtoms, kOptionZdrmAtom, kOptionIpod640, kOptionStreamingExtension}) {
        const ByteVector written = Remux(source, option);
        for (const auto& [owner, mark] : marks)
            EXPECT_EQ(Contains(written, mark), owner == option) << option << ", mark of " << owner;
        // btrt works the other way round: it is missing with the profile atoms and present in the
        // other files.
        EXPECT_EQ(Contains(written, Chars("btrt")), option != kOptionProfileAtoms);
        EXPECT_EQ(DecodeErrorsOf(written), "") << option;
    }
}

TEST(Options, TheProfileAtomFillsItsReserveWithRatesAndFormats)
{
    const ByteVector mpeg4 = Hex("000001B0 03 00000120 0084");
    const ByteVector aac = Hex("1190");
    OpenMovie movie = NewMovie(kOptionProfileAtoms);
    movie.Write(movie.Add(VideoDesc(Mpeg4VideoDesc{mpeg4})), Sample(1000), 49);
    // Track 1 is the video. Its last frame lasts longer, which pulls the average below the peak of
    // 25 frames a second.
    movie.Write(1, Sample(1000, 13500));
    movie.Write(movie.Add(SoundDesc(AacDesc{0x29, aac})), Sample(500, 24000), 4);
    const ByteVector written = movie.Close();

    // The profile atom stands before the media although its rates are known only after the last
    // sample, so its room has to be reserved at the start.
    EXPECT_EQ(TopLevelAtoms(written), "ftyp uuid mdat moov");
    // 50 frames of 8000 bits in 2.5 s make 160 kbit/s and 20 frames a second. The peak of 208 is
    // 26 frames, one more than a second at 25 frames holds.
    EXPECT_EQ(PayloadOf(written, "VPRF"),
              Words({0, 1}) + Chars("mp4v") +
                  Words({0x0103, 6, 160, 208, 20 << 16, 25 << 16, 176 << 16 | 144, 0x10001}));
    // Four samples of 4000 bits, half a second each, average 8 kbit/s. The peak of 12 is three
    // samples, again one more than fills a second.
    EXPECT_EQ(PayloadOf(written, "APRF"),
              Words({0, 2}) + Chars("mp4a") + Words({0x0229, 2, 8, 12, 48000, 1}));
    // 0003E8 is the buffer size of 1000, as large as the biggest frame, followed by the maximum
    // and the average rate in bits.
    EXPECT_TRUE(Contains(written, Hex("2011 0003E8") + Words({208'000, 160'000})));
}

TEST(Edits, KeepEveryReorderedFrame)
{
    const ByteVector source = Clip("mp4", "-an -c:v libx264 -b_strategy 0");
    // The profile option writes an edit list even without a delay. In the other case the delay of
    // 45000 / 90000 gives a start at 0.5 s. Neither may hide one of the 25 frames.
    for (const auto& [options, delay] : {std::pair{kOptionProfileAtoms, 0}, {0u, 45000}}) {
        const auto report = ProbeBytes(Remux(source, options, delay), {"-show_frames"});
        EXPECT_EQ(report.frames.size(), 25u);
        EXPECT_EQ(report.streams.at(0).Real("start_time"), delay / 90000.0);
    }
}

TEST(BitReader, ReadsGolombCodesAndDropsEmulationBytes)
{
    const ByteVector codes = Hex("A6 74 C8 50"); // 1 010 011 00111, 010 011 00100 00101
    ZM4F_BitReader bits{codes};
    // Ue reads a code as its binary value less one, so 00111 gives 7 - 1 = 6. The braces make the
    // four calls run from left to right.
    EXPECT_THAT((std::array{bits.Ue(), bits.Ue(), bits.Ue(), bits.Ue()}), ElementsAre(0, 1, 2, 6));
    // Se maps the same values 1, 2, 3 and 4 to 1, -1, 2 and -2.
    EXPECT_THAT((std::array{bits.Se(), bits.Se(), bits.Se(), bits.Se()}),
                ElementsAre(1, -1, 2, -2));
    EXPECT_EQ(bits.Result(), Status::Ok);
    // The eight codes take 28 bits. The four zeros that remain contain no 1 to end a prefix, so
    // the reader runs out of data, and Result tells this afterwards.
    bits.Ue();
    EXPECT_EQ(bits.Result(), Status::OutOfData);

    const ByteVector escaped = Hex("00 00 03 01");
    // Dropping the 03 after two zeros leaves 00 00 01, which is 1. Without dropping, the first 24
    // bits are 00 00 03.
    EXPECT_EQ(ZM4F_BitReader(escaped, EmulationBytes::Drop).Bits(24), 1u);
    EXPECT_EQ(ZM4F_BitReader(escaped).Bits(24), 3u);
}

} // namespace
} // namespace zelto::filelib

// Every built-in profile, through zelto-encode, against what the profile itself says.

#include "platform/text.h"
#include "tests/host/program.h"
#include "tests/profilemodel/test_profile.h"

#include <algorithm>

namespace zelto::test {
namespace {

// ITU-T H.264, table A-1. Rates are in kbit/s, and the picture buffer in macroblocks.
struct AvcLevel {
    // idc is the stream's level_idc, ten times the level's number, so 31 is level 3.1. frameSize
    // counts macroblocks in a picture, and macroblockRate macroblocks in a second.
    int idc, macroblockRate, frameSize, pictureBuffer, bitRate;
};
constexpr AvcLevel kAvcLevels[] = {{10, 1485, 99, 396, 64},
                                   {11, 3000, 396, 900, 192},
                                   {12, 6000, 396, 2376, 384},
                                   {13, 11'880, 396, 2376, 768},
                                   {20, 11'880, 396, 2376, 2000},
                                   {21, 19'800, 792, 4752, 4000},
                                   {22, 20'250, 1620, 8100, 4000},
                                   {30, 40'500, 1620, 8100, 10'000},
                                   {31, 108'000, 3600, 18'000, 14'000},
                                   {32, 216'000, 5120, 20'480, 20'000},
                                   {40, 245'760, 8192, 32'768, 20'000},
                                   {41, 245'760, 8192, 32'768, 50'000},
                                   {42, 522'240, 8704, 34'816, 50'000},
                                   {50, 589'824, 22'080, 110'400, 135'000},
                                   {51, 983'040, 36'864, 184'320, 240'000}};

double Ratio(const std::string& text)
{
    // The first stod stops at the slash, so "30000/1001" gives 30000 / 1001, about 29.97. "0/0"
    // gives NaN, which fails EXPECT_NEAR.
    return std::stod(text) / std::stod(text.substr(text.find('/') + 1));
}

// The parameter is a profile's id. The helpers each hold one part of ffprobe's report against that
// profile's own parameters.
class BuiltIn : public testing::TestWithParam<ULONG> {
protected:
    std::string Text(ParamName object, ParamName key) const
    {
        // GetParamString takes the key before the object, the reverse of this method's order.
        return ToUtf8(GetParamString(profile.set, key, object));
    }

    void ExpectContainer(const ProbeSection& format) const
    {
        // A muxer that is not listed here goes on to the check of the brands, which only files of
        // the MP4 family carry.
        const std::map<std::string, std::string> others{
            {"flvmuxer", "flv"}, {"AVIMuxer", "avi"}, {"mkvmux", "matroska,webm"}};
        if (const auto other = others.find(Text("filtergraph", "muxer.name"));
            other != others.end()) {
            EXPECT_EQ(format["format_name"], other->second);
            return;
        }
        // ffprobe prints the compatible brands run together, four characters each, so "mp42isom"
        // is two of them.
        const auto brands = [&](const char* key, const wchar_t* usual) {
            return ToUtf8(GetParamString(profile.set, key, {}, usual));
        };
        EXPECT_EQ(format["TAG:major_brand"], brands("majorbrand", L"mp42"));
        EXPECT_EQ(format["TAG:compatible_brands"], brands("compatiblebrands", L"mp42isom"));
    }

    void ExpectVideo(const ProbeSection& video) const
    {
        // A codec that is missing here makes at() throw, which fails the test until the map knows
        // it.
        const std::map<std::string, std::string> codecs{
            {"avc", "h264"}, {"mpeg4", "mpeg4"}, {"h263", "h263"}, {"mjpg", "mjpeg"}};
        // Sorenson's H.263 is a switch of the MPEG-4 encoder, and ffprobe has its own name for it,
        // so it overrides the codec that the profile names.
        const bool sorenson = profile.Get("mpeg4enc.0", "mpeg4.sorensonh263") != 0;
        EXPECT_EQ(video["codec_name"],
                  sorenson ? "flv1" : codecs.at(Text("filtergraph", "video.stream.codec.0")));
        EXPECT_EQ(video.Int("width"), profile.Get("resizer.0", "video.size.width"));
        EXPECT_EQ(video.Int("height"), profile.Get("resizer.0", "video.size.height"));
        // The tolerance is narrow enough to tell 29.97 from 30.
        EXPECT_NEAR(Ratio(video["avg_frame_rate"]), FrameRate(), 0.005);
    }

    void ExpectAudio(const ProbeSection& audio) const
    {
        const std::string codec = Text("filtergraph", "audio.stream.codec.0");
        EXPECT_EQ(audio["codec_name"], codec == "pcm" ? "pcm_s16be" : codec);
        // This parameter's value is itself the name of the object that holds the sampling rate, so
        // the rate takes two lookups.
        const std::string processor = Text("filtergraph", "audio.soundproc.name." + codec + ".0");
        EXPECT_EQ(audio.Int("sample_rate"),
                  codec == "ac3" ? 48'000 : profile.Get(processor, "soundproc.samplingrate"));
        EXPECT_EQ(audio.Int("channels"), 2);
    }

    void ExpectAvcWithinBounds(const std::filesystem::path& file, const ProbeSection& video) const
    {
        // trace_headers logs the parsed headers to the error output. Nothing is decoded, and one
        // picture is enough to bring the parameter sets with it.
        const std::string trace = RunTool({"ffmpeg", "-i", file, "-c", "copy", "-bsf:v",
                                           "trace_headers", "-frames:v", 1, "-f", "null", "-"})
                                      .errors;
        const auto field = [&](const std::string& name) {
            // The spaces keep a name from matching inside a longer one. The value follows the next
            // equals sign; a field that is absent counts as 0, as transform_8x8_mode_flag does
            // where the stream leaves it out.
            const size_t at = trace.find(' ' + name + ' ');
            return at == std::string::npos ? 0 : std::stoi(trace.substr(trace.find('=', at) + 1));
        };
        const auto has = [&](const char* tool) {
            return profile.Get("avcenc.0", std::string("avc.features.") + tool) != 0;
        };
        EXPECT_EQ(field("entropy_coding_mode_flag") != 0, has("cabac"));
        EXPECT_EQ(field("transform_8x8_mode_flag") != 0, has("EightEightTransform"));
        // Unlike the two flags above, these tools are only permitted by the profile: the encoder
        // may leave them unused, but may not use them unasked.
        EXPECT_TRUE(has("weighted_prediction") || field("weighted_pred_flag") == 0);
        EXPECT_TRUE(has("bi_prediction") || video.Int("has_b_frames") == 0);

        // A level outside the table, or a trace without level_idc, finds the end, and the
        // assertion returns before it is dereferenced.
        const AvcLevel* level = std::ranges::find(kAvcLevels, field("level_idc"), &AvcLevel::idc);
        ASSERT_NE(level, std::end(kAvcLevels));
        // Sides round up to whole macroblocks: 1920x1080 is 120 * 68 = 8160, which fits level 4's
        // 8192. Four reference frames take 32,640 of its 32,768, and a fifth would not fit.
        const auto macroblocks = (video.Int("width") + 15) / 16 * ((video.Int("height") + 15) / 16);
        EXPECT_LE(macroblocks, level->frameSize);
        EXPECT_LE(macroblocks * FrameRate(), level->macroblockRate);
        EXPECT_LE(macroblocks * field("max_num_ref_frames"), level->pictureBuffer);
        // This is the rate that the profile asks for, in bit/s, not one measured in the file.
        EXPECT_LE(profile.Get("avcenc.0", "video.bitrate") / 1000.0, level->bitRate);
    }

    double FrameRate() const
    {
        // Ticks per second over ticks per picture: 30000 over 1001 is about 29.97, where whole
        // numbers would give 29.
        return double(profile.Get("frame_rate.0", "video.time.resolution")) /
               profile.Get("frame_rate.0", "video.time.increment");
    }

    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() already works
    // here.
    const TestProfile profile{GetParam()};
};

// All of them in the plain Linux build; in the slower ones, MP4, 3GP, MOV, FLV, AVI and Matroska.
std::vector<ULONG> Ids()
{
    if (!ZELTO_EVERY_PROFILE)
        return {0x60000007, 0x70000002, 0xA0000001, 0x70000003, 0x80000002, 0x90000005};
    std::vector<ULONG> ids;
    for (const auto& row : profiles::BuiltInProfiles())
        ids.push_back(row.id.Data1);
    return ids;
}

std::string Hex(ULONG id)
{
    // Serves both as the test's name, which may hold only letters, digits and underscores, and as
    // the argument of --profile; hence no 0x.
    return (std::ostringstream() << std::hex << std::uppercase << id).str();
}

INSTANTIATE_TEST_SUITE_P(Profile, BuiltIn, testing::ValuesIn(Ids()),
                         [](const auto& info) { return Hex(info.param); });

TEST_P(BuiltIn, EncodesAsItSays)
{
    // Must agree with the -t of the clip below, since the expected number of pictures comes from
    // it.
    constexpr double kSeconds = 0.2;
    const TempFolder folder;
    const auto input =
        MakeClip(folder / "in.mkv", kPictures + kSound + "-t 0.2 -c:v ffv1 -c:a ac3 -ac 2");
    // The extension names no container, so it cannot hint at one.
    const auto output = folder / "out.file";
    ToolOutput(Program() + Command{"--profile", Hex(GetParam()), input, output});

    ProbeReport report = Probe(output);
    // Two profiles start with an index track, which ffprobe does not know.
    std::erase_if(report.streams,
                  [](const ProbeSection& stream) { return stream["codec_name"] == "unknown"; });
    // Stops here on any other count, because the lines below index both streams.
    ASSERT_EQ(report.streams.size(), 2u);
    const ProbeSection& video = report.streams[0];
    ExpectContainer(report.format);
    ExpectVideo(video);
    ExpectAudio(report.streams[1]);
    // The stream's own index is used, as its place in the list shifts when an index track is
    // erased. At 25 pictures a second 0.2 s is 5, and 4 to 6 pass.
    EXPECT_NEAR(double(report.PacketsOf(int(video.Int("index"))).size()), kSeconds * FrameRate(),
                1);
    EXPECT_EQ(DecodeErrors(output), "");
    if (video["codec_name"] == "h264")
        ExpectAvcWithinBounds(output, video);
}

} // namespace
} // namespace zelto::test

/*
 * Runs drawn pictures through one video filter at a time and compares the output with ffmpeg's
 * result for the same bytes. Reference saves the raw pictures and applies a chain of ffmpeg
 * filters; Play does the job in a graph and makes the filter's settings between its input and
 * output connections. Converted and scaled pictures need to come close, as measured by Psnr, while
 * deinterlaced ones and those picked by the frame rate converter must match byte for byte.
 */
#include "tests/companion/filters/filter_rig.h"

#include <dvdmedia.h>

#include <algorithm>

namespace zelto::test {
namespace {

// ffmpeg's result for the stream's raw pictures; "shuffleplanes" makes YV12 of I420 and back.
Bytes Reference(const Stream& stream, const char* format, const char* size,
                const std::string& filters)
{
    const TempFolder folder;
    WriteBytes(folder / "raw", Joined(stream));
    // Raw pictures have no header, so format and size must stand before -i, where they describe
    // the input.
    return Ffmpeg({"-f", "rawvideo", "-pix_fmt", format, "-s", size, "-i", folder / "raw", "-vf",
                   filters, "-f", "rawvideo"});
}

TEST(ColorConverter, GivesYV12LikeFfmpegFromEverySubtype)
{
    const struct {
        GUID subtype;
        const char* format;
        // The RGB pictures are stored bottom row first, and ffmpeg reads the top row first, so
        // they are flipped before the conversion.
        std::string before;
    } cases[] = {{MEDIASUBTYPE_IYUV, "yuv420p"},
                 {MEDIASUBTYPE_YUY2, "yuyv422"},
                 {MEDIASUBTYPE_UYVY, "uyvy422"},
                 {MEDIASUBTYPE_NV12, "nv12"},
                 {MEDIASUBTYPE_RGB24, "bgr24", "vflip,"},
                 {MEDIASUBTYPE_RGB32, "bgr0", "vflip,"},
                 {MEDIASUBTYPE_RGB565, "rgb565le", "vflip,"}};
    for (const auto& c : cases) {
        // The two that the source cannot draw borrow the bytes of a format of their size.
        const GUID drawn = c.subtype == MEDIASUBTYPE_NV12     ? MEDIASUBTYPE_YV12
                           : c.subtype == MEDIASUBTYPE_RGB565 ? MEDIASUBTYPE_YUY2
                                                              : c.subtype;
        // At 76x50, NV12 and YV12 both take 5,700 bytes, YUY2 and RGB565 both 7,600. Borrowed
        // bytes look senseless under the other name, but filter and ffmpeg read them alike. An
        // RGB24 row has 228 bytes, a multiple of four, so it needs no padding that ffmpeg would
        // take for pixels.
        const Stream pictures =
            Pictures({.count = 2, .width = 76, .height = 50, .subtypes = {drawn}});
        CMediaType type = pictures.types[0];
        type.subtype = c.subtype;
        const Played played =
            Play(Packets(type, pictures.AllPackets()), CLSID_ForeignColorspace,
                 [](IBaseFilter* f) { Require(Query<IColorConverter>(f)->SetYV12Only(TRUE)); });
        EXPECT_EQ(played.type.subtype, MEDIASUBTYPE_YV12);
        EXPECT_GT(
            Psnr(played.Joined(), Reference(pictures, c.format, "76x50",
                                            c.before + "format=yuv420p,shuffleplanes=0:2:1:0")),
            45)
            << c.format;
    }
}

TEST(ColorConverter, MadeBareItServesARendererThatTakesOnlyRgb)
{
    const Stream pictures = Pictures({.count = 2});
    const Played played = Play(
        pictures, CLSID_ForeignColorspace, [](auto) {}, {.accepts = [](const CMediaType& type) {
            return type.subtype == MEDIASUBTYPE_RGB24 && type.formattype == FORMAT_VideoInfo;
        }});
    // The drawn pictures are YV12, so the chroma planes are swapped first; the flip comes last,
    // for the bottom-up RGB that the sink receives.
    EXPECT_GT(Psnr(played.Joined(), Reference(pictures, "yuv420p", "64x48",
                                              "shuffleplanes=0:2:1:0,format=bgr24,vflip")),
              40);
}

TEST(Resizer, CropsScalesAndLetterboxes)
{
    const struct {
        DWORD width, height;
        const char* filters;
    } cases[] = {{40, 40, "scale=40:20,pad=40:40:0:10"},
                 {128, 64, "scale=128:64"},
                 {200, 50, "scale=100:50,pad=200:50:50:0"}};
    const Stream pictures = Pictures({.count = 2, .width = 100, .height = 60});
    CMediaType type = pictures.types[0];
    // Crops to the 80x40 pixels at (10, 4). That 2:1 picture fills 40x20 of a 40x40 output, with
    // 10 rows above and below; at 200x50 the height is the limit, which gives 100x50 with 50
    // columns at each side.
    FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo)->rcSource = {10, 4, 90, 44};
    for (const auto& c : cases) {
        const Played played =
            Play(Packets(type, pictures.AllPackets()), CLSID_ForeignResizer, [&](IBaseFilter* f) {
                Require(Query<IResizer>(f)->SetOutput(c.width, c.height, c.width, c.height, 0, 0));
            });
        const auto* header = FormatAs<VIDEOINFOHEADER2>(played.type, FORMAT_VideoInfo2);
        ASSERT_TRUE(header);
        // Multiplied crosswise, so that the ratio need not be in lowest terms: for 200x50, both
        // 4:1 and 200:50 pass. Either way the pixels are square.
        EXPECT_EQ(header->dwPictAspectRatioX * c.height, header->dwPictAspectRatioY * c.width);
        // No planes are swapped here: the output is YV12 like the input, both chroma planes are
        // scaled alike, and black is the same in both.
        EXPECT_GT(Psnr(played.Joined(), Reference(pictures, "yuv420p", "100x60",
                                                  std::string{"crop=80:40:10:4,"} + c.filters)),
                  45)
            << c.filters;
    }
}

TEST(Resizer, ASampleTooSmallForItsPictureIsAnError)
{
    const LoadedCompanion companion;
    GraphRig rig;
    // A 64x48 picture in YV12 needs 4,608 bytes; this sample has 100.
    Stream stream = Packets(Pictures().types[0], {{.data = Bytes(100)}});
    stream.abortsOnFailure = false;
    rig.Chain(
        {rig.Add<TestSource>(stream), rig.Create(CLSID_ForeignResizer), rig.Add<RecordingSink>()});
    EXPECT_HR(rig.RunToCompletion(), VFW_E_BUFFER_OVERFLOW);
}

TEST(Deinterlacer, GivesEveryPictureAsYadifDoes)
{
    // Without a flag for the first field, the bottom field comes first, which yadif calls
    // parity=bff.
    const Stream pictures =
        Pictures({.aspectX = 4, .aspectY = 3, .interlaceFlags = AMINTERLACE_IsInterlaced});
    const Played played = Play(pictures, CLSID_ForeignDeinterlacer, [](IBaseFilter* f) {
        Require(Query<IDeinterlacer>(f)->SetEnabled(TRUE));
    });
    EXPECT_EQ(FormatAs<VIDEOINFOHEADER2>(played.type, FORMAT_VideoInfo2)->dwInterlaceFlags, 0u);
    // yadif also looks at the picture after the one it works on, so the last one can come out only
    // when the stream ends. Its start time shows that it was not lost.
    EXPECT_EQ(played.packets.back().start, pictures.AllPackets().back().start);
    EXPECT_TRUE(played.Joined() == Reference(pictures, "yuv420p", "64x48", "yadif=parity=bff"));
}

TEST(FrameRateConverter, DropsAndRepeatsByThePicturesTimes)
{
    const struct {
        // When each input picture starts, the spacing of the output, and which input stands behind
        // each output picture. With {80, 120, 240} at 40 ms, picture 0 also fills the places at 0
        // and 40, and picture 1 those at 160 and 200, until picture 2 is due.
        std::vector<int> startsMs;
        int frameMs;
        std::vector<int> shown;
    } cases[] = {{{0, 40, 80, 120, 160, 200}, 80, {0, 2, 4}},
                 {{0, 40, 80}, 20, {0, 0, 1, 1, 2, 2}},
                 {{1, 39, 81}, 40, {0, 1, 2}},
                 {{80, 120, 240}, 40, {0, 0, 0, 1, 1, 1, 2}}, // a late start and a gap
                 {{0, 1000, 0, 40}, 1000, {0}},               // times that start again
                 {{0}, 1000, {0}}};
    for (const auto& c : cases) {
        for (const LONG buffers : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "row " << &c - cases << ", buffers " << buffers);
            const Stream pictures = Pictures({.count = static_cast<int>(c.startsMs.size())});
            std::vector<Packet> packets = pictures.AllPackets();
            for (size_t i = 0; i < packets.size(); ++i) {
                packets[i].start = c.startsMs[i] * 10'000LL;
                // With no stop time, the filter has to go by the starts alone.
                packets[i].stop.reset();
            }
            Stream stream = Packets(pictures.types[0], packets);
            // With a single buffer, a filter that kept one input sample while waiting for the next
            // would stall the source.
            stream.buffers.cBuffers = buffers;
            const Played played = Play(stream, CLSID_ForeignFrameRate, [&](IBaseFilter* f) {
                Require(Query<IFrameRateConverter>(f)->SetFrameTime(c.frameMs * 10'000LL));
                Require(Query<IFrameRateConverter>(f)->SetEnabled(TRUE));
            });
            std::vector<int> shown;
            for (const Packet& packet : played.packets) {
                // Output times lie on an even grid from 0, whatever the input's were: at 80 ms the
                // third picture starts at 1,600,000.
                EXPECT_EQ(packet.start, std::ssize(shown) * c.frameMs * 10'000LL);
                // Pictures are told apart by their bytes. One that matches none gives
                // packets.size(), an index that no row expects.
                shown.push_back(static_cast<int>(
                    std::ranges::find(packets, packet.data, &Packet::data) - packets.begin()));
            }
            EXPECT_EQ(shown, c.shown);
        }
    }
}

} // namespace
} // namespace zelto::test

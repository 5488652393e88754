// A fixture that writes what an encoder makes to a file, and has ffmpeg judge it.
#pragma once

#include "core/video_format.h"
#include "platform/text.h"
#include "tests/encoders/encoder_rig.h"
#include "tests/support/classes.h"
#include "tests/support/probe.h"

namespace zelto::test {

// A picture that is one frame out of step comes to about 31 dB.
constexpr double kClose = 36;

// The pictures inside the source rectangle, as I420.
inline std::vector<Bytes> Visible(const Stream& stream)
{
    const CVideoInfoHeader2 format(&stream.types.at(0));
    const LONG width = format.bmiHeader.biWidth, height = format.bmiHeader.biHeight;
    // An empty source rectangle, recognised by its right edge of 0, stands for the whole bitmap.
    const RECT area = format.rcSource.right ? format.rcSource : RECT{0, 0, width, height};
    std::vector<Bytes> pictures;
    for (const Packet& packet : stream.AllPackets()) {
        Bytes& picture = pictures.emplace_back();
        // Plane offsets in quarters of the luma size. The packets hold V before U, so taking 5
        // before 4 gives the order of I420. At 64x48 luma starts at 0, U at 3840 and V at 3072.
        for (const int quarters : {0, 5, 4}) {
            const int step = quarters == 0 ? 1 : 2;
            const BYTE* plane = packet.data.data() + width * height * quarters / 4;
            for (int y = area.top / step; y < area.bottom / step; ++y) {
                const BYTE* row = plane + y * width / step;
                picture.insert(picture.end(), row + area.left / step, row + area.right / step);
            }
        }
    }
    return pictures;
}

inline Codec With(Codec codec, const Keys& keys)
{
    // Settings writes the keys in order, so one appended here overrides an earlier one of the same
    // name.
    codec.keys.insert(codec.keys.end(), keys.begin(), keys.end());
    return codec;
}

class Movie : public testing::Test {
protected:
    void Write(EncoderRig& rig, REFCLSID muxerClass = CLSID_ZDMP4Muxer)
    {
        const auto muxer = NewFilter(muxerClass);
        const auto writer = rig.Create(CLSID_FileWriter);
        rig.Add(muxer);
        // The writer needs its file name before it is connected. The encoder's output must still
        // be free, so a rig that has a sink cannot be written.
        Require(Query<IFileSinkFilter>(writer)->SetFileName(FromPath(file).c_str(), nullptr));
        rig.Chain({rig.encoder, muxer, writer});
        Require(rig.RunToCompletion());
    }

    void Encode(const Codec& codec, const Stream& stream, IZDParamSet* set = nullptr)
    {
        EncoderRig rig(codec, stream, set);
        Write(rig);
    }

    // The file decodes without complaint to the stream's pictures, in their order.
    void ExpectPictures(const Stream& stream, double leastPsnr = kClose) const
    {
        // With passthrough ffmpeg neither repeats nor drops frames to even out the rate, so a
        // missing picture shows in the size.
        const ToolResult decoded =
            RunTool({"ffmpeg", "-v", "error", "-i", file, "-fps_mode", "passthrough", "-pix_fmt",
                     "yuv420p", "-f", "rawvideo", "-"});
        EXPECT_EQ(decoded.errors, "");
        const Bytes frames(decoded.output.begin(), decoded.output.end());
        const std::vector<Bytes> pictures = Visible(stream);
        const std::size_t size = pictures.at(0).size();
        // Has to stop the test on a mismatch: the loop below cuts frames by this size and would
        // otherwise reach past the end.
        ASSERT_EQ(frames.size(), pictures.size() * size);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            EXPECT_GT(Psnr(std::span(frames).subspan(i * size, size), pictures[i]), leastPsnr) << i;
    }

    std::vector<ProbeSection> Frames() const { return Probe(file, {"-show_frames"}).frames; }

    const LoadedCompanion companion;
    const TempFolder folder;
    // Built from folder, which must therefore be declared first.
    const std::filesystem::path file = folder / "movie";
};

} // namespace zelto::test

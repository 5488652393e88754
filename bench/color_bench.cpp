// Colour conversion against libswscale, in 1080p pictures a second on one thread.

#include <memory>
#include <stdexcept>

#include "bench/compare.h"
#include "bench/picture.h"
#include "colorconv/color.h"

namespace zelto::bench {
namespace {

using namespace colorconv;

struct Format {
    ZeColorFormat ours;
    AVPixelFormat peer;
};

constexpr Format kYv12{kPlanar420, AV_PIX_FMT_YUV420P};
constexpr Format kPacked{kYuy2, AV_PIX_FMT_YUYV422};
constexpr Format kRgb{kRgb32, AV_PIX_FMT_BGRA};

ZeColorImage ImageOf(const AVFrame& frame, Format format)
{
    return {format.ours,
            {frame.data[0], frame.data[1], frame.data[2]},
            {frame.linesize[0], frame.linesize[1], frame.linesize[2]}};
}

Contest Conversion(Format from, Format to)
{
    const Frame source = CameraFrame(from.peer);
    const Frame target = BlankFrame(to.peer);
    const std::shared_ptr<ZeColorContext> context(ZeColorCreate(nullptr), ZeColorDestroy);
    const ZeColorJob job{ImageOf(*target, to), ImageOf(*source, from), kWidth, kHeight};
    return {.ours =
                [=] {
                    if (ZeColorConvert(context.get(), &job) != kColorOk)
                        throw std::runtime_error("our conversion failed");
                },
            .peer = PeerConversion(source, target)};
}

} // namespace
} // namespace zelto::bench

int main(int argc, char** argv)
{
    using namespace zelto::bench;
    return Compare(argc, argv,
                   {{"color-yv12-rgb32", [] { return Conversion(kYv12, kRgb); }},
                    {"color-yv12-yuy2", [] { return Conversion(kYv12, kPacked); }},
                    {"color-yuy2-yv12", [] { return Conversion(kPacked, kYv12); }}});
}

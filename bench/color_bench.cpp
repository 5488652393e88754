// Colour conversion against libswscale, in 1080p pictures a second on one thread. Each conversion
// runs twice: warm, on one picture that stays in the caches, and cold, through a ring of pictures
// many times the size of the last-level cache, so that every picture comes from memory.

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/compare.h"
#include "bench/picture.h"
#include "colorconv/color.h"

namespace zelto::bench {
namespace {

using namespace colorconv;

// Ten times the last-level cache of a large desktop processor.
constexpr std::size_t kColdBytes = 320 << 20;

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

std::size_t BytesOf(const Frame& frame)
{
    return static_cast<std::size_t>(
        av_image_get_buffer_size(AVPixelFormat(frame->format), frame->width, frame->height, 1));
}

struct Pair {
    Frame source;
    Frame target;
};

// Each call converts the next pair of the ring.
template <class Convert>
std::function<void()> AroundRing(std::shared_ptr<std::vector<Pair>> ring, Convert convert)
{
    return [ring, convert, next = std::size_t{0}]() mutable {
        convert((*ring)[next]);
        next = (next + 1) % ring->size();
    };
}

Contest Conversion(Format from, Format to, bool cold)
{
    const auto ring = std::make_shared<std::vector<Pair>>();
    ring->push_back({CameraFrame(from.peer), BlankFrame(to.peer)});
    const std::size_t pairBytes = BytesOf(ring->front().source) + BytesOf(ring->front().target);
    for (std::size_t bytes = pairBytes; cold && bytes < kColdBytes; bytes += pairBytes) {
        Pair pair{BlankFrame(from.peer), BlankFrame(to.peer)};
        av_frame_copy(pair.source.get(), ring->front().source.get());
        av_frame_copy(pair.target.get(), ring->front().target.get());
        ring->push_back(std::move(pair));
    }
    const std::shared_ptr<ZeColorContext> context(ZeColorCreate(nullptr), ZeColorDestroy);
    const auto ours = [=](const Pair& pair) {
        const ZeColorJob job{ImageOf(*pair.target, to), ImageOf(*pair.source, from), kWidth,
                             kHeight};
        if (ZeColorConvert(context.get(), &job) != kColorOk)
            throw std::runtime_error("our conversion failed");
    };
    const auto peer = PeerConversion(ring->front().source, ring->front().target);
    return {.ours = AroundRing(ring, ours),
            .peer = AroundRing(ring, [=](const Pair& pair) { peer(pair.source, pair.target); }),
            .note = cold ? std::to_string(ring->size()) + " pictures in turn, " +
                               std::to_string(ring->size() * pairBytes >> 20) + " MB"
                         : "one picture, in the caches"};
}

std::vector<Case> Cases()
{
    const struct {
        const char* name;
        Format from, to;
    } conversions[] = {{"color-yv12-rgb32", kYv12, kRgb},
                       {"color-yv12-yuy2", kYv12, kPacked},
                       {"color-yuy2-yv12", kPacked, kYv12}};
    std::vector<Case> cases;
    for (const auto& [name, from, to] : conversions) {
        for (const bool cold : {false, true})
            cases.push_back({std::string(name) + (cold ? "-cold" : "-warm"),
                             [=] { return Conversion(from, to, cold); }});
    }
    return cases;
}

} // namespace
} // namespace zelto::bench

int main(int argc, char** argv)
{
    return zelto::bench::Compare(argc, argv, zelto::bench::Cases());
}

// The 1080p picture that the pixel benchmarks work on.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>
#include <stdexcept>

#include "tests/support/sample_planes.h"

namespace zelto::bench {

// These sizes are fixed for every frame here, so a conversion made for one pair of frames fits
// others of the same formats and strides.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Frame = std::shared_ptr<AVFrame>;

inline Frame BlankFrame(AVPixelFormat format)
{
    // av_frame_free wants the pointer's address, so the deleter hands over its own copy; the last
    // owner to go frees the pixels too.
    const Frame frame(av_frame_alloc(), [](AVFrame* done) { av_frame_free(&done); });
    frame->format = format;
    frame->width = kWidth;
    frame->height = kHeight;
    // The buffer is sized from the format, width and height, so they must be set first. Zero
    // leaves the alignment to libavutil, and rows may be longer than the picture is wide.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    return frame;
}

using Conversion = std::function<void(const Frame& from, const Frame& to)>;

// With libswscale's fastest settings, which repeat chroma as we do. The pictures are those given
// here, or any others of the same formats and strides.
inline Conversion PeerConversion(const Frame& from, const Frame& to)
{
    const std::shared_ptr<SwsContext> context(
        sws_getContext(kWidth, kHeight, AVPixelFormat(from->format), kWidth, kHeight,
                       AVPixelFormat(to->format), SWS_POINT, nullptr, nullptr, nullptr),
        sws_freeContext);
    // The function holds the context by shared pointer, so it outlives this call and its copies
    // share one context.
    return [=](const Frame& source, const Frame& target) {
        // The whole picture goes in as one slice, so success means exactly 1080 rows came out.
        if (sws_scale(context.get(), source->data, source->linesize, 0, kHeight, target->data,
                      target->linesize) != kHeight)
            throw std::runtime_error("libswscale failed");
    };
}

inline Frame CameraFrame(AVPixelFormat format)
{
    const Frame planar = BlankFrame(AV_PIX_FMT_YUV420P);
    for (int plane = 0; plane < 3; ++plane) {
        // Planes 1 and 2 are chroma, halved both ways: 960 by 540.
        const int width = plane ? kWidth / 2 : kWidth;
        const int height = plane ? kHeight / 2 : kHeight;
        const auto samples = test::CameraPlane(width, height, plane ? 40 : 108, 1, plane);
        // The samples are packed at `width` bytes a row while the frame's rows may be padded,
        // hence a stride for each side.
        av_image_copy_plane(planar->data[plane], planar->linesize[plane], samples.data(), width,
                            width, height);
    }
    const Frame frame = BlankFrame(format);
    PeerConversion(planar, frame)(planar, frame);
    return frame;
}

} // namespace zelto::bench

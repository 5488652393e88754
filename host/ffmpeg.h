// Ownership and error checks for FFmpeg's libraries.
#pragma once

#include "host/failure.h"

#include <dshow.h>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

namespace zelto::host {

/// DirectShow's unit of time, as a time base.
constexpr AVRational kTimeUnit{1, 10'000'000};

// FFmpeg's free functions take the address of a pointer and set it to null. Here that is the
// parameter, a copy, which is enough because unique_ptr drops its own. The pointer's type picks
// the overload.
struct AvFree {
    // Fits only a context opened for input, as it closes the file too.
    void operator()(AVFormatContext* file) const { avformat_close_input(&file); }
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    void operator()(AVCodecParameters* format) const { avcodec_parameters_free(&format); }
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

template <class T>
using Av = std::unique_ptr<T, AvFree>;

template <class T>
Av<T> Own(T* allocated)
{
    // FFmpeg's allocators return null when memory runs out. This is no Failure, so a handler for
    // Failure alone, as in DecodeEarly, lets it pass.
    return allocated ? Av<T>(allocated) : throw std::bad_alloc();
}

inline int CheckAv(int status, const std::string& reason)
{
    struct Named {
        int status;
        HRESULT hr;
    };
    // Where a result says what FFmpeg's libraries did, its words stand for theirs.
    static const Named kNamed[] = {
        {AVERROR(ENOENT), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {AVERROR(EACCES), E_ACCESSDENIED},
        {AVERROR_EOF, VFW_E_FILE_TOO_SHORT},
        {AVERROR_INVALIDDATA, VFW_E_INVALID_FILE_FORMAT},
        {AVERROR_DECODER_NOT_FOUND, VFW_E_NO_DECOMPRESSOR},
    };
    // Not only 0 is a success: FillPicture uses the returned byte count as the sample's length.
    if (status >= 0)
        return status;
    for (const auto& [named, hr] : kNamed) {
        // The reason goes without FFmpeg's text, since Explain adds the words for these results.
        if (status == named)
            throw Failure(reason, hr);
    }
    char detail[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(status, detail, sizeof detail);
    throw Failure(reason + ": " + detail, E_FAIL);
}

inline std::string NameOf(const AVChannelLayout& layout)
{
    // Starts empty, so a layout that cannot be described gives an empty name.
    char name[256] = "";
    av_channel_layout_describe(&layout, name, sizeof name);
    return name;
}

} // namespace zelto::host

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

struct AvFree {
    void operator()(AVFormatContext* file) const { avformat_close_input(&file); }
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

template <class T>
using Av = std::unique_ptr<T, AvFree>;

template <class T>
Av<T> Own(T* allocated)
{
    return allocated ? Av<T>(allocated) : throw std::bad_alloc();
}

inline int CheckAv(int status, const std::string& reason)
{
    if (status >= 0)
        return status;
    if (status == AVERROR(ENOENT))
        throw Failure(reason, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    if (status == AVERROR(EACCES))
        throw Failure(reason, E_ACCESSDENIED);
    // Where no result says it, FFmpeg's own words do.
    char detail[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(status, detail, sizeof detail);
    throw Failure(reason + ": " + detail, E_FAIL);
}

inline std::string NameOf(const AVChannelLayout& layout)
{
    char name[256] = "";
    av_channel_layout_describe(&layout, name, sizeof name);
    return name;
}

} // namespace zelto::host

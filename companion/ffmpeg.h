// Ownership and error checks for FFmpeg's libraries.
#pragma once

#include "companion/failure.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zelto::companion {

template <class T, void (*Free)(T**)>
struct AvDeleter {
    void operator()(T* object) const { Free(&object); }
};

template <class T, void (*Free)(T**)>
using AvPtr = std::unique_ptr<T, AvDeleter<T, Free>>;

using CodecContext = AvPtr<AVCodecContext, avcodec_free_context>;
using Frame = AvPtr<AVFrame, av_frame_free>;
using Packet = AvPtr<AVPacket, av_packet_free>;

template <class T>
T* Allocated(T* object)
{
    if (!object)
        throw std::bad_alloc{};
    return object;
}

/// Passes a status through unless it is an error.
inline int Check(int status, std::string_view action)
{
    if (status >= 0)
        return status;
    char reason[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(status, reason, sizeof reason);
    Fail(std::string{action}.append(": ").append(reason));
}

/// An unopened encoder that keeps its warnings to itself.
inline CodecContext NewEncoder(AVCodecID id)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        Fail(std::string{"libavcodec has no encoder for "} + avcodec_get_name(id));
    CodecContext context{Allocated(avcodec_alloc_context3(codec))};
    context->log_level_offset = AV_LOG_INFO - AV_LOG_ERROR;
    return context;
}

} // namespace zelto::companion

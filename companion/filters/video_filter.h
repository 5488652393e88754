// The base of the picture filters. By itself it turns any picture into the format that
// OutputFormat describes; one that has that format already goes on in its own sample.
#pragma once

#include "companion/filters/converter.h"
#include "companion/filters/picture.h"

namespace zelto::companion {

class VideoFilter : public Converter {
public:
    VideoFilter(IUnknown* outer, REFCLSID clsid);

    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

protected:
    // The visible part of the input as YV12, unless overridden.
    virtual VideoFormat OutputFormat(const VideoFormat& input) const;
    virtual std::span<const PixelKind> OutputKinds() const { return PixelKinds().first(1); }
    // Where the picture goes in the output.
    virtual Area Placement() const { return m_out.layout.visible; }
    virtual HRESULT ProcessPicture(IMediaSample* sample);

    HRESULT StartStreaming() override;
    HRESULT Process(IMediaSample* sample) final;
    // Those that override it call it too.
    void Rewind() override { m_scaler.Release(); }

    // Whether the sample can be kept for a while without starving the filter upstream.
    bool MayKeep() const;
    // Whether the sample just received can be delivered as it is.
    bool MayForward() const;
    HRESULT DeliverAsItIs(IMediaSample* sample);
    // Waits for an output buffer, whose owner may choose another pitch for it.
    HRESULT NewOutput(ComPtr<IMediaSample>& output);
    // Delivers a picture that has the given layout in a new sample.
    HRESULT DeliverCopy(const PictureLayout& layout, std::span<BYTE> picture,
                        const AM_SAMPLE2_PROPERTIES& properties);

    VideoFormat m_in{};
    VideoFormat m_out{};
    int m_scalingMethod = 0;

private:
    Scaler::Options ScalingOptions() const;

    class Output;

    Scaler m_scaler;
    bool m_ownAllocator = false;
};

} // namespace zelto::companion

// The smallest filters that can be built on the two transform bases.
#pragma once

#include "baseclasses/in_place_filter.h"

#include <algorithm>
#include <functional>

namespace zelto::test {

// Its own opposite: 0x0F becomes 0xF0 and then 0x0F again, so an even number of passes restores
// the data.
inline void Invert(std::span<BYTE> data)
{
    for (BYTE& value : data)
        value = ~value;
}

// Copies each sample with its bytes in reverse order.
class Reverser : public CTransformFilter {
public:
    explicit Reverser(IUnknown* outer = nullptr) : CTransformFilter(outer, GUID_NULL) {}

    HRESULT CheckInputType(const CMediaType& type) override
    {
        return type.majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override
    {
        return input == output ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Offers the input's current type and nothing else, so the input has to be connected first.
    // `type` is filled in even when the position is past the end.
    HRESULT GetMediaType(int position, CMediaType& type) override
    {
        type = m_input->CurrentMediaType();
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override
    {
        // Transform copies a sample whole, so an output buffer must hold as much as an input
        // sample.
        const auto size = static_cast<LONG>(m_input->CurrentMediaType().lSampleSize);
        return RequireBuffers(allocator, Covering(request, {2, size}));
    }

    // Decides about each sample, by its number, before it is copied.
    std::function<HRESULT(int)> verdict = [](int) { return S_OK; };
    HRESULT startResult = S_OK;
    int starts = 0;
    int stops = 0;

private:
    HRESULT Transform(IMediaSample* input, IMediaSample* output) override
    {
        // The number goes up for refused samples too. Any result but S_OK, S_FALSE included, is
        // returned before the output is touched.
        if (const HRESULT hr = verdict(m_seen++); hr != S_OK)
            return hr;
        RETURN_IF_FAILED(SetSampleData(output, SampleData(input)));
        // Reverses the copy, never the input, whose buffer may be in use elsewhere.
        std::ranges::reverse(SampleData(output));
        return S_OK;
    }
    HRESULT StartStreaming() override
    {
        // Numbers begin at 0 again in each run, so `verdict` sees the same ones after a restart.
        m_seen = 0;
        // Counts successful starts only, whereas `stops` counts every call.
        starts += SUCCEEDED(startResult);
        return startResult;
    }
    HRESULT StopStreaming() override
    {
        ++stops;
        return S_OK;
    }

    int m_seen = 0;
};

// Inverts each sample where it lies.
class Inverter : public CTransInPlaceFilter {
public:
    explicit Inverter(IUnknown* outer = nullptr) : CTransInPlaceFilter(outer, GUID_NULL) {}

    HRESULT CheckInputType(const CMediaType&) override { return S_OK; }
    // Compares the allocators by address; both pins must exist. Equal ones mean that a sample can
    // pass through without a copy.
    bool SharesBuffers() const { return m_input->Allocator() == m_output->Allocator(); }

private:
    HRESULT Transform(IMediaSample* sample) override
    {
        Invert(SampleData(sample));
        return S_OK;
    }
};

} // namespace zelto::test

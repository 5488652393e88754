// Filters that take any stream, for tests of what the builder puts where.
#pragma once

#include "baseclasses/in_place_filter.h"
#include "tests/support/recording_sink.h"

#include <zelto/interface_id.h>

#include <deque>

namespace zelto::test {

ZELTO_GUID(kPassThroughClass, 7E570001, 0000, 0000, 0000, 000000000000);
ZELTO_GUID(kStandInMuxerClass, 7E570002, 0000, 0000, 0000, 000000000000);
ZELTO_GUID(kStreamlessWriterClass, 7E570003, 0000, 0000, 0000, 000000000000);
// No filter in this header carries this one: the system test adds it as a handler, which succeeds
// and lists nothing.
ZELTO_GUID(kUnknownClass, 7E57FFFF, 0000, 0000, 0000, 000000000000);

// Takes any media type and leaves each sample as it came, so a test can put it wherever a real
// filter would stand. AtiEncoder in the system test builds on it.
class PassThrough : public CTransInPlaceFilter {
public:
    explicit PassThrough(IUnknown* outer) : CTransInPlaceFilter(outer, kPassThroughClass, false) {}

    HRESULT CheckInputType(const CMediaType&) override { return S_OK; }
    HRESULT Transform(IMediaSample*) override { return S_OK; }
};

// It connects, but writes nothing.
class StandInMuxer : public CBaseFilter {
public:
    explicit StandInMuxer(IUnknown* outer) : CBaseFilter(outer, kStandInMuxerClass)
    {
        while (m_inputs.size() < kInputs)
            m_inputs.emplace_back(*this, SinkOptions{});
    }

    int GetPinCount() override { return kInputs + 1; }
    CBasePin* GetPin(int index) override
    {
        // Indices 0 to 7 are the inputs and 8 is the output, which together make the 9 pins
        // counted above.
        return index < kInputs ? static_cast<CBasePin*>(&m_inputs[index]) : &m_output;
    }

private:
    static constexpr int kInputs = 8;

    struct Output : CBaseOutputPin {
        using CBaseOutputPin::CBaseOutputPin;
        HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
        HRESULT GetMediaType(int position, CMediaType& type) override
        {
            // The type is filled in whatever the position; the result alone ends the list after
            // position 0.
            type = CMediaType(MEDIATYPE_Stream);
            return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
        }
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override
        {
            // Nothing is delivered through this pin, so one buffer of one byte is enough for the
            // connection.
            return RequireBuffers(allocator, Covering(request, {.cBuffers = 1, .cbBuffer = 1}));
        }
    };

    // GetPin gives out the addresses of these pins. A deque leaves its elements in place as it
    // grows at the end, so they stay valid.
    std::deque<RecordingPin> m_inputs;
    Output m_output{*this, L"Out"};
};

// A file writer such as Wine's: it takes a name, but its pin has no IStream.
class StreamlessWriter : public Implements<CBaseFilter, IFileSinkFilter> {
public:
    explicit StreamlessWriter(IUnknown* outer) : Implements(outer, kStreamlessWriterClass) {}

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }
    // The name is dropped, and GetCurFile cannot give it back: a caller learns of success and
    // nothing more.
    STDMETHODIMP SetFileName(LPCOLESTR, const AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

private:
    RecordingPin m_pin{*this, SinkOptions{}};
};

} // namespace zelto::test

/*
 * Builds a filter with four pins: video in, video out and two subpicture outputs. Each picture
 * passes through Transform, which shows it to both subpicture pins before it goes on downstream.
 * Ends, flushes and segments reach the three outputs through ToAllOutputs, the video first. What
 * the subpicture pins return does not hold up the video.
 */
#include "encoders/subtitles/filter.h"

#include "baseclasses/class_factory.h"
#include "baseclasses/in_place_filter.h"
#include "baseclasses/reconnectable_pin.h"
#include "core/property_pages.h"
#include "core/version.h"
#include "encoders/subtitles/output_pin.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

// A pin that shows another name than its id.
template <class Pin>
class NamedPin : public Pin {
public:
    // Keeps only a view, so the characters must outlive the pin, as literals do.
    NamedPin(CTransInPlaceFilter& filter, std::wstring_view name) : Pin(filter), m_shownName(name)
    {
    }

    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override
    {
        // The base fills in the whole record, and then its name is overwritten. The shown name
        // must fit achName, 128 characters with its zero.
        RETURN_IF_FAILED(Pin::QueryPinInfo(info));
        *std::ranges::copy(m_shownName, info->achName).out = L'\0';
        return S_OK;
    }

private:
    const std::wstring_view m_shownName;
};

using CZeltoDigitalSubpictureEncInputPin = NamedPin<ReconnectableInputPin<CTransInPlaceInputPin>>;

class CZeltoDigitalSubpictureEnc
    : public Implements<CTransInPlaceFilter, ISpecifyPropertyPages, CProductVersion> {
public:
    explicit CZeltoDigitalSubpictureEnc(IUnknown* outer)
        : Implements(outer, CLSID_ZDSubpicEncoder, /*modifiesData=*/false)
    {
        m_input = std::make_unique<CZeltoDigitalSubpictureEncInputPin>(*this, L"Input");
        m_output = std::make_unique<NamedPin<CTransInPlaceOutputPin>>(*this, L"Output");
    }

    // Must match the number of pins that GetPin lists.
    int GetPinCount() override { return 4; }
    CBasePin* GetPin(int index) override
    {
        // The order here is the pins' index: 0 and 1 are the video, 2 and 3 the subpictures. For
        // any other index the result is null.
        CBasePin* const pins[] = {m_input.get(), m_output.get(), &m_subpictures[0],
                                  &m_subpictures[1]};
        return index >= 0 && index < std::ssize(pins) ? pins[index] : nullptr;
    }

    STDMETHODIMP GetPages(CAUUID* pages) override
    {
        return ListPropertyPages({CLSID_ZDFilterPage}, pages);
    }

    HRESULT CheckInputType(const CMediaType& type) override
    {
        // Any video subtype will do, since the filter reads only a picture's times and leaves its
        // data alone.
        return type.majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer) override
    {
        if (!Graph())
            return VFW_E_NOT_IN_GRAPH;
        // The graph cannot remake a connection that is streaming.
        return IsStopped() ? CTransInPlaceFilter::CompleteConnect(direction, peer) : S_OK;
    }

    HRESULT EndOfStream() override { return ToAllOutputs(&CBaseOutputPin::DeliverEndOfStream); }
    HRESULT BeginFlush() override { return ToAllOutputs(&CBaseOutputPin::DeliverBeginFlush); }
    HRESULT EndFlush() override { return ToAllOutputs(&CBaseOutputPin::DeliverEndFlush); }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        return ToAllOutputs(&CBaseOutputPin::DeliverNewSegment, start, stop, rate);
    }

private:
    HRESULT Transform(IMediaSample* picture) override
    {
        for (CSubpictureOutputPin& pin : m_subpictures)
            pin.FollowVideo(picture);
        // Always S_OK, because S_FALSE would keep the picture from being delivered.
        return S_OK;
    }

    // Only the video's result counts.
    template <class... Arguments>
    HRESULT ToAllOutputs(HRESULT (CBaseOutputPin::*deliver)(Arguments...), Arguments... arguments)
    {
        // A call through a member pointer is still virtual, so the DeliverNewSegment of a
        // subpicture pin runs its own version, which goes back to the first entry.
        const HRESULT hr = (OutputPin().*deliver)(arguments...);
        for (CSubpictureOutputPin& pin : m_subpictures)
            (pin.*deliver)(arguments...);
        return hr;
    }

    CSubpictureOutputPin m_subpictures[2]{{*this, L"Subpicture 0"}, {*this, L"Subpicture 1"}};
};

} // namespace

HRESULT CreateSubpictureEncoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CZeltoDigitalSubpictureEnc>(outer, object);
}

} // namespace zelto

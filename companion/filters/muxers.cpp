// The AVI, FLV and Matroska muxer filters. Each input writes on its own streaming thread, under
// the one file lock; a stream that gets ahead waits there for the others. A stream that gave
// nothing is left out of the file, which the others still make whole, but Stop fails for it, as
// the MP4 muxer's does: hosts read this as too little having come.

#include "baseclasses/input_pin.h"
#include "baseclasses/output_pin.h"
#include "baseclasses/scope_guard.h"
#include "baseclasses/seeking.h"
#include "companion/filters/container.h"
#include "companion/filters/creators.h"

#include "baseclasses/variant.h"
#include "platform/language_code.h"
#include "platform/text.h"

#include <zelto/foreign/filters.h>
#include <zelto/param_set.h>

#include <algorithm>
#include <chrono>

namespace zelto::companion {
namespace {

// libavformat puts packets in order; this only bounds what it has to hold.
constexpr REFERENCE_TIME kFirstLead = 2 * kUnitsPerSecond;
// A splitter with one thread cannot feed the streams behind while the one ahead is held. Nothing
// tells these muxers of such a source, so a wait of this length doubles the lead that is allowed.
constexpr std::chrono::seconds kPatience{5};

// A profile keeps the language and name of each track in the MP4 muxer's object, whatever muxer it
// names; the tracks count in the order of the muxer's inputs.
constexpr char kTrackObject[] = "mpeg4mux";
constexpr char kTrackCount[] = "mpeg4mux.track.count";
constexpr char kTrackLanguage[] = "mpeg4mux.track.language.";
constexpr char kTrackTitle[] = "mpeg4mux.track.description.";
// The count may come from a file, and no muxer has more inputs.
constexpr ULONG kMostLabels = 1024;

class Muxer;

// Holds no track state of its own. Calls that the base class lets through go on to Muxer, on the
// upstream filter's streaming thread.
class MuxerInput : public CBaseInputPin {
public:
    MuxerInput(Muxer& muxer, std::size_t number);

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT CompleteConnect(IPin* peer) override;

private:
    Muxer& m_muxer;
};

// Carries no samples: the file is written through the stream of the pin downstream.
class MuxerOutput : public Implements<CBaseOutputPin, CPosPassThru> {
public:
    explicit MuxerOutput(Muxer& muxer);

    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags) override;

    HRESULT CheckMediaType(const CMediaType& type) override
    {
        return type.majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType& type) override
    {
        type = CMediaType(MEDIATYPE_Stream);
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT CheckConnect(IPin* peer) override
    {
        // Open later writes the file through this IStream, so a peer without one is refused at
        // connection instead of at Pause.
        return Query<IStream>(peer) ? CBaseOutputPin::CheckConnect(peer) : VFW_E_NO_TRANSPORT;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override
    {
        return RequireBuffers(allocator, {1, 1, request.cbAlign, 0});
    }

private:
    IPin* UpstreamPin() override;

    Muxer& m_muxer;
};

// Owns the pins and the container. Leaving the stopped state opens the container, Write and End
// feed it from the inputs' threads, and the last End, or else Stop, finishes it. A null
// m_container means that nothing can be written. Track numbers are indexes into m_tracks, not
// m_inputs, since an unconnected input gets no track.
class Muxer : public CBaseFilter {
public:
    Muxer(IUnknown* outer, REFCLSID clsid, ContainerKind kind)
        : CBaseFilter(outer, clsid), m_kind(kind)
    {
        KeepAnInputFree();
    }

    int GetPinCount() override { return static_cast<int>(m_inputs.size()) + 1; }
    CBasePin* GetPin(int index) override
    {
        if (index >= 0 && index < std::ssize(m_inputs))
            return m_inputs[index].get();
        return index == std::ssize(m_inputs) ? &m_output : nullptr;
    }

    STDMETHODIMP Pause() override
    {
        CAutoLock state(StateLock());
        if (!IsStopped())
            return CBaseFilter::Pause();
        return Guarded([&] {
            // Should CBaseFilter::Pause fail after Open, the new container is dropped again. It
            // has to exist before the pins go active, since Write refuses samples without one.
            ScopeGuard undo([&] { m_container.reset(); });
            RETURN_IF_FAILED(Open());
            RETURN_IF_FAILED(CBaseFilter::Pause());
            undo.Dismiss();
            // With no input connected no End will ever come, so the end of the stream is sent from
            // here.
            return m_tracks.empty() ? m_output.DeliverEndOfStream() : S_OK;
        });
    }

    STDMETHODIMP Stop() override
    {
        CAutoLock state(StateLock());
        // The base class goes first: once the pins have stopped, CheckStreaming no longer gives
        // S_OK, and a thread woken from its wait in Write leaves instead of writing. Finish then
        // does nothing if the last End has already finished the file.
        const HRESULT stopped = CBaseFilter::Stop();
        const std::scoped_lock lock{m_fileLock};
        m_progressed.notify_all();
        RETURN_IF_FAILED(Finish());
        return std::exchange(m_lacksTracks, false) ? E_FAIL : stopped;
    }

    bool CanHold(const CMediaType& type) const { return Container::CanHold(m_kind, type); }

    void KeepAnInputFree()
    {
        CAutoLock state(StateLock());
        // A pin is added only when all are taken, so reconnecting one while another is free adds
        // none. This counts on IsConnected being true already when CompleteConnect calls here.
        if (ConnectedInputs().size() == m_inputs.size())
            m_inputs.push_back(std::make_unique<MuxerInput>(*this, m_inputs.size()));
    }

    std::vector<MuxerInput*> ConnectedInputs()
    {
        std::vector<MuxerInput*> connected;
        for (const auto& input : m_inputs) {
            if (input->IsConnected())
                connected.push_back(input.get());
        }
        return connected;
    }

    HRESULT Write(MuxerInput& input, IMediaSample* sample)
    {
        std::unique_lock lock{m_fileLock};
        const std::size_t track = TrackOf(input);
        // The wait is over when the file is finished, an input has failed, this pin stops or
        // flushes, or the others have caught up. The container is tested first because IsAhead
        // uses it.
        const auto mayGoOn = [&] {
            return !m_container || FAILED(m_failure) || input.CheckStreaming() != S_OK ||
                   !IsAhead(track);
        };
        // wait_for gives false only when the time has passed and the predicate still fails. The
        // lead then goes from 2 seconds to 4, then 8, and stays so for all tracks until the next
        // Open.
        while (!m_progressed.wait_for(lock, kPatience, mayGoOn))
            m_lead *= 2;
        RETURN_IF_FAILED(m_failure);
        // The pin's own reason goes first. A streaming pin without a container means that the file
        // is complete, so the sample is refused as coming after the end.
        if (const HRESULT hr = input.CheckStreaming(); hr != S_OK || !m_container)
            return hr == S_OK ? VFW_E_SAMPLE_REJECTED_EOS : hr;
        // A sample that follows an end of stream opens the track again: the others wait for it,
        // and so does the finishing in End.
        m_tracks[track].ended = false;
        // The waiters cannot run before this thread gives up the lock, so they see the track's
        // length, or m_failure, as the write below leaves it.
        m_progressed.notify_all();
        return Report(Guarded([&] {
            m_container->Write(track, SampleData(sample), input.SampleProps());
            return S_OK;
        }));
    }

    HRESULT End(MuxerInput& input)
    {
        {
            const std::scoped_lock lock{m_fileLock};
            RETURN_IF_FAILED(m_failure);
            const std::size_t track = TrackOf(input);
            m_tracks[track].ended = true;
            m_progressed.notify_all();
            if (!m_container)
                return S_OK;
            RETURN_IF_FAILED(Report(Guarded([&] {
                m_container->End(track);
                return S_OK;
            })));
            if (!std::ranges::all_of(m_tracks, &Track::ended))
                return S_OK;
            RETURN_IF_FAILED(Report(Finish()));
        }
        // Sent once, by the input that ends last, and with the lock released, so that no other
        // thread has to wait for the file lock until the downstream filter returns.
        return m_output.DeliverEndOfStream();
    }

    void Wake()
    {
        // Without the lock the notice could fall between a waiter's check and its going to sleep,
        // and be lost.
        const std::scoped_lock lock{m_fileLock};
        m_progressed.notify_all();
    }

protected:
    HRESULT SetWaiting(bool waiting)
    {
        m_waiting = waiting;
        return S_OK;
    }

    void SetLabels(std::vector<TrackLabel> labels)
    {
        CAutoLock state(StateLock());
        m_labels = std::move(labels);
    }

private:
    struct Track {
        MuxerInput* input;
        bool ended = false;
    };

    HRESULT Open()
    {
        const std::scoped_lock lock{m_fileLock};
        m_failure = S_OK;
        m_lacksTracks = false;
        m_lead = kFirstLead;
        m_tracks.clear();
        std::vector<CMediaType> types;
        // One pass fills both lists, so a track has the same number here and in the container.
        for (MuxerInput* input : ConnectedInputs()) {
            m_tracks.push_back({input});
            types.push_back(input->CurrentMediaType());
        }
        ComPtr<IStream> stream;
        if (FAILED(Query(m_output.GetConnected(), stream)))
            return VFW_E_NOT_CONNECTED;
        if (!types.empty())
            m_container = std::make_unique<Container>(m_kind, stream, types, m_labels);
        return S_OK;
    }

    HRESULT Finish()
    {
        // Moved out first, so that the container is gone even if its Finish fails, and a second
        // call finds nothing to do.
        const auto container = std::move(m_container);
        return Guarded([&] {
            if (container && container->Finish() != 0)
                m_lacksTracks = true;
            return S_OK;
        });
    }

    HRESULT Report(HRESULT result)
    {
        // Kept for the other inputs, whose next Write or End returns it before touching the
        // container.
        m_failure = result;
        return FAILED(result) ? AbortStreaming(result) : S_OK;
    }

    std::size_t TrackOf(MuxerInput& input) const
    {
        return std::ranges::find(m_tracks, &input, &Track::input) - m_tracks.begin();
    }

    bool IsAhead(std::size_t track) const
    {
        // With a lead of 2 seconds, a track at 5 seconds waits for one at 2.5, since 5 is more
        // than 4.5, but not for one at 3. Ended tracks hold nobody back, and a track never waits
        // for itself, as the lead is above zero. With m_waiting off, nothing is ahead.
        for (std::size_t other = 0; m_waiting && other < m_tracks.size(); ++other) {
            if (!m_tracks[other].ended &&
                m_container->Length(track) > m_container->Length(other) + m_lead)
                return true;
        }
        return false;
    }

    const ContainerKind m_kind;
    std::atomic<bool> m_waiting = true;
    std::vector<TrackLabel> m_labels; // Guarded by the state lock.
    // Held by pointer, so that a pin keeps its address as the list grows; Track stores that
    // address.
    std::vector<std::unique_ptr<MuxerInput>> m_inputs;
    MuxerOutput m_output{*this};

    std::mutex m_fileLock; // Guards what follows; taken after the state lock.
    std::condition_variable m_progressed;
    std::unique_ptr<Container> m_container;
    std::vector<Track> m_tracks;
    REFERENCE_TIME m_lead = kFirstLead;
    HRESULT m_failure = S_OK;
    bool m_lacksTracks = false; // Whether the file just finished left a track out.
};

MuxerInput::MuxerInput(Muxer& muxer, std::size_t number)
    : CBaseInputPin(muxer, L"Input " + std::to_wstring(number + 1)), m_muxer(muxer)
{
}

STDMETHODIMP MuxerInput::Receive(IMediaSample* sample)
{
    const HRESULT hr = CBaseInputPin::Receive(sample);
    return hr == S_OK ? m_muxer.Write(*this, sample) : hr;
}

STDMETHODIMP MuxerInput::EndOfStream()
{
    const HRESULT hr = IsConnected() ? CheckStreaming() : VFW_E_NOT_CONNECTED;
    return hr == S_OK ? m_muxer.End(*this) : hr;
}

STDMETHODIMP MuxerInput::BeginFlush()
{
    // The base class has to mark the pin as flushing before the wake, or the waiter would find
    // nothing changed and sleep on.
    RETURN_IF_FAILED(CBaseInputPin::BeginFlush());
    m_muxer.Wake();
    return S_OK;
}

HRESULT MuxerInput::CheckMediaType(const CMediaType& type)
{
    // After the stopped state is left, the container has been made for the connected types, so
    // only the same type passes.
    const bool fits = m_muxer.IsStopped() ? m_muxer.CanHold(type) : type == CurrentMediaType();
    return fits ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MuxerInput::CompleteConnect(IPin*)
{
    m_muxer.KeepAnInputFree();
    return S_OK;
}

MuxerOutput::MuxerOutput(Muxer& muxer) : Implements(muxer, L"Output"), m_muxer(muxer) {}

STDMETHODIMP MuxerOutput::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                       DWORD stopFlags)
{
    return Guarded([&] {
        // E_NOTIMPL stays when no source can seek. The first one to refuse ends the loop, though
        // those before it have already been asked.
        HRESULT result = E_NOTIMPL;
        for (MuxerInput* input : m_muxer.ConnectedInputs()) {
            if (const auto seeking = Query<IMediaSeeking>(input->GetConnected()))
                RETURN_IF_FAILED(result =
                                     seeking->SetPositions(current, currentFlags, stop, stopFlags));
        }
        return result;
    });
}

IPin* MuxerOutput::UpstreamPin()
{
    const auto inputs = m_muxer.ConnectedInputs();
    return inputs.empty() ? nullptr : inputs.front()->GetConnected();
}

class FlvMuxer : public Implements<Muxer, IFlvMuxer> {
public:
    explicit FlvMuxer(IUnknown* outer)
        : Implements(outer, CLSID_ForeignFlvMuxer, ContainerKind::Flv)
    {
    }

    STDMETHODIMP SetSync(BOOL sync) override { return SetWaiting(sync); }
};

// libavformat interleaves by time, and writes the old index and, when needed, OpenDML's.
class AviMuxer : public Implements<Muxer, IZeAviMux, IZeAviInterleaving> {
public:
    explicit AviMuxer(IUnknown* outer)
        : Implements(outer, CLSID_ForeignAviMuxer, ContainerKind::Avi)
    {
    }

    // Modes other than 0 all mean the same here: a stream that gets ahead waits. Mode 0 lets each
    // write as its samples come.
    STDMETHODIMP SetInterleaving(int mode) override { return SetWaiting(mode != 0); }
    STDMETHODIMP SetInterleavingPeriod(DWORD) override { return S_OK; }
    STDMETHODIMP SetIndexKind(int) override { return S_OK; }
    STDMETHODIMP SetTimingMode(int) override { return S_OK; }
};

std::string ReadText(IZDParamSet& set, const std::string& key)
{
    Variant value;
    if (set.GetParam(key.c_str(), value.Put(), kTrackObject) != S_OK || value.vt != VT_BSTR)
        return {};
    return ToUtf8(BstrView(value.bstrVal));
}

std::vector<TrackLabel> ReadLabels(IZDParamSet& set)
{
    Variant count;
    // The count may be stored as another number type or as text, so it is converted. One that
    // cannot become unsigned, such as -1, gives no labels.
    if (set.GetParam(kTrackCount, count.Put(), kTrackObject) != S_OK ||
        FAILED(count.ChangeType(VT_UI4)))
        return {};
    std::vector<TrackLabel> labels(std::min(count.ulVal, kMostLabels));
    for (std::size_t i = 0; TrackLabel & label : labels) {
        const std::string number = std::to_string(i++);
        label = {LanguageCode(ReadText(set, kTrackLanguage + number)),
                 ReadText(set, kTrackTitle + number)};
    }
    return labels;
}

// Takes the profile itself, as it has no adapter, for the tracks' languages and names.
class MatroskaMuxer : public Implements<Muxer, IZDObjectParamSet> {
public:
    explicit MatroskaMuxer(IUnknown* outer)
        : Implements(outer, CLSID_ForeignMatroskaMuxer, ContainerKind::Matroska)
    {
    }

    STDMETHODIMP SetParamSet(IZDParamSet* set, const char*) override
    {
        if (!set)
            return E_POINTER;
        return Guarded([&] {
            // The labels are read now and handed to the container at the next Open, so later
            // changes to the set need another call. Reading before storing leaves the old set in
            // place if reading throws.
            SetLabels(ReadLabels(*set));
            m_set = set;
            return S_OK;
        });
    }

    STDMETHODIMP GetParamSet(IZDParamSet** set, const char*) override { return m_set.CopyTo(set); }

private:
    ComPtr<IZDParamSet> m_set;
};

} // namespace

HRESULT CreateFlvMuxer(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<FlvMuxer>(outer, object);
}

HRESULT CreateAviMuxer(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<AviMuxer>(outer, object);
}

HRESULT CreateMatroskaMuxer(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<MatroskaMuxer>(outer, object);
}

} // namespace zelto::companion

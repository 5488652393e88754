/*
 * Presents itself to the host's graph as one filter and turns that filter's state changes into the
 * life of a private graph. Leaving the stopped state prepares the profile from the connected pins,
 * then builds and pauses the private graph; Stop drains and destroys it. The change lock keeps
 * state changes apart, the state lock guards the pins, and the profile has a lock of its own.
 * Where both of the first two are needed, the change lock is taken first. File name, sync mode and
 * previews are only stored when set, and the next run picks them up.
 */
#include "graph/sink/renderer.h"

#include "baseclasses/scope_guard.h"
#include "core/hresult_text.h"
#include "core/object_table.h"
#include "core/property_pages.h"
#include "core/trace.h"
#include "graph/roles.h"
#include "graph/sink/profile_preparation.h"

#include <zelto/built_in_profiles.h>

namespace zelto {
namespace {

ZELTO_CLSID(kProfilePage, A000002B);
ZELTO_CLSID(kStreamsPage, A000002C);
ZELTO_CLSID(kUnconnectedPage, A000002D);

} // namespace

CZeltoDigitalRenderer::CZeltoDigitalRenderer(IUnknown* outer) : Implements(outer, CLSID_ZDRenderer)
{
}

CZeltoDigitalRenderer::~CZeltoDigitalRenderer()
{
    // Only a sink without inputs can go while it runs: the pins of a run count for it, so a graph
    // stops it before it lets go of it.
    m_privateGraph.DestroyGraph();
}

STDMETHODIMP CZeltoDigitalRenderer::Pause()
{
    kRendererLog.Progress("CZeltoDigitalRenderer::Pause");
    const std::lock_guard change(m_changeLock);
    // Only a pause from the stopped state builds a graph; a pause from running keeps the one there
    // is, with its file and encoders.
    if (IsStopped())
        return Guarded([&] { return StartRun(); });
    RETURN_IF_FAILED(m_privateGraph.PauseGraph());
    return CBaseFilter::Pause();
}

// Called with the change lock held. The profile must be complete before BuildGraph, because the
// builder reads it there; a later change would miss this run.
HRESULT CZeltoDigitalRenderer::StartRun()
{
    const ComPtr<IZDProfile> profile = Profile();
    const std::vector<CZeltoDigitalGraph::Input> inputs = ConnectedInputs();
    std::vector<CZeltoDigitalInputPin*> pins;
    for (const CZeltoDigitalGraph::Input& input : inputs)
        pins.push_back(input.pin.Get());
    WriteSyncMode(profile, m_syncMode, Graph());
    WriteTrackInfo(profile, pins);
    // Where nothing can be derived, the profile's own values serve.
    PrepareCalculatorSource(profile, pins);

    // Without a file name BuildGraph gets null and fails with E_INVALIDARG. The local copy keeps
    // the characters alive during the call.
    const std::optional<std::wstring> file = m_fileName.Name();
    RETURN_IF_FAILED(
        m_privateGraph.BuildGraph(inputs, profile, file ? file->c_str() : nullptr, m_previewOnly));
    // Needed only from here on, since a failed BuildGraph leaves no graph. If either pause fails,
    // this detaches the pins again and the sink is left without a private graph.
    ScopeGuard undo([&] { m_privateGraph.DestroyGraph(); });
    RETURN_IF_FAILED(m_privateGraph.PauseGraph());
    RETURN_IF_FAILED(CBaseFilter::Pause());
    undo.Dismiss();
    return S_OK;
}

std::vector<CZeltoDigitalGraph::Input> CZeltoDigitalRenderer::ConnectedInputs()
{
    // The references keep a pin that is disconnected meanwhile from leaving the pool, so the run
    // may use it after the state lock is gone.
    const CAutoLock lock(StateLock());
    std::vector<CZeltoDigitalGraph::Input> inputs;
    // The index counts unconnected pins too: with pin 1 free, pins 0 and 2 keep the indexes 0 and
    // 2, although their tracks in the file are 0 and 1.
    for (int i = 0; i < m_pins.Count(); ++i) {
        if (CZeltoDigitalInputPin* pin = m_pins.At(i); pin->IsConnected())
            inputs.push_back({pin, i});
    }
    return inputs;
}

STDMETHODIMP CZeltoDigitalRenderer::Run(REFERENCE_TIME start)
{
    kRendererLog.Progress("CZeltoDigitalRenderer::Run");
    const std::lock_guard change(m_changeLock);
    const CAutoLock lock(StateLock());
    // The private graph goes first, so that when it fails the sink's own state stays as it was.
    // Without a graph this is E_POINTER.
    RETURN_IF_FAILED(m_privateGraph.RunGraph());
    return CBaseFilter::Run(start);
}

STDMETHODIMP CZeltoDigitalRenderer::Stop()
{
    kRendererLog.Progress("CZeltoDigitalRenderer::Stop");
    const std::lock_guard change(m_changeLock);
    // Inactive pins refuse what upstream still sends, so the private graph gets nothing more.
    CBaseFilter::Stop();
    // UpdateCurrentPosition can only raise the value, so without this the next run would start at
    // the old run's position.
    m_position = 0;
    // Capture hosts stop without ending their streams, and the encoders still hold what they
    // took last. Previews hold nothing that a file lacks.
    HRESULT finished = S_OK;
    // Draining has to come before DestroyGraph, which stops the graph and so cuts off ends still
    // under way. A failure here does not return early, because the graph must go in any case. A
    // Stop without a run finds no attached pins and no graph, and gives S_OK.
    if (!m_previewOnly) {
        finished = m_privateGraph.FinishStreams(kMostTimeToFinish);
        if (FAILED(finished))
            kRendererLog.Warning("CZeltoDigitalRenderer::Stop: the streams did not finish - %s",
                                 HResultText(finished));
    }
    // What the file lacks, as the muxer tells it, says more than a drain cut short.
    const HRESULT destroyed = m_privateGraph.DestroyGraph();
    return FAILED(finished) && SUCCEEDED(destroyed) ? finished : destroyed;
}

// Counts the connected audio pins ahead of `pin`. With video, audio, audio connected, the last one
// gets 1. A pin that is not connected is never met, so it gets the count of all connected audio
// pins.
ULONG CZeltoDigitalRenderer::AudioStreamOf(const CZeltoDigitalInputPin& pin)
{
    ULONG stream = 0;
    for (CZeltoDigitalInputPin* other : m_pins.Connected()) {
        if (other == &pin)
            break;
        stream += other->Carries(MEDIATYPE_Audio);
    }
    return stream;
}

// The sink is as far as its slowest pin, and never goes back during a run. With latest times of
// 400, 250 and 300 the slowest is 250: a position of 200 rises to 250, one of 260 stays.
void CZeltoDigitalRenderer::UpdateCurrentPosition()
{
    std::optional<REFERENCE_TIME> slowest, previous;
    for (const CZeltoDigitalInputPin* pin : m_pins.Connected()) {
        const REFERENCE_TIME time = pin->LatestSampleTime();
        if (previous) {
            kRendererLog.Progress("CZeltoDigitalRenderer::UpdateCurrentPosition: "
                                  "connectedInputPins i current position   %d ",
                                  static_cast<int>(*previous));
            kRendererLog.Progress("CZeltoDigitalRenderer::UpdateCurrentPosition: "
                                  "connectedInputPins i+1 current position %d ",
                                  static_cast<int>(time));
        }
        slowest = std::min(slowest.value_or(time), time);
        previous = time;
    }
    REFERENCE_TIME position = m_position;
    // An empty `slowest` compares less than any position, so without connected pins nothing
    // changes. A failed exchange reloads `position`, and the test then runs again, so a higher
    // value from another thread is not overwritten.
    while (slowest > position && !m_position.compare_exchange_weak(position, *slowest)) {
    }
    kRendererLog.Progress("CZeltoDigitalRenderer::UpdateCurrentPosition: cur position %d",
                          static_cast<int>(m_position));
}

STDMETHODIMP CZeltoDigitalRenderer::GetCurrentPosition(LONGLONG* current)
{
    return SetOut(current, m_position.load());
}

STDMETHODIMP CZeltoDigitalRenderer::SetPreviewOnly(BOOL previewOnly)
{
    // Read when a run builds its graph and again when Stop decides whether to drain; a graph
    // already built stays as it is.
    m_previewOnly = previewOnly;
    return S_OK;
}

STDMETHODIMP CZeltoDigitalRenderer::SetSyncMode(int mode)
{
    m_syncMode = mode;
    return S_OK;
}

STDMETHODIMP CZeltoDigitalRenderer::SetPreview(IBaseFilter* filter, int pinIndex, HWND window)
{
    const CAutoLock lock(StateLock());
    CZeltoDigitalInputPin* pin = m_pins.At(pinIndex);
    if (!pin)
        return E_INVALIDARG;
    // Kept with the pin until BuildGraph reads it, so a change during a run shows in the next one.
    pin->SetPreview({filter, window});
    return S_OK;
}

STDMETHODIMP CZeltoDigitalRenderer::GetPreview(IBaseFilter** filter, int pinIndex, HWND* window)
{
    const CAutoLock lock(StateLock());
    CZeltoDigitalInputPin* pin = m_pins.At(pinIndex);
    if (!pin)
        return E_INVALIDARG;
    if (!filter || !window)
        return E_POINTER;
    const CZeltoDigitalInputPin::Preview preview = pin->GetPreview();
    // A window without a filter is not reported, just as BuildGraph ignores it. Neither output is
    // written in this case.
    if (!preview.filter)
        return VFW_E_NOT_FOUND;
    *window = preview.window;
    return preview.filter.CopyTo(filter);
}

// The tee lives in the private graph, so outside a run this gives VFW_E_WRONG_STATE. It is found
// by the name that the current profile leads to for this video stream.
HRESULT CZeltoDigitalRenderer::FindTee(int videoStream, ComPtr<IZDVideoTee>& tee)
{
    return Guarded([&] {
        ComPtr<IGraphBuilder> graph;
        RETURN_IF_FAILED(GetInternalGraph(graph.Put()));
        const std::wstring name = VideoFilterName(ParamSetOf(Profile()), kTeeRole, videoStream);
        ComPtr<IBaseFilter> filter;
        RETURN_IF_FAILED(graph->FindFilterByName(name.c_str(), filter.Put()));
        return Query(filter, tee);
    });
}

STDMETHODIMP CZeltoDigitalRenderer::SetVideoPreviewSettings(BOOL enabled, int videoStream,
                                                            DWORD intervalMs)
{
    ComPtr<IZDVideoTee> tee;
    RETURN_IF_FAILED(FindTee(videoStream, tee));
    const IZDVideoTee::Settings settings{sizeof settings, enabled, intervalMs};
    // The setting goes to the tee of the current run alone; the sink keeps no copy, so the host
    // has to set it again for the next run.
    return tee->SetSettings(&settings);
}

STDMETHODIMP CZeltoDigitalRenderer::GetVideoPreviewSettings(int videoStream, DWORD* intervalMs)
{
    ComPtr<IZDVideoTee> tee;
    RETURN_IF_FAILED(FindTee(videoStream, tee));
    IZDVideoTee::Settings settings{sizeof settings, TRUE, 0};
    RETURN_IF_FAILED(tee->GetSettings(&settings));
    if (intervalMs)
        *intervalMs = settings.interval;
    // S_FALSE reports a preview that is switched off, which still has an interval. A host that
    // wants only this answer may pass null for the interval.
    return settings.enabled ? S_OK : S_FALSE;
}

STDMETHODIMP CZeltoDigitalRenderer::GetInternalGraph(IGraphBuilder** graph)
{
    RETURN_IF_FAILED(m_privateGraph.Graph().CopyTo(graph));
    // Success with a null graph means that no run has one at the moment, which the host sees as a
    // wrong state. Otherwise the host owns a reference.
    return *graph ? S_OK : VFW_E_WRONG_STATE;
}

// Creates the standard profile on first use, under the lock, so that threads asking at once share
// one. The caller gets its own reference, and a run thus keeps its profile when SetProfile
// replaces it meanwhile.
ComPtr<IZDProfile> CZeltoDigitalRenderer::Profile()
{
    const std::lock_guard lock(m_profileLock);
    if (!m_profile) {
        ComPtr<IZDEnumProfiles> profiles;
        ThrowHError(CreateObjectInstance(CLSID_ZDEnumProfiles, profiles));
        ThrowHError(profiles->CreateProfile(kZDStandardProfile, m_profile.Put()));
    }
    return m_profile;
}

STDMETHODIMP CZeltoDigitalRenderer::GetProfile(IZDProfile** profile)
{
    // Cleared first, so that the host finds null if creating the standard profile fails.
    RETURN_IF_FAILED(SetOut(profile, nullptr));
    return Guarded([&] { return Profile().CopyTo(profile); });
}

STDMETHODIMP CZeltoDigitalRenderer::SetProfile(IZDProfile* profile)
{
    // Declared before the lock and therefore destroyed after it, so the old profile is released
    // with the lock already free. Setting null makes the next use create a fresh standard profile.
    ComPtr<IZDProfile> other = profile;
    const std::lock_guard lock(m_profileLock);
    std::swap(m_profile, other);
    return S_OK;
}

STDMETHODIMP CZeltoDigitalRenderer::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*)
{
    return m_fileName.SetFileName(name);
}

STDMETHODIMP CZeltoDigitalRenderer::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type)
{
    return m_fileName.GetCurFile(name, type);
}

STDMETHODIMP CZeltoDigitalRenderer::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    // The calculation writes the profile that a run prepares, so it waits for a state change.
    const std::lock_guard change(m_changeLock);
    // Taken after the change lock, as in Run; the opposite order could deadlock with it. Since
    // Stop holds the change lock while it drains, this call can wait that long.
    const CAutoLock lock(StateLock());
    // The pages show the profile as a run would use it.
    Guarded([&] { return PrepareCalculatorSource(Profile(), m_pins.Connected()); });
    // The pages are listed even if the calculation failed; they then show the profile's own
    // values.
    return Guarded([&] {
        return m_pins.Connected().empty() ? ListPropertyPages({kUnconnectedPage, GUID{}}, pages)
                                          : ListPropertyPages({kProfilePage, kStreamsPage}, pages);
    });
}

} // namespace zelto

/*
 * Takes the filter from its stored parameters to a finished file. While the filter is stopped,
 * ApplyParamSet and PutSettings fill the movie and sync settings under the state lock. Pause then
 * activates the output, opens the core on its stream and activates the connected inputs, which
 * write on their own threads. Stop goes through inputs, core and output, and afterwards checks
 * what each input delivered. The end of the stream goes downstream through OnEndOfStream alone,
 * which inputs, Run and EndSeek call whenever a condition for it may have changed.
 */
#include "mp4/muxer_filter.h"

#include "baseclasses/apartment.h"
#include "core/chapters.h"
#include "core/filter_roles.h"
#include "core/params.h"
#include "core/property_pages.h"
#include "core/trace.h"
#include "platform/language_code.h"
#include "platform/text.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

// The whole four-character codes in a text.
std::vector<filelib::FourCC> Brands(const std::string& text)
{
    std::vector<filelib::FourCC> brands;
    // "mp42isom" gives mp42 at 0 and isom at 4; "mp42iso" gives mp42 alone, as 4 + 4 exceeds 7. A
    // text of fewer than four characters gives an empty list.
    for (size_t i = 0; i + 4 <= text.size(); i += 4)
        brands.push_back(filelib::FourCC::FromChars(&text[i]));
    return brands;
}

uint32_t ReadOptions(IZDParamSet* set, const char* object)
{
    // Only the value 1 sets an option; any other number leaves its bit clear.
    const auto flag = [&](const char* key, ParamName group, uint32_t option) {
        return GetParamInt(set, key, group) == 1 ? option : 0;
    };
    // Stored profiles have that spelling of "extension".
    return flag("memorystickvideo.compliant", {}, filelib::kOptionProfileAtoms) |
           flag("zeltodigital.compliant", {}, filelib::kOptionZdrmAtom) |
           flag("mpeg4mux.ipod640", object, filelib::kOptionIpod640) |
           flag("mpeg4mux.streaming_extention", object, filelib::kOptionStreamingExtension);
}

std::vector<MuxerChapter> ReadChapters(IZDParamSet* set)
{
    // A failure throws, so the caller never gets half a list.
    const auto list = MakeObject<CChapters>();
    LONG count = 0;
    ThrowHError(list->SetParamSet(set, nullptr));
    ThrowHError(list->GetCount(&count));
    std::vector<MuxerChapter> chapters;
    for (LONG i = 0; i < count; ++i) {
        LONGLONG time = 0;
        Bstr name;
        ThrowHError(list->GetChapter(i, &time, name.Put()));
        chapters.push_back({time, StoredName(name.View())});
    }
    return chapters;
}

std::vector<MuxerTrackInfo> ReadTrackInfos(IZDParamSet* set, const char* object)
{
    // The count may come from a file, and no movie has more tracks.
    constexpr ULONG kMostTracks = 1024;
    // A stored count of 5000 gives 1024 entries.
    std::vector<MuxerTrackInfo> infos(
        std::min(GetParamUI4(set, "mpeg4mux.track.count", object), kMostTracks));
    for (int i = 0; MuxerTrackInfo & info : infos) {
        // The index is copied into the lambda before it is incremented, so both keys of an entry
        // carry the same number, from 0 up.
        const auto read = [&, index = i++](const char* key) {
            return GetParamString(set, MakeIndexedName(key, index), object);
        };
        info.name = StoredName(read("mpeg4mux.track.description"));
        // A code of another length than the field is not copied, and the entry keeps its initial
        // language.
        if (const std::string code = LanguageCode(ToUtf8(read("mpeg4mux.track.language")));
            code.size() == info.language.size())
            std::ranges::copy(code, info.language.begin());
    }
    return infos;
}

} // namespace

CMpeg4Mux::CMpeg4Mux(IUnknown* outer) : Implements(outer, CLSID_ZDMP4Muxer) {}

CMpeg4Mux::~CMpeg4Mux()
{
    // Stopping uses the pins and the core, which are members and so still exist in this body.
    if (!IsStopped())
        Stop();
}

CBasePin* CMpeg4Mux::GetPin(int index)
{
    // Pin 0 is the output and the inputs follow: index 3 is input 2 of the pool. A negative index
    // gives null.
    if (index == 0)
        return &m_output;
    return index > 0 ? m_inputs.At(index - 1) : nullptr;
}

STDMETHODIMP CMpeg4Mux::Pause()
{
    kMuxerLog.Progress("CMpeg4Mux::Pause");
    const CAutoLock lock(StateLock());
    // Only a stopped filter is started; coming from Run, the open file and the active inputs are
    // kept.
    if (IsStopped()) {
        if (const HRESULT hr = Guarded([&] { return StartMuxer(); }); FAILED(hr)) {
            StopMuxer();
            return hr;
        }
    }
    {
        // This follows StartMuxer, which clears the flag. From here on, a flush makes the end wait
        // for Run.
        const CAutoLock endLock(m_endLock);
        m_paused = true;
    }
    m_state = State_Paused;
    kMuxerLog.Progress("CMpeg4Mux::Pause exit");
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::Run(REFERENCE_TIME start)
{
    const HRESULT hr = CBaseFilter::Run(start);
    {
        const CAutoLock lock(m_endLock);
        m_paused = false;
        m_endAwaitsRun = false;
    }
    // The inputs may have ended while the end had to wait for Run, and none of them would report
    // it again.
    OnEndOfStream();
    return hr;
}

HRESULT CMpeg4Mux::StartMuxer()
{
    kMuxerLog.Progress("CMpeg4Mux::StartMuxer");
    // The output comes first, because its activation fetches the stream that the core opens.
    RETURN_IF_FAILED(m_output.Active());
    if (!m_core.Open(m_output.Stream(), m_movie))
        return m_core.Failure();

    {
        // The inputs are still inactive here, so nothing from the run before can hold back or use
        // up the end of this one.
        const CAutoLock lock(m_endLock);
        m_endDelivered = false;
        m_flushing = 0;
        m_paused = false;
        m_endAwaitsRun = false;
    }
    // The list is complete before the first input is activated: if one of them fails, StopMuxer
    // finds them all in it.
    m_streams = m_inputs.Connected();
    for (CMuxerInputPin* input : m_streams)
        RETURN_IF_FAILED(input->Active());
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::Stop()
{
    kMuxerLog.Progress("CMpeg4Mux::Stop");
    // Once one input has stopped, the core may write what the others hold back for it, and they
    // must not add to it.
    for (CMuxerInputPin* input : m_inputs.Connected())
        input->RefuseInput();
    const CAutoLock lock(StateLock());
    // Of two calls to Stop, only the first closes the file. The state changes before the inputs
    // stop, so OnEndOfStream passes no end on from here.
    if (m_state.exchange(State_Stopped) == State_Stopped)
        return S_OK;
    // The pins and their tracks outlast StopMuxer, which writes the last samples.
    const std::vector<CMuxerInputPin*> streams = m_streams;
    HRESULT result = StopMuxer();
    if (FAILED(result))
        kMuxerLog.Fail(result, "CMpeg4Mux::Stop StopMuxer failed");
    // The check follows StopMuxer, since writing the last samples can still lose some. A failure
    // of StopMuxer itself takes precedence in the result.
    KeepFirstFailure(result, CheckEveryInputWhole(streams));
    kMuxerLog.Progress("CMpeg4Mux::Stop exit");
    return result;
}

// A stream that delivered nothing is left out of the file, which the others still make whole, but
// the file lacks it: hosts read this failure as too little having come. Subtitles may well have no
// sample. A track that lost samples has gaps.
HRESULT CMpeg4Mux::CheckEveryInputWhole(std::span<CMuxerInputPin* const> streams)
{
    HRESULT result = S_OK;
    for (const CMuxerInputPin* input : streams) {
        const std::string name = ToAnsi(input->Name());
        const int kind = static_cast<int>(input->Kind());
        // Both tests can hit one input: if its first sample is refused for its type, none counts
        // as received and one as lost, and the log gets both messages.
        if (input->SamplesReceived() == 0 && !input->IsSparse())
            KeepFirstFailure(result,
                             kMuxerLog.Fail(E_FAIL,
                                            "CMpeg4Mux::Stop %s received no sample, "
                                            "track type = %d: the file has no %s track",
                                            name, kind, input->IsAudio() ? "sound" : "video"));
        if (const int64_t lost = input->SamplesLost(); lost > 0)
            KeepFirstFailure(result, kMuxerLog.Fail(E_FAIL,
                                                    "CMpeg4Mux::Stop %s lost %d samples, "
                                                    "track type = %d",
                                                    name, lost, kind));
    }
    return result;
}

// Undoes as much of StartMuxer as was done.
HRESULT CMpeg4Mux::StopMuxer()
{
    kMuxerLog.Progress("CMpeg4Mux::StopMuxer");
    HRESULT result = S_OK;
    // The inputs go first, so that no sample arrives while the core closes, and the output last,
    // because the core writes to its stream until then. A failed step doesn't keep the later ones
    // from running.
    for (CMuxerInputPin* input : m_streams)
        KeepFirstFailure(result, input->Inactive());
    m_streams.clear();
    KeepFirstFailure(result, m_core.Close() ? S_OK : m_core.Failure());
    KeepFirstFailure(result, m_output.Inactive());
    return result;
}

void CMpeg4Mux::OnEndOfStream()
{
    kMuxerLog.Progress("CMpeg4Mux::OnEndOfStream");
    // An input that flushes has not ended again yet, however it stood before.
    const CAutoLock lock(m_endLock);
    // The exchange stands last, so that the end is marked as delivered only if nothing else holds
    // it back. With two inputs, the call from the first to end returns at all_of, and the second's
    // goes through; a further call finds the flag set.
    if (IsStopped() || m_seeks > 0 || m_flushing > 0 || m_endAwaitsRun ||
        !std::ranges::all_of(m_streams, &CMuxerInputPin::HasEnded) ||
        std::exchange(m_endDelivered, true))
        return;
    // No input will deliver more, so nothing has to be held back. Even if the write fails, the end
    // still goes downstream.
    if (!m_core.WriteInterleaved(Drain::Everything))
        AbortStreaming(m_core.Failure());
    m_output.DeliverEndOfStream();
}

void CMpeg4Mux::BeginSeek()
{
    // A count rather than a flag, because seeks on the filter and on the output pin may overlap.
    ++m_seeks;
}

void CMpeg4Mux::EndSeek()
{
    // The count drops before the check, which would otherwise still see this seek and leave the
    // end undelivered.
    --m_seeks;
    OnEndOfStream();
}

void CMpeg4Mux::BeginFlush()
{
    const CAutoLock lock(m_endLock);
    // Once set, this outlasts the flush and any later one, until Run or a new start clears it.
    m_endAwaitsRun = m_endAwaitsRun || m_paused;
    // With two inputs flushing, the count goes 0, 1, 2 and back to 0: only the step from 0 to 1
    // sends the begin, and only that from 1 to 0 the end.
    if (m_flushing++ == 0)
        m_output.DeliverBeginFlush();
}

void CMpeg4Mux::EndFlush()
{
    const CAutoLock lock(m_endLock);
    // StartMuxer resets the count, so the end of a flush begun before it may find 0 and must not
    // make it negative.
    if (m_flushing == 0 || --m_flushing > 0)
        return;
    m_endDelivered = false;
    m_output.DeliverEndFlush();
}

REFERENCE_TIME CMpeg4Mux::ReceivedDuration()
{
    REFERENCE_TIME longest = 0;
    // The inputs run side by side, so the longest counts and not the sum: 3 and 5 seconds give 5.
    for (const CMuxerInputPin* input : m_inputs.Connected())
        longest = std::max(longest, input->ReceivedDuration());
    return longest;
}

STDMETHODIMP CMpeg4Mux::GetSettings(Settings* settings)
{
    return SetOut(settings, SettingsToSave());
}

STDMETHODIMP CMpeg4Mux::PutSettings(const Settings* settings)
{
    // Held from the check to the store, so that the filter cannot start in between. LoadSettings
    // takes the lock again, which the same thread may do.
    const CAutoLock lock(StateLock());
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return settings ? LoadSettings(*settings) : E_POINTER;
}

IMP4Muxer::Settings CMpeg4Mux::SettingsToSave()
{
    // An input's Active comes here through IsSyncOn with its receive lock held. That keeps to the
    // lock order only because Pause already holds this lock on the same thread.
    const CAutoLock lock(StateLock());
    return m_settings;
}

HRESULT CMpeg4Mux::LoadSettings(const Settings& settings)
{
    const CAutoLock lock(StateLock());
    // The inputs read the sync setting once, in Active, so a new value counts from the next start.
    m_settings = settings;
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::GetPages(CAUUID* pages)
{
    return ListPropertyPages({CLSID_ZDFilterPage}, pages);
}

HRESULT CMpeg4Mux::ApplyParamSet(IZDParamSet* set, const char* object)
{
    const CAutoLock lock(StateLock());
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    if (!set)
        return E_POINTER;
    if (!object)
        object = kMp4MuxerObject;

    // A text too short for one code leaves the former major brand in place, whereas the compatible
    // brands below are replaced even by an empty list.
    if (const auto major = Brands(GetParamAnsi(set, "majorbrand", {}, "mp42")); !major.empty())
        m_movie.majorBrand = major.front();
    m_movie.compatibleBrands = Brands(GetParamAnsi(set, "compatiblebrands", {}, "mp42isom"));
    m_movie.options = ReadOptions(set, object);
    m_movie.overheadSize = GetParamUI4(set, "mpeg4mux.overhead.size", object);
    m_movie.chapters = ReadChapters(set);
    m_movie.trackInfos = ReadTrackInfos(set, object);
    m_settings = {sizeof(Settings), static_cast<DWORD>(GetParamInt(set, "sync", object))};
    return S_OK;
}

} // namespace zelto

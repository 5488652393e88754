// The MP4 muxer filter; <zelto/mp4_muxer.h> has its contract. Pause opens the file and Stop
// finishes it. Each input writes on its upstream filter's thread. With the sync setting, the core
// holds back what lies after the end of an input that has not ended, as far as its queues allow, so
// that the tracks are interleaved however the inputs arrive, one thread feeding them all included.
#pragma once

#include "core/input_pin_pool.h"
#include "core/object_param_set.h"
#include "core/persisted_settings.h"
#include "core/version.h"
#include "mp4/muxer.h"
#include "mp4/muxer_pins.h"

#include <zelto/mp4_muxer.h>

#include <ocidl.h>

#include <span>

namespace zelto {

class CMpeg4Mux final
    : public Implements<CBaseFilter, CMuxerSeeking, CZeltoPersistStream<IMP4Muxer::Settings, 1>,
                        IMP4Muxer, ISpecifyPropertyPages, CVersionImpl<1, 0, 0, 1>,
                        CObjectParamSetImpl> {
public:
    explicit CMpeg4Mux(IUnknown* outer = nullptr);
    ~CMpeg4Mux() override;

    int GetPinCount() override { return 1 + m_inputs.Count(); }
    CBasePin* GetPin(int index) override;
    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    /// Always stops. Fails if the file lacks anything: an input that delivered no sample, which
    /// then has no track in the file, or a sample that was refused or could not be written; the
    /// log names each such input. Stop raises no event: a loss while streaming raised EC_ERRORABORT
    /// when it happened.
    STDMETHODIMP Stop() override;

    STDMETHODIMP GetSettings(Settings* settings) override;
    STDMETHODIMP PutSettings(const Settings* settings) override;
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // For the pins.
    CMuxer& Core() { return m_core; }
    bool IsSyncOn() { return SettingsToSave().sync != 0; }
    REFERENCE_TIME ReceivedDuration();
    /// Once all inputs have ended, writes what is queued and passes the end on.
    void OnEndOfStream();
    /// The inputs' flushes go downstream as one, from the first input's begin to the last one's
    /// end, so that the file sink waits for another end; after it the inputs end once more, and so
    /// does the output.
    void BeginFlush();
    void EndFlush();
    /// While a seek goes upstream, its sources flush one after another, and an input that has not
    /// flushed yet has not ended again: the end waits for the seek. A graph that seeks while it
    /// runs pauses, seeks and runs again, and on the way it may seek the muxer more than once:
    /// through the file writer, and as a filter of its own that answers IMediaSeeking. So an end
    /// after a flush in that pause waits for Run.
    void BeginSeek();
    void EndSeek();
    CCritSec& SeekingLock() { return m_seekingLock; }

private:
    CMpeg4Mux& Muxer() override { return *this; }
    Settings SettingsToSave() override;
    HRESULT LoadSettings(const Settings& settings) override;
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override;

    HRESULT StartMuxer();
    HRESULT StopMuxer();
    HRESULT CheckEveryInputWhole(std::span<CMuxerInputPin* const> streams);

    // The state lock guards both.
    Settings m_settings{sizeof(Settings)};
    MovieSettings m_movie;

    CMuxer m_core;
    CMuxerOutputPin m_output{*this};
    InputPinPool<CMuxerInputPin, CMpeg4Mux> m_inputs{*this};

    std::vector<CMuxerInputPin*> m_streams; // the connected inputs; fixed while any is active
    // Whether the end may go downstream changes only under m_endLock, which comes after an input's
    // receive lock and before the core's.
    CCritSec m_endLock;
    bool m_endDelivered = false;
    int m_flushing = 0; // inputs
    bool m_paused = false;
    bool m_endAwaitsRun = false;
    std::atomic<int> m_seeks = 0;
    CCritSec m_seekingLock; // serialises the walks upstream
};

} // namespace zelto

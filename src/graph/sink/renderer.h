// The encoding sink; <zelto/renderer.h> says what a host sees of it. The host's control thread
// changes its state. Pause and Stop build, drive and destroy the private graph without the state
// lock, so that the host's calls that take it (pins, previews) need not wait for a file to be
// finished. The change lock keeps one state change at a time, and keeps GetPages, which writes the
// profile as a run's preparation does, out of one.
#pragma once

#include "core/file_sink_name.h"
#include "core/input_pin_pool.h"
#include "graph/sink/private_graph.h"
#include "graph/sink/renderer_seeking.h"

#include <zelto/profile.h>
#include <zelto/video_tee.h>

namespace zelto {

/// How long Stop lets the private graph write what its encoders hold, once it has begun to end
/// its streams for the host. Then it stops the private graph, whatever is still under way.
inline constexpr std::chrono::milliseconds kMostTimeToFinish{10'000};

class CZeltoDigitalRenderer final
    : public Implements<CBaseFilter, IZDRenderer, IAMFilterMiscFlags, CZeltoDigitalRendererSeeking,
                        Chain<IFileSinkFilter2, IFileSinkFilter>, IZDProfileExchange,
                        ISpecifyPropertyPages> {
public:
    explicit CZeltoDigitalRenderer(IUnknown* outer);
    ~CZeltoDigitalRenderer() override;

    /// Creates the default profile if none is set; throws HError if it cannot.
    ComPtr<IZDProfile> Profile();
    /// Which of the profile's audio streams the pin has, or would get.
    ULONG AudioStreamOf(const CZeltoDigitalInputPin& pin);
    /// For the pins, after each sample.
    void UpdateCurrentPosition();

    int GetPinCount() override { return m_pins.Count(); }
    CBasePin* GetPin(int index) override { return m_pins.At(index); }
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Stop() override;

    STDMETHODIMP SetPreviewOnly(BOOL previewOnly) override;
    STDMETHODIMP_(BOOL) IsEncodingEnabled() override { return !m_previewOnly; }
    STDMETHODIMP SetSyncMode(int mode) override;
    STDMETHODIMP GetSyncMode(int* mode) override { return SetOut(mode, m_syncMode.load()); }
    STDMETHODIMP SetPreview(IBaseFilter* filter, int pinIndex, HWND window) override;
    STDMETHODIMP GetPreview(IBaseFilter** filter, int pinIndex, HWND* window) override;
    STDMETHODIMP SetVideoPreviewSettings(BOOL enabled, int videoStream, DWORD intervalMs) override;
    STDMETHODIMP GetVideoPreviewSettings(int videoStream, DWORD* intervalMs) override;
    STDMETHODIMP GetInternalGraph(IGraphBuilder** graph) override;

    STDMETHODIMP GetProfile(IZDProfile** profile) override;
    STDMETHODIMP SetProfile(IZDProfile* profile) override;

    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override;
    STDMETHODIMP SetMode(DWORD) override { return S_FALSE; }
    STDMETHODIMP GetMode(DWORD* mode) override { return SetOut(mode, AM_FILE_OVERWRITE); }

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    STDMETHODIMP GetPages(CAUUID* pages) override;
    /// The time up to which all streams have been delivered.
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;

private:
    IBaseFilter* SeekingFilter() override { return this; }

    HRESULT StartRun();
    std::vector<CZeltoDigitalGraph::Input> ConnectedInputs();
    HRESULT FindTee(int videoStream, ComPtr<IZDVideoTee>& tee);

    std::atomic<bool> m_previewOnly = true;
    std::atomic<int> m_syncMode = ZDSyncAutomatic;
    std::atomic<REFERENCE_TIME> m_position = 0;
    std::mutex m_changeLock; // taken before the state lock; guards the profile's preparation
    FileSinkName m_fileName;
    std::mutex m_profileLock;
    ComPtr<IZDProfile> m_profile;

    InputPinPool<CZeltoDigitalInputPin, CZeltoDigitalRenderer> m_pins{*this};
    CZeltoDigitalGraph m_privateGraph{*this};
};

} // namespace zelto

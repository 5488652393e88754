// The calculator of a profile; <zelto/profile_views.h> has its contract. It adds up sizes and
// shares out a budget; what each stream gets is the views' decision.
#pragma once

#include "profilemodel/profile_audio.h"
#include "profilemodel/profile_video.h"

namespace zelto {

// Keeps one source between calls and borrows the profile's two views. Methods that take a source
// work on that one and leave the stored one alone, apart from SetSource; the rest use the stored
// one.
class CProfileCalculator final
    : public Implements<CProfileExtensionBase, IZDProfileCalculator, IZDProfileCalculator2> {
public:
    // The views are held by reference and not counted, so whoever creates the calculator must keep
    // both alive for as long as it lives.
    CProfileCalculator(IUnknown* profile, CProfileVideo& video, CProfileAudio& audio)
        : Implements(profile), m_video(video), m_audio(audio)
    {
    }

    // Refers to the stored record itself, so a later SetSource changes what the caller sees.
    const ZDSource& Source() const { return m_source; }

    STDMETHODIMP SetSource(const ZDSource* source) override;
    STDMETHODIMP GetSource(ZDSource** source) override;
    STDMETHODIMP OptimizeBitrate(const ZDTarget* target, LONGLONG fileSize, ZDTarget* result,
                                 BOOL write) override;
    STDMETHODIMP OptimizeBitrateWithSource(const ZDSource* source, const ZDTarget* target,
                                           LONGLONG fileSize, ZDTarget* result,
                                           BOOL write) override;
    STDMETHODIMP OptimizeToTarget(const ZDTarget* target, ZDTarget* result, BOOL write) override;
    STDMETHODIMP OptimizeToTargetWithSource(const ZDSource* source, const ZDTarget* target,
                                            ZDTarget* result, BOOL write) override;
    STDMETHODIMP SetAutomatic(BOOL value) override;
    STDMETHODIMP SetAutoResize(BOOL value) override;
    STDMETHODIMP GetAutomatic(BOOL* value) override;
    STDMETHODIMP GetAutoResize(BOOL* value) override;
    STDMETHODIMP Optimize(ZDTarget* result, BOOL write) override;
    STDMETHODIMP OptimizeWithSource(const ZDSource* source, ZDTarget* result, BOOL write) override;
    STDMETHODIMP GetEstimatedSizes(LONGLONG* video, LONGLONG* audio, LONGLONG* subpicture,
                                   LONGLONG* overhead) override;

    // These convert their list to a ZDSource and then join the methods above.
    STDMETHODIMP SetSource(DSSourceInfo** sources, LONG count) override;
    STDMETHODIMP OptimizeBitrate(DSSourceInfo** sources, LONG count, LONGLONG fileSize,
                                 ZDTarget* result, BOOL write) override;
    STDMETHODIMP OptimizeToTarget(DSSourceInfo** sources, LONG count, ZDTarget* result,
                                  BOOL write) override;
    STDMETHODIMP Optimize(DSSourceInfo** sources, LONG count, ZDTarget* result,
                          BOOL write) override;

private:
    // One call's records. The target is a copy, as a host may pass one record as both.
    struct Job {
        const char* method; // for the log
        // Not copied, so the caller's record must stay valid and unchanged until the call ends.
        const ZDSource& source;
        const ZDTarget target;
        // Being a reference, it can be written through a const Job; this is how the helpers return
        // their values and counts.
        ZDTarget& result;
        // Passed on to the views as it is; the calculator itself stores no stream settings.
        BOOL write;
    };

    HRESULT OptimizeAudio(const Job& job);
    // The bitrate is both input and output.
    HRESULT OptimizeVideo(const Job& job, ULONG stream, ULONG& bitrate);
    HRESULT OptimizeToTargetBitrates(const Job& job);
    HRESULT OptimizeToFileSize(const Job& job, LONGLONG fileSize);
    ULONG VideoBitrateFor(const ZDSource& source, LONGLONG bytes) const;
    LONGLONG OverheadPerSecond() const;
    HRESULT SetSwitch(const char* key, BOOL value);
    HRESULT GetSwitch(const char* key, BOOL* value);

    CProfileVideo& m_video;
    CProfileAudio& m_audio;
    // Starts as all zeros, which GetSource reports as no source. It changes only in SetSource,
    // after the counts were checked, so the loops over it need no bounds test.
    ZDSource m_source{};
};

} // namespace zelto

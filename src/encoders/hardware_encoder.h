// What the NVIDIA and Intel filters share. Each is the system handler of its device, and has to
// wait for that device on the streaming thread without holding up Stop or a flush.
#pragma once

#include "baseclasses/scope_guard.h"
#include "encoders/coded_type.h"
#include "encoders/configured_encoder.h"

#include <zelto/system.h>

namespace zelto {

template <class Record>
class HardwareEncoder : public Implements<ConfiguredEncoder<Record>, IZDSystemHandler> {
    using Base = Implements<ConfiguredEncoder<Record>, IZDSystemHandler>;

public:
    STDMETHODIMP Stop() override
    {
        ++m_stops;
        const ScopeGuard stopped([&] { --m_stops; });
        return Base::Stop();
    }

protected:
    using Base::Base;
    using Clock = std::chrono::steady_clock;

    /// No library's wait can be interrupted, so each is cut into slices of this length.
    static constexpr std::chrono::milliseconds kWaitSlice{20};

    /// Whether to go on waiting for a device that has done nothing since then: S_OK, or why not.
    HRESULT MayWait(Clock::time_point since)
    {
        constexpr std::chrono::seconds kLongestSilence{30};
        if (m_stops > 0 || this->InputPin().IsFlushing())
            return VFW_E_WRONG_STATE;
        return Clock::now() - since < kLongestSilence ? S_OK : VFW_E_TIMEOUT;
    }

    // Both devices code H.264.
    std::uint64_t LargestUnit(const BITMAPINFOHEADER& input) const override
    {
        return LargestAvcUnit(input);
    }

    HRESULT ConfigureCodec(const Record& fitted, const InputGeometry& geometry) override
    {
        this->m_record = m_fitted = fitted;
        m_geometry = geometry;
        return S_OK;
    }

    /// Valid until the next call, or as long as the sample.
    HRESULT GetPicture(IMediaSample* sample, BYTE*& picture)
    {
        return m_geometry.GetJoinedPlanes(sample, m_cutOut, picture);
    }

    // As of the output's connection.
    Record m_fitted{};
    InputGeometry m_geometry{};

private:
    std::atomic<int> m_stops = 0; // calls of Stop under way
    std::vector<BYTE> m_cutOut;
};

} // namespace zelto

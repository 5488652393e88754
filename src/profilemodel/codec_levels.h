// The levels of the video codecs: ceilings on picture size, macroblock rate and bit rate. Build one
// of these on the stack, over the profile's or the encoder's parameter set.
#pragma once

#include "baseclasses/com_ptr.h"

#include <zelto/param_set.h>

namespace zelto {

class CCodecLevel {
public:
    explicit CCodecLevel(IZDParamSet* set) : m_set(set) {}

    /// In macroblocks per second; 0 for a level outside the table.
    virtual ULONG GetMaxMacroblockRate(int level) const = 0;
    /// The lowest level whose limits the stream keeps, or else the highest.
    virtual int GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                              int interlaced, ULONG bitrate) const = 0;

protected:
    ~CCodecLevel() = default;

    ComPtr<IZDParamSet> m_set;
};

/// Levels 1, 1b, 1.1, ... 5.1 of ITU-T H.264.
class CAVCLevels final : public CCodecLevel {
public:
    using CCodecLevel::CCodecLevel;

    ULONG GetMaxMacroblockRate(int level) const override;
    int GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                      int interlaced, ULONG bitrate) const override;

    /// Replaces a peak that is 0, or below the first stream's bit rate, by what its level and the
    /// constraints allow. Rate-control mode 2 has no peak.
    void AdjustRateLimits(int mode, ULONG& peakBitrate) const;
};

/// Indices 0 to 5 are the simple levels of ISO/IEC 14496-2, 6 to 12 the advanced simple ones; 13 to
/// 19 carry on with the picture limits of H.264, and know neither bit rate nor buffer size.
class CMpeg4Levels final : public CCodecLevel {
public:
    using CCodecLevel::CCodecLevel;

    ULONG GetMaxMacroblockRate(int level) const override;
    int GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                      int interlaced, ULONG bitrate) const override;

    bool UsesAdvancedSimpleTools() const;
    ULONG GetMaxBitrate(int level) const;
    /// In bits.
    ULONG GetVbvBufferSize(int level) const;

    /// As for AVC, and fills in a buffer size of 0. Mode 3 has no peak, and mode 1 neither.
    void AdjustRateLimits(int mode, ULONG& peakBitrate, ULONG& vbvBufferSize) const;
};

/// Steps of picture size and rate for any codec, from which bit rates are recommended.
class CDefaultLevels final : public CCodecLevel {
public:
    using CCodecLevel::CCodecLevel;

    ULONG GetMaxMacroblockRate(int level) const override;
    int GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                      int interlaced, ULONG bitrate) const override;
};

} // namespace zelto

// Shares a file's bits among its pictures by the statistics of a first pass. libavcodec's own
// second pass is of no use: version 59 corrupts the heap whenever it finds no plan, as for a short
// clip.
#pragma once

#include "companion/ffmpeg.h"

#include <zelto/foreign/mpeg4_kit.h>

#include <deque>
#include <string>
#include <vector>

namespace zelto::companion {

class Mpeg4SecondPass {
public:
    /// `statistics` are libavcodec's lines; throws if they are damaged.
    Mpeg4SecondPass(const std::string& statistics, const EMXV_Params& params, double bitRate);

    /// For the next picture, as AVFrame::quality: the one at which all that are left would use up
    /// the bits that are left.
    int NextQuality();
    void NoteCoded(int bytes);

private:
    // A picture takes texture / quality + overhead bits.
    struct Cost {
        double texture = 0;
        double overhead = 0;
        double finest = FF_QP2LAMBDA; // The quality at which it keeps under the peak.
        double handicap = 1;          // Its quality over that of the others; `texture` includes it.
    };

    void LimitToPeak(std::size_t perSecond, double bitsPerPicture);
    void Plan();
    double QualityFor(double texture, double bits) const;

    const int m_coarsest;
    int m_quality;
    std::vector<Cost> m_pictures; // In the order of showing.
    std::size_t m_next = 0;
    Cost m_toCome;
    double m_budget;
    std::deque<double> m_inEncoder; // The bits expected of each.
    double m_expected = 0;          // Of those that have come out.
    double m_spent = 0;
};

} // namespace zelto::companion

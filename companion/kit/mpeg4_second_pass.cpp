/*
 * Turns a first pass's statistics into a quality for each picture, so that the file comes out near
 * its bit budget. The constructor reads the statistics, holds busy stretches to the peak rate and
 * plans one common quality. From then on NextQuality is asked before a picture is coded and
 * NoteCoded is told its size as it comes out; a queue of expected sizes links the two and lets the
 * estimates correct themselves. Qualities are in lambda units, where a larger number is coarser
 * and takes fewer bits.
 */
#include "companion/kit/mpeg4_second_pass.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <span>
#include <sstream>

namespace zelto::companion {

Mpeg4SecondPass::Mpeg4SecondPass(const std::string& statistics, const EMXV_Params& params,
                                 double bitRate)
    : m_coarsest{params.maxQuantizer * FF_QP2LAMBDA}, m_quality{m_coarsest},
      m_pictures(std::ranges::count(statistics, '\n')), m_budget{bitRate * std::ssize(m_pictures) *
                                                                 params.timeScale / params.timeRate}
{
    std::istringstream lines{statistics};
    for (std::string line; std::getline(lines, line);) {
        unsigned number, quality, intra, inter, vectors, other;
        if (std::sscanf(line.c_str(),
                        "in:%9u out:%*s type:%*s q:%9u itex:%9u ptex:%9u mv:%9u misc:%9u", &number,
                        &quality, &intra, &inter, &vectors, &other) != 6 ||
            number >= m_pictures.size())
            Fail("the first pass's statistics are damaged");
        // Bits times quality is taken as constant: 4000 bits at quality 500 are stored as
        // 2,000,000, which predicts 2000 bits at 1000.
        m_pictures[number] = {1.0 * quality * (intra + inter), 1.0 * vectors + other};
    }
    if (params.peakBitRate > 0)
        LimitToPeak(params.timeRate / params.timeScale + 1,
                    1.0 * params.peakBitRate * params.timeScale / params.timeRate);
    Plan();
}

void Mpeg4SecondPass::LimitToPeak(std::size_t perSecond, double bitsPerPicture)
{
    for (std::span rest{m_pictures}; !rest.empty();) {
        const std::span second = rest.first(std::min(perSecond, rest.size()));
        rest = rest.subspan(second.size());
        // Pooled over the whole run, so that a costly picture can borrow from cheap ones. Where
        // overhead alone fills the room, QualityFor gives the coarsest.
        double texture = 0, room = 0;
        for (const Cost& cost : second) {
            texture += cost.texture;
            room += bitsPerPicture - cost.overhead;
        }
        for (Cost& cost : second)
            cost.finest = QualityFor(texture, room);
    }
}

// Finds the quality that meets the budget, with the busy seconds held to theirs.
void Mpeg4SecondPass::Plan()
{
    double fine = FF_QP2LAMBDA, coarse = m_coarsest;
    while (coarse - fine > 1) {
        const double middle = (fine + coarse) / 2;
        double bits = 0;
        for (const Cost& cost : m_pictures)
            bits += cost.texture / std::max(middle, cost.finest) + cost.overhead;
        (bits > m_budget ? fine : coarse) = middle;
    }
    for (Cost& cost : m_pictures) {
        // With `coarse` at 400, a picture whose finest is 600 gets a handicap of 1.5. Its texture
        // of 9000 becomes 6000, and 6000 / 400 equals 9000 / 600, so one common quality serves the
        // sums.
        cost.handicap = std::max(1.0, cost.finest / coarse);
        cost.texture /= cost.handicap;
        m_toCome.texture += cost.texture;
        m_toCome.overhead += cost.overhead;
    }
}

double Mpeg4SecondPass::QualityFor(double texture, double bits) const
{
    return std::clamp<double>(bits > 0 ? texture / bits : m_coarsest, FF_QP2LAMBDA, m_coarsest);
}

int Mpeg4SecondPass::NextQuality()
{
    // A picture that the first pass did not see is coded like the last that it did.
    if (m_next == m_pictures.size())
        return m_quality;
    // How far the estimates have been off; a twentieth of the file steadies it at the start.
    const double trust = m_budget / 20 + 1;
    const double error = (m_spent + trust) / (m_expected + trust);
    const double forTexture = (m_budget - m_spent) / error - m_toCome.overhead -
                              std::reduce(m_inEncoder.begin(), m_inEncoder.end());
    const Cost& cost = m_pictures[m_next++];
    const double wanted = QualityFor(m_toCome.texture, forTexture) * cost.handicap;
    m_quality = static_cast<int>(std::clamp<double>(wanted, cost.finest, m_coarsest));
    m_toCome.texture -= cost.texture;
    m_toCome.overhead -= cost.overhead;
    m_inEncoder.push_back(cost.texture * cost.handicap / m_quality + cost.overhead);
    return m_quality;
}

void Mpeg4SecondPass::NoteCoded(int bytes)
{
    // Pictures beyond the statistics were never queued, so once the queue is empty their sizes are
    // ignored.
    if (m_inEncoder.empty())
        return;
    m_expected += m_inEncoder.front();
    m_inEncoder.pop_front();
    m_spent += 8.0 * bytes;
}

} // namespace zelto::companion

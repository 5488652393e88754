// The colour converter and the resizer: VideoFilter does their work.

#include "companion/filters/creators.h"
#include "companion/filters/video_filter.h"

#include <zelto/foreign/filters.h>

#include <dvdmedia.h>

#include <algorithm>
#include <cmath>

namespace zelto::companion {
namespace {

// Changes the pixel kind and leaves the size as it comes. Its whole part is the list in
// OutputKinds; VideoFilter checks types, proposes them and draws the pictures by that list.
class ColorConverter : public Implements<VideoFilter, IColorConverter> {
public:
    explicit ColorConverter(IUnknown* outer) : Implements(outer, CLSID_ForeignColorspace) {}

    STDMETHODIMP Reset() override { return SetYV12Only(FALSE); }
    STDMETHODIMP SetYV12Only(BOOL only) override
    {
        return Configure([&] { m_yv12Only = only; });
    }

private:
    // VideoFilter reads this list both when it proposes output types and when it checks them, so
    // narrowing it here restricts the connection on both sides.
    std::span<const PixelKind> OutputKinds() const override
    {
        return m_yv12Only ? VideoFilter::OutputKinds() : PixelKinds();
    }

    bool m_yv12Only = false;
};

class Resizer : public Implements<VideoFilter, IResizer> {
public:
    explicit Resizer(IUnknown* outer) : Implements(outer, CLSID_ForeignResizer) {}

    STDMETHODIMP SetOutput(DWORD width, DWORD height, DWORD aspectX, DWORD aspectY, int method,
                           int placement) override
    {
        constexpr DWORD kLargestSide = 16'384;
        return Configure([&] {
            // The limits are tested on the unsigned values, before the casts to int. The smallest
            // side is 2 because a 1 would be rounded down to 0 below.
            if (std::min(width, height) < 2 || std::max(width, height) > kLargestSide ||
                aspectX == 0 || aspectY == 0)
                Fail("the resizer cannot make a picture of this size or shape", E_INVALIDARG);
            // YV12 halves its chroma both ways, so odd sides lose a pixel: 641 x 481 becomes 640 x
            // 480.
            m_layout = PictureLayout::Tight(PixelKinds().front(), static_cast<int>(width & ~1u),
                                            static_cast<int>(height & ~1u));
            // The aspect comes as two DWORDs but AVRational holds ints, so the fraction is
            // reduced, or approximated if its terms still pass INT_MAX.
            av_reduce(&m_aspect.num, &m_aspect.den, aspectX, aspectY, INT_MAX);
            m_scalingMethod = method == 1 || method == 2 ? method : 0;
            m_letterbox = placement == 0;
        });
    }

private:
    VideoFormat OutputFormat(const VideoFormat& input) const override
    {
        VideoFormat output = VideoFilter::OutputFormat(input);
        // Until SetOutput has been called, the picture keeps the size and aspect that VideoFilter
        // gives it.
        if (m_layout) {
            output.layout = *m_layout;
            output.aspect = m_aspect;
        }
        return output;
    }

    // Compares the shape of the input with that of the output and shrinks one side to leave bars.
    // 16:9 into 4:3 gives wider = 1.333, so 480 rows become 360 with 60 black rows above and
    // below; 4:3 into 16:9 gives 0.75, so 640 columns become 480.
    Area Placement() const override
    {
        // Sizes are rounded to whole blocks; a shape that is off by this little gets no bars.
        constexpr double kTolerance = 0.025;
        Area area = m_out.layout.visible;
        const double wider = m_letterbox ? av_q2d(m_in.aspect) / av_q2d(m_aspect) : 1;
        // Both the kept length and the offset are multiples of the step, so that chroma samples
        // stay whole. Interlaced rows go in fours: two rows of each field share one chroma row of
        // that field. The clamp keeps a very thin picture visible and stops rounding from passing
        // the full length.
        const auto shrink = [](int& start, int& length, double factor, int step) {
            const int kept = std::clamp<int>(std::lround(length * factor / step) * step, 2, length);
            start += (length - kept) / (2 * step) * step;
            length = kept;
        };
        if (wider > 1 + kTolerance)
            shrink(area.y, area.height, 1 / wider,
                   m_in.interlace & AMINTERLACE_IsInterlaced ? 4 : 2);
        else if (wider < 1 - kTolerance)
            shrink(area.x, area.width, wider, 2);
        return area;
    }

    std::optional<PictureLayout> m_layout;
    AVRational m_aspect{1, 1};
    bool m_letterbox = false;
};

} // namespace

HRESULT CreateColorConverter(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<ColorConverter>(outer, object);
}

HRESULT CreateResizer(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<Resizer>(outer, object);
}

} // namespace zelto::companion

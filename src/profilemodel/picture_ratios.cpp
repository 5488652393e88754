/*
 * Completes and converts picture sizes and aspects from whatever part is known. The target
 * calculation crops a copy of the source, finds out which values the target gives, lets Resize
 * derive the others, and reduces both aspects last. Integer products that overflow become 0, while
 * derived sides are worked out in double and rounded once. Since 0 stands for a missing value, an
 * overflowing product makes the later check for missing aspects fail.
 */
#include "profilemodel/picture_ratios.h"

#include "core/trace.h"
#include "profilemodel/bounds.h"

#include <algorithm>

namespace zelto {
namespace {

LONGLONG Product(LONGLONG a, LONGLONG b)
{
    LONGLONG product;
    return __builtin_mul_overflow(a, b, &product) ? 0 : product;
}

// Exact for the terms of any real picture, and without overflow for all others.
double Real(std::integral auto... factors)
{
    return (static_cast<double>(factors) * ...);
}

// Rounds halves up: 480 × 16 / 9 = 853.33 gives 853. A zero denominator gives 0, and so does a
// side of 2^53 or more, where double no longer holds every whole number.
LONGLONG RoundedSide(double numerator, double denominator)
{
    constexpr double kLargestExact = 0x1p53;
    const double side = denominator > 0 ? numerator / denominator + 0.5 : 0;
    return side > 0 && side < kLargestExact ? static_cast<LONGLONG>(side) : 0;
}

// These two set one side, and the other to what the picture's two aspects make of it.
void SetHeightByAspect(CPictureRatios& p, LONGLONG height)
{
    p.height = height;
    // Both aspects must already be set. With DAR 16:9, PAR 64:45 and height 576 this is 16 × 45 ×
    // 576 / (9 × 64) = 720.
    p.width = RoundedSide(Real(p.darWidth, p.parHeight, height), Real(p.darHeight, p.parWidth));
}

void SetWidthByAspect(CPictureRatios& p, LONGLONG width)
{
    p.width = width;
    p.height = RoundedSide(Real(p.darHeight, p.parWidth, width), Real(p.darWidth, p.parHeight));
}

// Multiplying crosswise avoids dividing by a zero term: 16:9 against 4:3 compares 48 with 36.
// Equal ratios such as 4:3 and 8:6 are not wider.
bool IsWider(ZDRatio a, ZDRatio b)
{
    return Real(a.width, b.height) > Real(b.width, a.height);
}

// The values that a target gives, as bits.
enum ResizeOperation : unsigned { kNone = 0, kWidth = 1, kHeight = 2, kDar = 4, kPar = 8 };

// An aspect counts as given only when both terms are positive, so 16:0 is the same as none.
unsigned DetermineResizeOperation(const CPictureRatios& target)
{
    return (target.width > 0 ? kWidth : kNone) | (target.height > 0 ? kHeight : kNone) |
           (target.darWidth > 0 && target.darHeight > 0 ? kDar : kNone) |
           (target.parWidth > 0 && target.parHeight > 0 ? kPar : kNone);
}

CPictureRatios Resize(const CPictureRatios& source, const CPictureRatios& target,
                      unsigned operation)
{
    // When everything is given, the target is a frame and the picture keeps its own DAR.
    const bool framed = operation == (kWidth | kHeight | kDar | kPar);
    const ZDRatio dar = operation & kDar && !framed ? target.Dar() : source.Dar();
    const ZDRatio par = operation & kPar ? target.Par() : source.Par();
    CPictureRatios result{0, 0, dar.width, dar.height, par.width, par.height};
    const auto keepSide = [&](const CPictureRatios& of, bool width) {
        width ? SetWidthByAspect(result, of.width) : SetHeightByAspect(result, of.height);
        return result;
    };

    switch (operation) {
    case kDar:
        // Keeps the side that makes the other one shrink: 640 × 480 at 4:3 with square pixels,
        // turned to 16:9, keeps its width and gets height 360.
        return keepSide(source, !IsWider(source.Dar(), dar));
    case kPar:
        // Wider pixels need fewer columns, so the height is kept; otherwise the width is kept and
        // the rows decrease or stay.
        return keepSide(source, !IsWider(par, source.Par()));
    case kDar | kPar:
        return keepSide(source, Real(dar.height, par.height, source.darWidth, source.parWidth) <=
                                    Real(dar.width, par.width, source.darHeight, source.parHeight));
    case kWidth | kHeight:
    case kWidth | kHeight | kDar:
        // The size is fixed, so the pixels have to give: a 16:9 source at 720 × 576 ends with PAR
        // 9216:6480, which is 64:45.
        return CPictureRatios::WithDar(target.width, target.height, dar);
    case kWidth | kHeight | kPar:
        return CPictureRatios::WithPar(target.width, target.height, par);
    default:
        // A frame is filled on the side that the picture reaches first: 16:9 in a 4:3 frame of 640
        // × 480 with square pixels gives 640 × 360. Without a frame, the one given side is kept.
        return keepSide(target, framed ? IsWider(dar, target.Dar()) : operation & kWidth);
    }
}

} // namespace

CPictureRatios CPictureRatios::WithDar(LONGLONG width, LONGLONG height, ZDRatio dar)
{
    return {width,
            height,
            dar.width,
            dar.height,
            Product(height, dar.width),
            Product(width, dar.height)};
}

CPictureRatios CPictureRatios::WithPar(LONGLONG width, LONGLONG height, ZDRatio par)
{
    return {width,     height,    Product(width, par.width), Product(height, par.height),
            par.width, par.height};
}

CPictureRatios CPictureRatios::FromVideoFormat(const ZDVideoFormat& format)
{
    // Every kind but ZDAspectPixel is taken as a display aspect.
    const auto make = format.aspectKind == ZDAspectPixel ? WithPar : WithDar;
    return make(format.width, format.height, {format.aspectWidth, format.aspectHeight});
}

ZDVideoFormat CPictureRatios::ToVideoFormat() const
{
    const ZDRatio terms = HasDar() ? Dar() : Par();
    const AspectRatio aspect = ReducedAspect(terms.width, terms.height);
    return {HasDar() ? ZDAspectDisplay : ZDAspectPixel, Saturate(width), Saturate(height), aspect.x,
            aspect.y};
}

bool CPictureRatios::IsCompletelyFilled() const
{
    return std::min({width, height, darWidth, darHeight, parWidth, parHeight}) > 0;
}

void CPictureRatios::Align(ULONG alignWidth, ULONG alignHeight)
{
    *this = WithPar(AlignToNearest(width, alignWidth), AlignToNearest(height, alignHeight), Par());
}

HRESULT CPictureRatios::NormalizeRatios()
{
    // With all four terms non-zero, the divisors below cannot be 0.
    if (!HasDar() || !HasPar())
        return kProfileLog.Fail(E_FAIL, "CPictureRatios::NormalizeRatios: FAILED - at least one of "
                                        "the aspect ratios is zero");
    const LONGLONG darDivisor = std::gcd(darWidth, darHeight);
    const LONGLONG parDivisor = std::gcd(parWidth, parHeight);
    darWidth /= darDivisor;
    darHeight /= darDivisor;
    parWidth /= parDivisor;
    parHeight /= parDivisor;
    return S_OK;
}

HRESULT CPictureRatios::Crop(const RECT& keep)
{
    if (!IsCompletelyFilled())
        return E_INVALIDARG;
    // Widened first, as the difference of two LONGs can overflow.
    const LONGLONG keptWidth = LONGLONG{keep.right} - keep.left;
    const LONGLONG keptHeight = LONGLONG{keep.bottom} - keep.top;
    if (keptWidth < 0 || keptWidth > width)
        return kProfileLog.Fail(
            E_INVALIDARG, "CPictureRatios::Crop: FAILED - x-crop dimensions greater than width");
    if (keptHeight < 0 || keptHeight > height)
        return kProfileLog.Fail(
            E_INVALIDARG, "CPictureRatios::Crop: FAILED - y-crop dimensions greater than height");
    // One empty side is enough to keep the picture, and its aspects are then not reduced.
    if (keptWidth == 0 || keptHeight == 0)
        return S_OK;
    *this = WithPar(keptWidth, keptHeight, Par());
    // An overflow in WithPar shows here as 0. The picture has been overwritten by then, so a
    // caller that needs the old one passes a copy.
    if (!IsCompletelyFilled())
        return kProfileLog.Fail(E_INVALIDARG,
                                "CPictureRatios::Crop: FAILED - result is not completely filled");
    return NormalizeRatios();
}

HRESULT CRatioPreview::CalculateTargetPictureRatios(const CPictureRatios& source, const RECT& crop,
                                                    const CPictureRatios& target,
                                                    CPictureRatios& result)
{
    const auto fail = [](HRESULT hr, const char* reason) {
        return kProfileLog.Fail(hr, "CRatioPreview::CalculateTargetPictureRatios: FAILED - %s",
                                reason);
    };
    if (!source.IsCompletelyFilled())
        return fail(E_INVALIDARG, "source is not completely filled");
    const unsigned operation = DetermineResizeOperation(target);
    if (operation == kNone) {
        kProfileLog.Error("DetermineResizeOperation: FAILED - operation type NONE");
        return fail(E_FAIL, "determine resize operation");
    }
    CPictureRatios cropped = source;
    if (FAILED(cropped.Crop(crop)))
        return fail(E_FAIL, "crop");
    // With this refused, Resize gets a single side only together with an aspect.
    if (operation == kWidth || operation == kHeight)
        return fail(E_NOTIMPL, "wrong operation");
    result = Resize(cropped, target, operation);
    return result.NormalizeRatios();
}

HRESULT CRatioPreview::CalculateSurroundingPictureRatios(const CPictureRatios& source,
                                                         const CPictureRatios& frame,
                                                         CPictureRatios& result)
{
    const auto fail = [](const char* reason) {
        return kProfileLog.Fail(
            E_INVALIDARG, "CRatioPreview::CalculateSurroundingPictureRatios: FAILED - %s", reason);
    };
    if (!source.IsCompletelyFilled())
        return fail("source not completely filled");
    // Only the aspects of the frame are used; its size may be missing and is replaced.
    if (!frame.HasDar() || !frame.HasPar())
        return fail("dar or par is missing");
    result = frame;
    if (Real(source.darHeight, frame.darWidth, frame.parHeight) >
        Real(source.darWidth, frame.darHeight, frame.parWidth))
        SetHeightByAspect(result, source.height);
    else
        SetWidthByAspect(result, source.width);
    return S_OK;
}

// 1080 by 16 is (1080 + 8) / 16 = 68 steps, so 1088, while 1079 gives 1072. A positive value below
// half a step becomes 0.
LONGLONG AlignToNearest(LONGLONG value, ULONG alignment)
{
    const LONGLONG step = std::max<ULONG>(alignment, 1);
    return (value + step / 2) / step * step;
}

AspectRatio ReducedAspect(std::uint64_t x, std::uint64_t y)
{
    ReduceRatio(x, y);
    // Halving both terms nearly keeps the ratio: 6000000001:4000000001 becomes
    // 3000000000:2000000000, which is not reduced again.
    while (std::max(x, y) > UINT32_MAX) {
        x /= 2;
        y /= 2;
    }
    return {static_cast<DWORD>(x), static_cast<DWORD>(y)};
}

AspectRatio PixelAspectOf(const ZDVideoFormat& format)
{
    // The aspect is widened to 64 bits before it is multiplied by a side.
    const std::uint64_t x = format.aspectWidth, y = format.aspectHeight;
    return format.aspectKind == ZDAspectPixel ? ReducedAspect(x, y)
                                              : ReducedAspect(x * format.height, y * format.width);
}

AspectRatio DisplayAspectOf(const ZDVideoFormat& format)
{
    const std::uint64_t x = format.aspectWidth, y = format.aspectHeight;
    return format.aspectKind == ZDAspectPixel ? ReducedAspect(x * format.width, y * format.height)
                                              : ReducedAspect(x, y);
}

RECT CenterRect(const CPictureRatios& outer, const CPictureRatios& inner)
{
    // An inner side of 1440 in 1920 runs from 240 to 1680. An odd rest leaves the extra pixel at
    // the right or bottom, and the limit keeps both edges within a LONG.
    const auto center = [](LONGLONG outerSide, LONGLONG innerSide) {
        const LONGLONG frame = std::min<LONGLONG>(outerSide, INT32_MAX);
        const LONGLONG picture = std::min(innerSide, frame);
        const LONGLONG start = (frame - picture) / 2;
        return std::pair{static_cast<LONG>(start), static_cast<LONG>(start + picture)};
    };
    const auto [left, right] = center(outer.width, inner.width);
    const auto [top, bottom] = center(outer.height, inner.height);
    return {left, top, right, bottom};
}

} // namespace zelto

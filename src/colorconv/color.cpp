/*
 * Implements the public calls around a context that holds the chosen line converters and a scratch
 * buffer. ZeColorCreate chooses the converters once, by processor and mask. ZeColorConvert finds
 * the coefficients, decides whether to stream and runs a direct converter, or goes through 4:2:0
 * in two stages where the pair has none.
 */
#include "colorconv/color.h"

#include <new>

#include "colorconv/converters.h"
#include "simd/buffer.h"
#include "simd/processor.h"

namespace zelto::colorconv {

namespace {

struct LineConverterSets {
    const LineConverters& cached;
    const LineConverters& streamed; // the same where the vectors cannot stream
};

LineConverterSets ChooseLineConverters(uint32_t mask)
{
    const simd::Features features = simd::DetectFeatures();
    if (!features.sse2 || !(mask & kFeatureMmx))
        return {kPlainLines, kPlainLines};
    // Without kFeatureSse2 in the mask, an AVX2 processor still gets the SSE2 lines.
    if (features.avx2 && (mask & kFeatureSse2))
        return {kAvx2Lines, kAvx2StreamedLines};
    return {kSse2Lines, kSse2StreamedLines};
}

} // namespace

struct ZeColorContext {
    LineConverterSets lines;
    simd::Buffer scratch; // the 4:2:0 picture between two stages
};

namespace {

// The second stage writes the target; the first writes the scratch picture that the second reads.
ZeColorResult ConvertInTwoStages(ZeColorContext& context, const ZeColorJob& job,
                                 const ZeColorCoefficients& coefficients,
                                 const LineConverters& lines)
{
    // The scratch picture is read back at once, so the first stage never streams into it.
    const auto first = ZeColorSelectConverter(kPlanar420, job.source.format, context.lines.cached);
    const auto second = ZeColorSelectConverter(job.destination.format, kPlanar420, lines);
    if (!first || !second)
        return kColorNoConverter;
    // Tested after the converters, so an unknown format is reported even for an empty picture.
    if (job.width <= 0 || job.height <= 0)
        return kColorOk;
    // Rounds up to a multiple of 32, so a width of 100 gives 128. The chroma planes add half of
    // the luma: with 50 rows, 128 * 50 * 3 / 2 = 9600 bytes.
    const int64_t stride = (int64_t{job.width} + 31) & ~31;
    if (stride > INT32_MAX || !context.scratch.Reserve(uint64_t(stride * job.height) * 3 / 2))
        return kColorNoMemory;

    ZeColorJob into = job;
    ZeColorJob outOf = job;
    into.destination = outOf.source =
        Yv12Image(context.scratch.Data(), static_cast<int32_t>(stride), job.height);
    // What the first stage leaves alone is left over from an earlier picture.
    if (first.walk == Walk::RowPairs && second.walk != Walk::Blank)
        KeepWholePairs(outOf);
    RunConverter(first, into, coefficients);
    RunConverter(second, outOf, coefficients);
    return kColorOk;
}

} // namespace

ZeColorContext* ZeColorCreate(const uint32_t* mask)
{
    return new (std::nothrow) ZeColorContext{ChooseLineConverters(mask ? *mask : ~0u)};
}

int32_t ZeColorConvert(ZeColorContext* context, const ZeColorJob* job)
{
    if (!context)
        return kColorNoContext;
    const ZeColorCoefficients* coefficients = FindCoefficients(job->color);
    if (!coefficients)
        return kColorBadDescription;
    const LineConverters& lines =
        ShouldStream(*job) ? context->lines.streamed : context->lines.cached;
    const FrameConverter direct =
        ZeColorSelectConverter(job->destination.format, job->source.format, lines);
    if (!direct)
        return ConvertInTwoStages(*context, *job, *coefficients, lines);
    RunConverter(direct, *job, *coefficients);
    return kColorOk;
}

void ZeColorDestroy(ZeColorContext* context)
{
    delete context;
}

uint32_t ZeColorGetVersion()
{
    return 0x01050000;
}

} // namespace zelto::colorconv

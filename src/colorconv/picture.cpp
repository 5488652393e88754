/*
 * Turns two picture descriptions into one colour conversion job and runs it in a context that
 * lives for that call alone, so calls share no state here. The public functions differ only in the
 * target format that they pass on.
 */
#include "colorconv/picture.h"

#include <memory>

#include "colorconv/color.h"
#include "colorconv/converters.h"

namespace zelto::colorconv {
namespace {

bool ConvertYV12(ZeColorFormat format, const PictureDesc* destination, const PictureDesc* source)
{
    if (!destination || !source)
        return false;
    const std::unique_ptr<ZeColorContext, decltype(&ZeColorDestroy)> context(ZeColorCreate(nullptr),
                                                                             ZeColorDestroy);
    // Width, height and interlacing come from the source, so the destination's block must have
    // room for a picture of that size at its own stride.
    ZeColorJob job{.destination = {format, {destination->data}, {destination->stride}},
                   .source = Yv12Image(source->data, source->stride, source->height),
                   .width = source->width,
                   .height = source->height,
                   .interlaced = source->interlaced};
    // The chroma plane follows the luma in the same block. With a stride of 640 and a height of
    // 480 it starts at byte 307200. A row of interleaved chroma is as long as a row of luma, hence
    // the same stride.
    if (format == kNv12) {
        job.destination.planes[1] = RowOf(job.destination, 0, source->height);
        job.destination.strides[1] = destination->stride;
    }
    return ZeColorConvert(context.get(), &job) == kColorOk;
}

} // namespace

bool ConvertYV12ToRGB32(const PictureDesc* destination, const PictureDesc* source)
{
    return ConvertYV12(kRgb32, destination, source);
}

bool ConvertYV12ToRGB565(const PictureDesc* destination, const PictureDesc* source)
{
    return ConvertYV12(kRgb565, destination, source);
}

bool ConvertYV12ToNV12(const PictureDesc* destination, const PictureDesc* source)
{
    return ConvertYV12(kNv12, destination, source);
}

} // namespace zelto::colorconv

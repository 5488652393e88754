/*
 * Turns one raw picture into one JPEG image, or two when it is interlaced, behind a C-style
 * handle. MJPG_setParams fixes the settings, kernels and quantisation tables in the handle;
 * MJPG_encodeFrame then checks the frame, swaps the tables if the pixel format needs the other
 * form, converts RGB to packed 4:2:2 and hands the planes to WriteFrame. Errors come back as
 * MJPG_Result codes, and running out of room is noted in Output and looked at once, at the end.
 */
#include "mjpeg/mjpeg.h"

#include <algorithm>
#include <new>

#include "mjpeg/field.h"
#include "simd/buffer.h"

namespace zelto::mjpeg {
namespace {

constexpr MJPG_Settings kDefaults{.quality = 75,
                                  .mode = MJPG_MODE_JFIF,
                                  .jfifMarker = 1,
                                  .formatAMarker = 1,
                                  .cpuFlags = MJPG_CPU_DETECT};
// Quality can go far past 100, as the table percentage is 5000 / quality: 2500 gives 2 percent,
// which turns a base step of 99 into (99 * 2 + 50) / 100 = 2.
constexpr int kMaxQuality = 2500;
constexpr int kUnconfiguredQuality = 50;
constexpr int32_t kOwnOutputSize = 0x500000;

// ITU-R BT.601.
constexpr RgbMatrix kStudioRange{
    {3208, 16519, 8414, 16}, {14392, -9535, -4857, 128}, {-2341, -12052, 14392, 128}};
constexpr RgbMatrix kFullRange{
    {3736, 19235, 9798, 0}, {16384, -10855, -5529, 128}, {-2664, -13720, 16384, 128}};

} // namespace

struct MJPG_Handle {
    MJPG_Settings settings = kDefaults;
    MJPG_Kernels kernels = MJPG_initKernels(0);
    QuantTables tables = MJPG_buildQuantTables(kUnconfiguredQuality, TableForm::Expanding);
    simd::Buffer packed; // an RGB picture as packed 4:2:2
    simd::Buffer output;
};

namespace {

void ApplyMode(MJPG_Settings& settings)
{
    const int32_t mode = settings.mode;
    if (mode == MJPG_MODE_CUSTOM)
        return;
    // AVI frames get the AVI1 marker and leave out the Huffman tables; any other mode that reaches
    // this line clears both flags, whatever the caller had set.
    settings.avi1Marker = settings.omitDht = mode == MJPG_MODE_AVI;
    // A JFIF frame may have format A's segment too, and the other way round.
    if (mode != MJPG_MODE_FORMAT_A)
        settings.jfifMarker = mode == MJPG_MODE_JFIF;
    if (mode != MJPG_MODE_JFIF)
        settings.formatAMarker = mode == MJPG_MODE_FORMAT_A;
}

bool IsRgb(int32_t format)
{
    return format == MJPG_FORMAT_RGB32 || format == MJPG_FORMAT_RGB24;
}

// RGB gets its range as it is converted.
TableForm FormFor(const MJPG_Settings& settings, int32_t format)
{
    // The conditional binds last, so either keepRange or an RGB format alone gives Plain.
    return settings.keepRange || IsRgb(format) ? TableForm::Plain : TableForm::Expanding;
}

// An SOF segment has 16 bits for each side.
bool HasCodableSize(const MJPG_Frame& frame)
{
    // An interlaced height is halved rounding down, as in FieldOf: 481 rows make two fields of 240
    // and the last row is not coded, while a height of 1 leaves 0 and is refused.
    const int height = frame.interlaced ? frame.height / 2 : frame.height;
    return std::min(frame.width, height) > 0 && std::max(frame.width, height) <= UINT16_MAX;
}

Picture PictureOf(const MJPG_Frame& frame)
{
    // RGB is labelled Packed422 as well, which becomes true only once ConvertToPacked has replaced
    // plane 0.
    Picture picture{
        Layout::Packed422, {{{frame.planeY, frame.strideY}}}, frame.width, frame.height};
    if (frame.format == MJPG_FORMAT_PLANAR420) {
        picture.layout = Layout::Planar420;
        picture.planes[1] = {frame.planeU, frame.strideU};
        picture.planes[2] = {frame.planeV, frame.strideV};
    }
    return picture;
}

Picture FieldOf(Picture picture, int firstRow)
{
    for (Plane& plane : picture.planes)
        plane = {plane.Row(firstRow), 2 * plane.stride};
    picture.height /= 2;
    return picture;
}

// Makes the picture a packed copy in the handle. False when memory runs out.
bool ConvertToPacked(MJPG_Handle& handle, int32_t format, Picture& picture)
{
    // Rounds a row up to a multiple of 32 bytes: width 15 needs 30 and gets 32. An odd width thus
    // has room for the second pixel of its last pair.
    const ptrdiff_t pitch = (2 * picture.width + 31) & ~31;
    if (!handle.packed.Reserve(uint64_t(pitch) * picture.height))
        return false;
    const bool is32 = format == MJPG_FORMAT_RGB32;
    const int pixelSize = is32 ? 4 : 3;
    const RgbConverter convert = is32 ? handle.kernels.convertRgb32 : handle.kernels.convertRgb24;
    const RgbMatrix& matrix = handle.settings.keepRange ? kStudioRange : kFullRange;
    const int last = picture.width - 1;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* from = picture.planes[0].Row(y);
        uint8_t* to = handle.packed.Data() + y * pitch;
        convert(from, to, picture.width, matrix);
        // The last pixel of an odd row has no partner to share chroma with, so it is doubled and
        // converted as a pair of its own. At width 5 that pair starts at byte 8.
        if (picture.width % 2) {
            uint8_t twice[8];
            std::copy_n(from + last * pixelSize, pixelSize, twice);
            std::copy_n(twice, pixelSize, twice + pixelSize);
            convert(twice, to + 2 * last, 2, matrix);
        }
    }
    picture.planes[0] = {handle.packed.Data(), pitch};
    return true;
}

MJPG_Result WriteFrame(const MJPG_Handle& handle, const MJPG_Frame& frame, const Picture& picture,
                       Output& output)
{
    const auto reader = ChooseMcuReader(handle.kernels, picture.layout, handle.settings.sampling);
    if (!reader)
        return MJPG_ERR_PARAM;
    const auto write = [&](const Picture& part, Polarity polarity) {
        const Scan scan{handle.kernels, handle.tables, *reader, part};
        WriteField({scan, polarity, frame.densityX, frame.densityY}, handle.settings, output);
    };
    if (frame.interlaced) {
        write(FieldOf(picture, 0), Polarity::FirstField);
        write(FieldOf(picture, 1), Polarity::SecondField);
    } else {
        write(picture, Polarity::Whole);
    }
    return output.Overflowed() ? MJPG_ERR_BUFFER_FULL : MJPG_OK;
}

} // namespace

void MJPG_getDefaults(MJPG_Settings* settings)
{
    if (settings)
        *settings = kDefaults;
}

MJPG_Handle* MJPG_create()
{
    return new (std::nothrow) MJPG_Handle;
}

int32_t MJPG_setParams(MJPG_Handle* handle, const MJPG_Settings* settings)
{
    if (!handle || !settings || settings->quality < 0 || settings->quality > kMaxQuality)
        return MJPG_ERR_PARAM;
    MJPG_Settings& own = handle->settings = *settings;
    if (own.mode < MJPG_MODE_CUSTOM || own.mode > MJPG_MODE_FORMAT_B)
        return MJPG_ERR_PARAM;
    ApplyMode(own);
    if (own.cpuFlags & MJPG_CPU_DETECT)
        own.cpuFlags = MJPG_detectCpu();
    handle->kernels = MJPG_initKernels(own.cpuFlags);
    // Built for YUV input; the first RGB frame makes MJPG_encodeFrame rebuild them, unless
    // keepRange has made both forms Plain.
    handle->tables = MJPG_buildQuantTables(own.quality, FormFor(own, MJPG_FORMAT_PLANAR420));
    return MJPG_OK;
}

int32_t MJPG_encodeFrame(MJPG_Handle* handle, uint8_t** output, int32_t* size,
                         const MJPG_Frame* frame)
{
    if (!handle || !output || !size || !frame)
        return MJPG_ERR_PARAM;
    // A caller who wants the handle's buffer again must reset `*output` to null: otherwise the
    // pointer counts as the caller's own and `*size`, by then the last frame's length, as its
    // capacity.
    if (!*output) {
        if (!handle->output.Reserve(kOwnOutputSize))
            return MJPG_ERR_OUTPUT_ALLOC;
        *output = handle->output.Data();
        *size = kOwnOutputSize;
    }
    const int32_t format = frame->format;
    if (!IsRgb(format) && format != MJPG_FORMAT_YUYV && format != MJPG_FORMAT_PLANAR420)
        return MJPG_ERR_FORMAT;
    if (!HasCodableSize(*frame)) {
        *size = 0;
        return MJPG_ERR_PARAM;
    }
    if (const TableForm form = FormFor(handle->settings, format); form != handle->tables.form)
        handle->tables = MJPG_buildQuantTables(handle->settings.quality, form);
    Picture picture = PictureOf(*frame);
    if (IsRgb(format) && !ConvertToPacked(*handle, format, picture))
        return MJPG_ERR_TEMP_ALLOC;

    // A negative size counts as no room; cast as it is, it would become a huge capacity.
    Output buffer({*output, static_cast<size_t>(std::max(*size, 0))});
    const MJPG_Result result = WriteFrame(*handle, *frame, picture, buffer);
    *size = result == MJPG_OK ? static_cast<int32_t>(buffer.Size()) : 0;
    return result;
}

int32_t MJPG_destroy(MJPG_Handle* handle)
{
    if (!handle)
        return MJPG_ERR_PARAM;
    // The handle's own output goes too, so a frame returned there must be copied first.
    delete handle;
    return MJPG_OK;
}

} // namespace zelto::mjpeg

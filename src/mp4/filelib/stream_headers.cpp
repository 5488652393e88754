/*
 * Pulls the few fields that sample entries need out of MPEG-4 visual headers and H.264 parameter
 * sets, and edits MPEG-4 headers in place. The MPEG-4 functions hop between start codes with
 * FindStartCode and look at the byte behind the 00 00 01 prefix. The H.264 functions walk over a
 * run of variable-length codes, where each helper must consume exactly its part of the syntax: one
 * bit too many or too few shifts the fields after it. Values without a use here are read and
 * dropped for that reason.
 */
#include "mp4/filelib/stream_headers.h"

#include "mp4/filelib/bit_reader.h"

#include <algorithm>

namespace zelto::filelib {
namespace {

constexpr size_t kStartCodeSize = 4;
constexpr uint8_t kSequenceStart = 0xB0;
constexpr uint8_t kUserDataStart = 0xB2;

// ITU-T H.264 table E-1. Its first rows are also table 6-12 of ISO/IEC 14496-2.
constexpr PixelAspect kAspects[] = {{1, 1},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                    {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                    {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};
// Codes 0 to 5 index kAspects, 6 to 14 leave the pixels square, and 15 announces an explicit pair.
constexpr uint32_t kMpeg4AspectCount = 6;
constexpr uint32_t kMpeg4ExtendedAspect = 15;
constexpr uint32_t kAvcExtendedAspect = 255;

// The withdrawn High 4:4:4 profile, which has no scaling lists of its own for chroma.
constexpr uint8_t kOldHigh444 = 144;
// For these profiles the parameter set carries chroma format, bit depths and scaling lists before
// the frame number length. If a profile were missing here, those fields would be misread as later
// ones.
constexpr uint8_t kProfilesWithChromaFormat[] = {44,  83,  86,  100, 110, 118,         122,
                                                 128, 134, 135, 138, 139, kOldHigh444, 244};

// The position of the next whole start code, or the size.
size_t FindStartCode(ByteSpan bytes, size_t from)
{
    // All four bytes must be there, so callers may read the code at offset 3 of a match. A start
    // beyond the end gives the size too.
    for (size_t i = from; i + kStartCodeSize <= bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            return i;
    }
    return bytes.size();
}

Status ParseVideoObjectLayer(Mpeg4VisualConfig& config, ByteSpan payload)
{
    ZM4F_BitReader bits{payload};
    bits.Skip(1); // random_accessible_vol
    config.objectType = static_cast<uint8_t>(bits.Bits(8));
    // When set, a 4-bit version and a 3-bit priority follow.
    if (bits.Flag()) // is_object_layer_identifier
        bits.Skip(7);
    const uint32_t aspect = bits.Bits(4);
    if (aspect == kMpeg4ExtendedAspect)
        config.aspect = {bits.Bits(8), bits.Bits(8)};
    else if (aspect < kMpeg4AspectCount)
        config.aspect = kAspects[aspect];
    return bits.Result();
}

void SkipScalingList(ZM4F_BitReader& bits, int size)
{
    // The scale is kept modulo 256; when it reaches 0 the rest of the list is implied.
    uint8_t scale = 8;
    // A first delta of -8 takes the scale from 8 to 0, so a single code is consumed whatever the
    // size.
    for (int i = 0; i < size && scale != 0; ++i)
        scale = static_cast<uint8_t>(scale + static_cast<uint8_t>(bits.Se()));
}

void ReadChromaFormat(ZM4F_BitReader& bits, AvcSps& sps)
{
    const bool fullChroma = bits.Ue() == 3;
    // The plane flag is in the stream only for chroma format 3; the short circuit keeps it from
    // being read otherwise.
    sps.separateColourPlanes = fullChroma && bits.Flag();
    bits.Ue();        // bit_depth_luma_minus8
    bits.Ue();        // bit_depth_chroma_minus8
    bits.Skip(1);     // qpprime_y_zero_transform_bypass_flag
    if (!bits.Flag()) // seq_scaling_matrix_present_flag
        return;
    const int lists = fullChroma && sps.profile != kOldHigh444 ? 12 : 8;
    for (int list = 0; list < lists; ++list) {
        // Each list has its own presence flag. The first six are 4x4 with 16 entries, the others
        // 8x8 with 64.
        if (bits.Flag())
            SkipScalingList(bits, list < 6 ? 16 : 64);
    }
}

void SkipPictureOrder(ZM4F_BitReader& bits)
{
    // Type 2 carries no fields, so nothing is skipped for it.
    const uint32_t type = bits.Ue();
    if (type == 0) {
        bits.Ue(); // log2_max_pic_order_cnt_lsb_minus4
    } else if (type == 1) {
        bits.Skip(1); // delta_pic_order_always_zero_flag
        bits.Se();    // offset_for_non_ref_pic
        bits.Se();    // offset_for_top_to_bottom_field
        // The cycle length comes from the stream and can be huge; the test for failure ends the
        // loop once the bits run out.
        for (uint32_t cycle = bits.Ue(); cycle > 0 && !bits.Failed(); --cycle)
            bits.Se();
    }
}

void ReadFrameGeometry(ZM4F_BitReader& bits, AvcSps& sps)
{
    bits.Ue(); // pic_width_in_mbs_minus1
    bits.Ue(); // pic_height_in_map_units_minus1
    sps.framesOnly = bits.Flag();
    // The flag for macroblock-adaptive coding is present only if the stream may hold fields.
    if (!sps.framesOnly)
        bits.Skip(1);
    bits.Skip(1);      // direct_8x8_inference_flag
    if (bits.Flag()) { // frame_cropping_flag
        for (int edge = 0; edge < 4; ++edge)
            bits.Ue();
    }
}

PixelAspect ReadVuiAspect(ZM4F_BitReader& bits)
{
    if (!bits.Flag()) // aspect_ratio_info_present_flag
        return {};
    const uint32_t code = bits.Bits(8);
    if (code == kAvcExtendedAspect)
        return {bits.Bits(16), bits.Bits(16)};
    // Code 0, unspecified, gives square pixels, as do the codes from 17 to 254.
    return code < std::size(kAspects) ? kAspects[code] : PixelAspect{};
}

} // namespace

Status ParseMpeg4VisualConfig(Mpeg4VisualConfig& config, ByteSpan headers)
{
    config = {};
    bool sawSequence = false;
    bool sawLayer = false;
    // The search ends once both a sequence and a layer are found, so layers after that are not
    // looked at.
    for (size_t at = FindStartCode(headers, 0); at < headers.size() && !(sawSequence && sawLayer);
         at = FindStartCode(headers, at + kStartCodeSize)) {
        const uint8_t code = headers[at + 3];
        const ByteSpan payload = headers.subspan(at + kStartCodeSize);
        if (code == kSequenceStart && !payload.empty()) {
            config.profileAndLevel = payload[0];
            sawSequence = true;
        } else if (code >= 0x20 && code <= 0x2F) {
            ZM4F_RETURN_IF_FAILED(ParseVideoObjectLayer(config, payload));
            sawLayer = true;
        }
    }
    return Status::Ok;
}

void StripMpeg4UserData(ByteVector& headers)
{
    size_t at = FindStartCode(headers, 0);
    while (at < headers.size()) {
        const size_t next = FindStartCode(headers, at + kStartCodeSize);
        // After an erase the next start code has moved to this position, so it stays; moving on
        // would miss a second user data block directly behind the first.
        if (headers[at + 3] == kUserDataStart)
            headers.erase(headers.begin() + at, headers.begin() + next);
        else
            at = next;
    }
}

void ForceSimpleProfileLevel1(std::span<uint8_t> headers)
{
    constexpr uint8_t kSimpleLevel1 = 1;
    constexpr uint8_t kOtherSimpleLevels[] = {2, 3, 4, 5, 8};
    size_t at = FindStartCode(headers, 0);
    while (at < headers.size() && headers[at + 3] != kSequenceStart)
        at = FindStartCode(headers, at + kStartCodeSize);
    // Without a sequence header the position is the size, and adding 4 puts it past the end, so
    // the test below fails and nothing changes.
    at += kStartCodeSize;
    if (at < headers.size() && std::ranges::count(kOtherSimpleLevels, headers[at]))
        headers[at] = kSimpleLevel1;
}

Status ParseAvcSps(AvcSps& sps, ByteSpan payload)
{
    ZM4F_BitReader bits{payload, EmulationBytes::Drop};
    sps = {};
    for (uint8_t* field : {&sps.profile, &sps.constraints, &sps.level})
        *field = static_cast<uint8_t>(bits.Bits(8));
    bits.Ue(); // seq_parameter_set_id
    if (std::ranges::count(kProfilesWithChromaFormat, sps.profile))
        ReadChromaFormat(bits, sps);
    // The cap of 12 keeps the length within 4 to 16 bits, even if the stream holds a larger
    // number.
    sps.frameNumberBits = 4 + static_cast<int>(std::min(bits.Ue(), 12u));
    SkipPictureOrder(bits);
    bits.Ue();    // max_num_ref_frames
    bits.Skip(1); // gaps_in_frame_num_value_allowed_flag
    ReadFrameGeometry(bits, sps);
    if (bits.Flag()) // vui_parameters_present_flag
        sps.aspect = ReadVuiAspect(bits);
    // Failure is looked at only here, so sps can be partly filled when the result is not Ok.
    return bits.Result();
}

Status ParseAvcPpsEntropyFlag(bool& cabac, ByteSpan payload)
{
    ZM4F_BitReader bits{payload, EmulationBytes::Drop};
    bits.Ue(); // pic_parameter_set_id
    bits.Ue(); // seq_parameter_set_id
    cabac = bits.Flag();
    return bits.Result();
}

} // namespace zelto::filelib

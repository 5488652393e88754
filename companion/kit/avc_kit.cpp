// The EAVC_ functions, over x264.

#include "companion/failure.h"
#include "companion/kit/avc_settings.h"
#include "companion/kit/avc_statistics.h"
#include "platform/module.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace zelto;
using namespace zelto::companion;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct X264Closer {
    void operator()(x264_t* x264) const { x264_encoder_close(x264); }
};
using X264 = std::unique_ptr<x264_t, X264Closer>;

// Both sets are held without length prefixes, as EAVC_getSPS() and EAVC_getPPS() hand them out.
struct ParameterSets {
    Bytes sps, pps;
    bool operator==(const ParameterSets&) const = default;
};

X264 Open(x264_param_t& parameters)
{
    X264 x264{x264_encoder_open(&parameters)};
    if (!x264)
        Fail("x264 refused its settings");
    return x264;
}

// The sets come as NAL units with a four-byte length in front, since X264Parameters() turns Annex
// B start codes off, and i_payload counts that length too: a unit of 30 bytes yields a set of 26.
// The units lie in x264's memory, so they are copied out while the encoder is still open.
ParameterSets ParameterSetsOf(const X264& x264)
{
    constexpr int kLengthSize = 4;
    x264_nal_t* units = nullptr;
    int count = 0;
    if (x264_encoder_headers(x264.get(), &units, &count) < 0)
        Fail("x264 gave no parameter sets");
    ParameterSets sets;
    for (const x264_nal_t& unit : std::span(units, count)) {
        if (unit.i_type == NAL_SPS || unit.i_type == NAL_PPS)
            (unit.i_type == NAL_SPS ? sets.sps : sets.pps)
                .assign(unit.p_payload + kLengthSize, unit.p_payload + unit.i_payload);
    }
    return sets;
}

int CopyParameterSet(const Bytes& set, std::uint8_t* buffer, int capacity, EAVC_NalUnit* unit)
{
    if (!buffer || !unit)
        return EAVC_STATUS_INVALID_ARGUMENT;
    if (std::ssize(set) > capacity)
        return EAVC_STATUS_BUFFER_TOO_SMALL;
    std::ranges::copy(set, buffer);
    unit->data = buffer;
    unit->length = static_cast<int>(set.size());
    return EAVC_STATUS_OK;
}

// The encoder's constructor, Add() and Finish() report trouble through Fail() and not by a return
// value, so the exported functions run them in here to get a status code.
template <class Body>
int Status(Body body)
{
    return Succeeds(body) ? EAVC_STATUS_OK : EAVC_STATUS_FAILED;
}

} // namespace

// x264 is opened for coding by the first picture, so an encoder that is only asked for its
// parameter sets starts no threads and leaves the statistics alone.
struct EAVC_Encoder {
    // One coded picture: all its NAL units, with their length prefixes. The bytes are a copy,
    // because x264 reuses its own buffer at the next call.
    struct Unit {
        Bytes data;
        std::int64_t time;
        bool key;
    };

    const EAVC_Configuration record;
    ParameterSets sets;
    std::deque<Unit> units;
    // One past the number of the last picture taken in. EAVC_getAccessUnit() reports it beside
    // whichever unit it returns, so it can run ahead of that unit's own picture.
    std::int32_t nextNumber = 0;

    EAVC_Encoder(const EAVC_Configuration& completed, const EAVC_Statistics& callbacks)
        : record{completed}, m_callbacks{callbacks}
    {
        x264_param_t parameters = X264Parameters(record);
        parameters.i_threads = 1;
        sets = ParameterSetsOf(Open(parameters));
    }

    void Add(const EAVC_Picture& picture)
    {
        if (!m_x264)
            Start();
        x264_picture_t input;
        x264_picture_init(&input);
        input.i_type = picture.keyPicture ? X264_TYPE_IDR : X264_TYPE_AUTO;
        input.i_pts = picture.time;
        if (record.interlacing && picture.structure != EAVC_FRAME)
            input.i_pic_struct = picture.structure == EAVC_TOP_FIELD_FIRST ? PIC_STRUCT_TOP_BOTTOM
                                                                           : PIC_STRUCT_BOTTOM_TOP;
        // x264's structure wants writable pointers, but x264 only copies from them, and does so
        // during the call.
        const auto plane = [](const std::uint8_t* data) { return const_cast<std::uint8_t*>(data); };
        input.img = {.i_csp = X264_CSP_I420,
                     .i_plane = 3,
                     .i_stride = {record.lumaStride, record.chromaStride, record.chromaStride},
                     .plane = {plane(picture.y), plane(picture.cb), plane(picture.cr)}};
        Encode(&input);
        nextNumber = picture.number + 1;
        ++m_added;
    }

    void Finish()
    {
        if (!m_x264)
            return;
        // Set before the drain, because Say() reads it while the last pictures are coded. With
        // statistics for 300 pictures and only 200 added, it becomes true. At a constant quantiser
        // there is no folder to ask.
        m_cutShort = record.rateControl == EAVC_RATE_SECOND_PASS && m_statistics &&
                     m_added < m_statistics->Pictures();
        while (x264_encoder_delayed_frames(m_x264.get()) > 0)
            Encode(nullptr);
        m_x264.reset(); // Completes the statistics files.
        // Moving the folder into a local deletes it when this statement ends, even if Export()
        // fails. This has to follow the reset above, as the files are incomplete until x264
        // closes.
        if (const auto folder = std::move(m_statistics); folder && IsFirstPass(record))
            folder->Export();
    }

private:
    // m_x264 is set last, so after a failure it is still empty and the next picture tries again.
    void Start()
    {
        x264_param_t parameters = X264Parameters(record);
        const bool second = record.rateControl == EAVC_RATE_SECOND_PASS;
        // At a constant quantiser there is nothing for a second pass to share out.
        if ((second || IsFirstPass(record)) && parameters.rc.i_rc_method == X264_RC_ABR) {
            m_statistics = std::make_unique<AvcStatisticsFolder>(m_callbacks);
            parameters.rc.psz_stat_in = parameters.rc.psz_stat_out = m_statistics->Name();
            parameters.rc.b_stat_read = second;
            parameters.rc.b_stat_write = !second;
            // x264 reads the statistics while it opens, so they must be in the folder by then.
            if (second)
                m_statistics->Import();
        }
        parameters.pf_log = Say;
        parameters.p_log_private = this;
        X264 x264 = Open(parameters);
        // The coded pictures carry no parameter sets, and the host may already have fetched those
        // that the constructor found. If coding used others, a decoder set up with the first ones
        // could not read the pictures properly.
        if (ParameterSetsOf(x264) != sets)
            Fail("the statistics come from a first pass with other settings");
        m_x264 = std::move(x264);
    }

    void Encode(x264_picture_t* input)
    {
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t coded;
        // A size of zero means that x264 holds pictures back for now, so nothing is queued. The
        // time and the key flag come from the coded picture, which with B-frames or lookahead can
        // be an earlier one than the input.
        const int size = x264_encoder_encode(m_x264.get(), &nals, &count, input, &coded);
        if (size < 0)
            Fail("x264 could not code a picture");
        // x264 keeps a picture's NAL units side by side.
        if (size > 0)
            units.push_back(
                {{nals->p_payload, nals->p_payload + size}, coded.i_pts, coded.b_keyframe != 0});
    }

    // x264's own lines, which it gives only for errors. A second pass that ends before its
    // statistics do, as when the host stops it, codes its last pictures as that end demands and
    // not as the statistics planned, and x264 says so of each: that is no fault of the file.
    static void Say(void* user, int /*level*/, const char* format, va_list arguments)
    {
        const auto* encoder = static_cast<const EAVC_Encoder*>(user);
        if (encoder->m_cutShort && std::strstr(format, "2pass stats say"))
            return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        const std::string_view text = line;
        // Drops the line breaks at the end. For "abc" and a break, the last other character is at
        // 2, so three characters stay; for breaks alone the search gives npos, and adding 1 wraps
        // to 0.
        Log("x264 [error]: " + std::string(text.substr(0, text.find_last_not_of('\n') + 1)));
    }

    const EAVC_Statistics m_callbacks;
    std::unique_ptr<AvcStatisticsFolder> m_statistics; // Outlives x264, which has its files open.
    X264 m_x264;
    std::size_t m_added = 0;
    std::atomic<bool> m_cutShort = false; // x264's threads may log
};

// Complete() takes the record by value, so both pointers may name the same one. On failure,
// completed is left as it was.
ZELTO_EXPORT int EAVC_checkConfiguration(const EAVC_Configuration* record,
                                         EAVC_Configuration* completed)
{
    const auto result = record && completed ? Complete(*record) : std::nullopt;
    if (!result)
        return EAVC_STATUS_INVALID_ARGUMENT;
    *completed = *result;
    return EAVC_STATUS_OK;
}

// The constructor opens x264 once for the parameter sets, so settings that x264 refuses already
// fail here and not at the first picture. The handle is written only on success.
ZELTO_EXPORT int EAVC_initEncoder(EAVC_Encoder** encoder, const EAVC_Configuration* record,
                                  const EAVC_Statistics* statistics)
{
    EAVC_Configuration completed;
    if (!encoder || EAVC_checkConfiguration(record, &completed) != EAVC_STATUS_OK)
        return EAVC_STATUS_INVALID_ARGUMENT;
    return Status([&] {
        *encoder = new EAVC_Encoder{completed, statistics ? *statistics : EAVC_Statistics{}};
    });
}

ZELTO_EXPORT int EAVC_getConfiguration(EAVC_Encoder* encoder, EAVC_Configuration* record)
{
    if (!encoder || !record)
        return EAVC_STATUS_INVALID_ARGUMENT;
    *record = encoder->record;
    return EAVC_STATUS_OK;
}

ZELTO_EXPORT int EAVC_getSPS(EAVC_Encoder* encoder, std::uint8_t* buffer, int capacity,
                             EAVC_NalUnit* unit)
{
    return encoder ? CopyParameterSet(encoder->sets.sps, buffer, capacity, unit)
                   : EAVC_STATUS_INVALID_ARGUMENT;
}

ZELTO_EXPORT int EAVC_getPPS(EAVC_Encoder* encoder, std::uint8_t* buffer, int capacity,
                             EAVC_NalUnit* unit)
{
    return encoder ? CopyParameterSet(encoder->sets.pps, buffer, capacity, unit)
                   : EAVC_STATUS_INVALID_ARGUMENT;
}

ZELTO_EXPORT int EAVC_addPicture(EAVC_Encoder* encoder, const EAVC_Picture* picture)
{
    if (!encoder || !picture || !picture->y || !picture->cb || !picture->cr)
        return EAVC_STATUS_INVALID_ARGUMENT;
    return Status([&] { encoder->Add(*picture); });
}

ZELTO_EXPORT bool EAVC_hasPendingOutput(EAVC_Encoder* encoder)
{
    return encoder && !encoder->units.empty();
}

ZELTO_EXPORT int EAVC_getAccessUnit(EAVC_Encoder* encoder, std::uint8_t* buffer, int capacity,
                                    int nalFormat, int /*selection*/, EAVC_AccessUnit* unit)
{
    if (!encoder || !buffer || !unit || nalFormat != EAVC_NAL_LENGTH_PREFIXED)
        return EAVC_STATUS_INVALID_ARGUMENT;
    if (encoder->units.empty())
        return EAVC_STATUS_NO_OUTPUT;
    const EAVC_Encoder::Unit& next = encoder->units.front();
    // The unit stays queued, so the host can call again with a larger buffer.
    if (std::ssize(next.data) > capacity)
        return EAVC_STATUS_BUFFER_TOO_SMALL;
    std::ranges::copy(next.data, buffer);
    *unit = {.size = sizeof *unit,
             .length = static_cast<int>(next.data.size()),
             .keyPicture = next.key,
             .time = next.time,
             .nextPictureNumber = encoder->nextNumber};
    // The reference next points into the queue, so this must follow its last use.
    encoder->units.pop_front();
    return EAVC_STATUS_OK;
}

// Without discard, the units that the drain produced stay queued for EAVC_getAccessUnit(). With it
// they go even if Finish() failed, and the status still tells of that failure.
ZELTO_EXPORT int EAVC_flush(EAVC_Encoder* encoder, bool discard)
{
    if (!encoder)
        return EAVC_STATUS_INVALID_ARGUMENT;
    const int status = Status([&] { encoder->Finish(); });
    if (discard)
        encoder->units.clear();
    return status;
}

// The host's handle is cleared before anything can fail, and the encoder is freed on return
// whatever the status. Outside a first pass, pictures still inside x264 are dropped and not coded.
// After an EAVC_flush() that closed x264, Finish() returns at once, so the statistics are not
// exported twice.
ZELTO_EXPORT int EAVC_closeEncoder(EAVC_Encoder** encoder)
{
    if (!encoder || !*encoder)
        return EAVC_STATUS_INVALID_ARGUMENT;
    const std::unique_ptr<EAVC_Encoder> closing{std::exchange(*encoder, nullptr)};
    // A first pass that is stopped early still leaves statistics for what it saw.
    return IsFirstPass(closing->record) ? EAVC_flush(closing.get(), true) : EAVC_STATUS_OK;
}

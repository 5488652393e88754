#include "companion/filters/container.h"

#include "companion/filters/sound.h"
#include "companion/filters/timeline.h"

#include <zelto/foreign/media_subtypes.h>

#include <dvdmedia.h>
#include <mmreg.h>

#include <algorithm>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace zelto::companion {
namespace {

using Bytes = std::vector<BYTE>;

constexpr int kIoBufferSize = 256 << 10;
// What waits for a track that has not begun, as beside one whose first picture is minutes into
// the stream while nothing holds the others back. Past it the file begins without waiting further,
// and a track that has given nothing yet goes into its header all the same.
constexpr std::size_t kMostHeldBytes = 64 << 20;
constexpr const char* kFormatNames[] = {"avi", "flv", "matroska"};

struct Codec {
    GUID subtype;
    AVCodecID id;
    int frameSize = 0; // Of sound, in samples.
};

const Codec kCodecs[] = {
    {kSubtypeAVC1, AV_CODEC_ID_H264},          {kSubtypeH264, AV_CODEC_ID_H264},
    {kSubtypeMP4V, AV_CODEC_ID_MPEG4},         {kSubtypeH263, AV_CODEC_ID_H263},
    {kSubtypeFLV1, AV_CODEC_ID_FLV1},          {MEDIASUBTYPE_MJPG, AV_CODEC_ID_MJPEG},
    {kSubtypeWaveAac, AV_CODEC_ID_AAC, 1024},  {kSubtypeWaveMp3, AV_CODEC_ID_MP3, 1152},
    {kSubtypeWaveMp2, AV_CODEC_ID_MP2, 1152},  {kSubtypeWaveAc3, AV_CODEC_ID_AC3, 1536},
    {kSubtypeOtherAc3, AV_CODEC_ID_AC3, 1536}, {MEDIASUBTYPE_DOLBY_AC3, AV_CODEC_ID_AC3, 1536},
    {kSubtypeWaveDts, AV_CODEC_ID_DTS, 512},   {MEDIASUBTYPE_DTS, AV_CODEC_ID_DTS, 512}};

// What a media type says about a track.
struct Description {
    AVCodecParameters codec{.codec_type = AVMEDIA_TYPE_UNKNOWN,
                            .format = -1,
                            .profile = FF_PROFILE_UNKNOWN,
                            .level = FF_LEVEL_UNKNOWN};
    AVRational period; // Of a picture or of a sample of sound.
    Bytes headers;
    std::size_t lengthSize = 0; // Before each H.264 NAL unit; 0 for start codes.
};

// Appends NAL units that have their lengths before them, with start codes in their place.
bool AppendAnnexB(Bytes& to, std::span<const BYTE> units, std::size_t lengthSize)
{
    while (units.size() >= lengthSize) {
        std::size_t length = 0;
        for (const BYTE byte : units.first(lengthSize))
            length = length << 8 | byte;
        units = units.subspan(lengthSize);
        if (length > units.size())
            return false;
        to.insert(to.end(), {0, 0, 0, 1});
        to.insert(to.end(), units.begin(), units.begin() + static_cast<std::ptrdiff_t>(length));
        units = units.subspan(length);
    }
    return true;
}

template <class Header>
bool DescribePicture(Description& track, const Header& header)
{
    AVCodecParameters& codec = track.codec;
    if (header.AvgTimePerFrame < 1000 || header.bmiHeader.biWidth <= 0 ||
        header.bmiHeader.biHeight <= 0)
        return false;
    codec.codec_type = AVMEDIA_TYPE_VIDEO;
    codec.width = header.bmiHeader.biWidth;
    codec.height = header.bmiHeader.biHeight;
    codec.bit_rate = header.dwBitRate;
    codec.sample_aspect_ratio = {0, 1};
    track.period = av_inv_q(FrameRateOf(header.AvgTimePerFrame));
    if constexpr (std::is_same_v<Header, VIDEOINFOHEADER2>) {
        if (header.dwPictAspectRatioY != 0)
            av_reduce(&codec.sample_aspect_ratio.num, &codec.sample_aspect_ratio.den,
                      std::int64_t{header.dwPictAspectRatioX} * codec.height,
                      std::int64_t{header.dwPictAspectRatioY} * codec.width, 0xFFFF);
    }
    return true;
}

bool DescribeVideo(Description& track, const AM_MEDIA_TYPE& type)
{
    if (const auto* header = FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo))
        return DescribePicture(track, *header);
    if (const auto* header = FormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2))
        return DescribePicture(track, *header);
    const auto* info = FormatAs<MPEG2VIDEOINFO>(type, FORMAT_MPEG2Video);
    if (!info || !DescribePicture(track, info->hdr))
        return false;
    auto headers = FormatBytes(type).subspan(offsetof(MPEG2VIDEOINFO, dwSequenceHeader));
    if (info->cbSequenceHeader > headers.size())
        return false;
    headers = headers.first(info->cbSequenceHeader);
    if (type.subtype != kSubtypeAVC1) {
        track.headers.assign(headers.begin(), headers.end());
        return true;
    }
    track.lengthSize = info->dwFlags;
    return info->dwFlags >= 1 && info->dwFlags <= 4 && AppendAnnexB(track.headers, headers, 2);
}

bool DescribeAudio(Description& track, const AM_MEDIA_TYPE& type)
{
    const auto* wave = FormatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx);
    if (!wave || wave->nChannels == 0 || wave->nSamplesPerSec == 0 ||
        wave->nSamplesPerSec > INT_MAX)
        return false;
    AVCodecParameters& codec = track.codec;
    codec.codec_type = AVMEDIA_TYPE_AUDIO;
    codec.sample_rate = static_cast<int>(wave->nSamplesPerSec);
    codec.bit_rate = std::int64_t{wave->nAvgBytesPerSec} * 8;
    av_channel_layout_default(&codec.ch_layout, wave->nChannels);
    track.period = {1, codec.sample_rate};
    if (const auto pcm = SoundFormat::Of(type)) {
        constexpr AVCodecID kIntegers[] = {AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_S16LE,
                                           AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE};
        codec.codec_id = !pcm->floating    ? kIntegers[pcm->bits / 8 - 1]
                         : pcm->bits == 32 ? AV_CODEC_ID_PCM_F32LE
                                           : AV_CODEC_ID_PCM_F64LE;
        codec.ch_layout = pcm->Layout();
        codec.bits_per_coded_sample = pcm->bits;
        codec.block_align = pcm->FrameBytes();
    } else if (codec.codec_id == AV_CODEC_ID_AAC) {
        const auto extra = FormatBytes(type).subspan(sizeof *wave);
        track.headers.assign(extra.begin(), extra.begin() + std::min<std::ptrdiff_t>(
                                                                wave->cbSize, std::ssize(extra)));
    }
    return true;
}

std::optional<Description> Describe(const AM_MEDIA_TYPE& type)
{
    Description track;
    const Codec* known = std::ranges::find(kCodecs, type.subtype, &Codec::subtype);
    if (known != std::end(kCodecs)) {
        track.codec.codec_id = known->id;
        track.codec.frame_size = known->frameSize;
    } else if (type.formattype == FORMAT_MPEG2Video &&
               type.subtype == FourccSubtype(type.subtype.Data1)) {
        track.codec.codec_id = AV_CODEC_ID_MPEG4; // Under a code of the profile's choice.
    }
    const bool described = type.majortype == MEDIATYPE_Video
                               ? DescribeVideo(track, type)
                               : type.majortype == MEDIATYPE_Audio && DescribeAudio(track, type);
    if (!described || avcodec_get_type(track.codec.codec_id) != track.codec.codec_type)
        return {};
    return track;
}

void Label(AVStream& stream, const TrackLabel& label)
{
    const std::pair<const char*, const std::string&> tags[] = {{"language", label.language},
                                                               {"title", label.title}};
    for (const auto& [key, value] : tags) {
        if (!value.empty())
            Check(av_dict_set(&stream.metadata, key, value.c_str(), 0), "naming a track");
    }
}

const AVOutputFormat* FormatOf(ContainerKind kind)
{
    return av_guess_format(kFormatNames[static_cast<int>(kind)], nullptr, nullptr);
}

} // namespace

struct Container::Track : Description {
    struct CloseParser {
        void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
    };

    Bytes extradata; // What the header says of the codec.
    unsigned codecTag = 0;
    TrackLabel label;
    AVStream* stream = nullptr; // Once the file is begun with this track.
    bool begun = false;         // Whether it has given a packet.
    bool ended = false;
    std::int64_t count = 0; // Of periods written.
    REFERENCE_TIME origin = 0;
    // For sound whose samples may be cut anywhere.
    std::unique_ptr<AVCodecParserContext, CloseParser> parser;
    CodecContext parserState;
};

void Container::Free::operator()(AVFormatContext* format) const
{
    avformat_free_context(format);
}

void Container::Free::operator()(AVIOContext* io) const
{
    av_freep(&io->buffer);
    avio_context_free(&io);
}

bool Container::CanHold(ContainerKind kind, const AM_MEDIA_TYPE& type)
{
    const auto track = Describe(type);
    return track &&
           avformat_query_codec(FormatOf(kind), track->codec.codec_id, FF_COMPLIANCE_NORMAL) == 1;
}

Container::Container(ContainerKind kind, IStream* stream, std::span<const CMediaType> types,
                     std::span<const TrackLabel> labels)
    : m_kind(kind), m_stream(stream),
      m_io(Allocated(avio_alloc_context(static_cast<BYTE*>(Allocated(av_malloc(kIoBufferSize))),
                                        kIoBufferSize, 1, this, nullptr, WriteBytes, SeekTo))),
      m_format(Allocated(avformat_alloc_context()))
{
    m_format->oformat = FormatOf(kind);
    m_format->pb = m_io.get();
    for (const CMediaType& type : types) {
        Track& track = m_tracks.emplace_back(Track{Describe(type).value()});
        const AVCodecParameters& codec = track.codec;
        track.extradata = track.headers;
        if (kind == ContainerKind::Avi && codec.codec_id == AV_CODEC_ID_MPEG4)
            track.codecTag = type.subtype.Data1;
        if (const std::size_t index = m_tracks.size() - 1; index < labels.size())
            track.label = labels[index];
        if (codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.frame_size != 0 &&
            codec.codec_id != AV_CODEC_ID_AAC) {
            track.parser.reset(Allocated(av_parser_init(codec.codec_id)));
            track.parserState.reset(Allocated(avcodec_alloc_context3(nullptr)));
            track.parserState->codec_id = codec.codec_id;
        }
    }
}

// Matroska and FLV want the parameter sets of H.264 in their header, and a byte stream may bring
// them only with its first picture.
bool Container::AwaitsHeaders(const Track& track) const
{
    return m_kind != ContainerKind::Avi && track.codec.codec_id == AV_CODEC_ID_H264 &&
           track.extradata.empty();
}

// Whether the file knows whether it holds the track, and all that its header says of it.
bool Container::IsSettled(const Track& track) const
{
    return track.begun ? !AwaitsHeaders(track) : track.ended;
}

void Container::StartWhenSettled()
{
    const auto settled = [&](const Track& track) { return IsSettled(track); };
    if (!m_started && (m_heldBytes > kMostHeldBytes || std::ranges::all_of(m_tracks, settled)))
        Start();
}

// Begins the file with every track that has begun or may yet, and writes nothing without one.
void Container::Start()
{
    m_started = true;
    for (Track& track : m_tracks) {
        if (track.begun || !track.ended)
            AddStream(track);
    }
    m_heldBytes = 0;
    const std::vector<Packet> held = std::exchange(m_held, {});
    if (m_format->nb_streams == 0)
        return;
    CheckWritten(avformat_write_header(m_format.get(), nullptr));
    for (const Packet& packet : held)
        Send(*packet);
}

void Container::AddStream(Track& track)
{
    AVCodecParameters codec = track.codec;
    codec.extradata = track.extradata.empty() ? nullptr : track.extradata.data();
    codec.extradata_size = static_cast<int>(track.extradata.size());
    codec.codec_tag = track.codecTag;
    // The first track of each kind is the file's own, which a player takes, as the MP4 muxer
    // leaves it enabled and the others of its kind not; Matroska marks it as the default.
    const bool first = std::none_of(
        m_format->streams, m_format->streams + m_format->nb_streams,
        [&](const AVStream* other) { return other->codecpar->codec_type == codec.codec_type; });
    AVStream& stream = *Allocated(avformat_new_stream(m_format.get(), nullptr));
    Check(avcodec_parameters_copy(stream.codecpar, &codec), "adding a track");
    Label(stream, track.label);
    stream.disposition = first ? AV_DISPOSITION_DEFAULT : 0;
    stream.time_base = track.period;
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        stream.avg_frame_rate = av_inv_q(track.period);
        stream.sample_aspect_ratio = codec.sample_aspect_ratio;
    }
    track.stream = &stream;
}

// The packet's stream index is its track's place until here.
void Container::Send(AVPacket& packet)
{
    const Track& track = m_tracks[packet.stream_index];
    packet.stream_index = track.stream->index;
    av_packet_rescale_ts(&packet, track.period, track.stream->time_base);
    CheckWritten(av_interleaved_write_frame(m_format.get(), &packet));
}

Container::~Container() = default;

void Container::Write(std::size_t index, std::span<const BYTE> data,
                      const AM_SAMPLE2_PROPERTIES& sample)
{
    Track& track = m_tracks[index];
    const AVCodecParameters& codec = track.codec;
    if (data.empty())
        return;
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO)
        WritePicture(track, data, sample);
    else if (track.parser)
        WriteFramedSound(track, data);
    else
        Put(track, data,
            codec.frame_size != 0 ? codec.frame_size : std::ssize(data) / codec.block_align, 0,
            true);
}

void Container::End(std::size_t track)
{
    m_tracks[track].ended = true;
    StartWhenSettled();
}

REFERENCE_TIME Container::Length(std::size_t track) const
{
    return av_rescale_q(m_tracks[track].count, m_tracks[track].period, kUnit);
}

std::size_t Container::Finish()
{
    for (Track& track : m_tracks) {
        // What the parser still holds of a track that was stopped, rather than ended, is a frame
        // cut short, which players would stumble on.
        if (track.parser && track.ended)
            WriteFramedSound(track, {});
        track.ended = true;
    }
    if (!m_started)
        Start();
    if (m_format->nb_streams != 0)
        CheckWritten(av_write_trailer(m_format.get()));
    const auto lacking = [](const Track& track) { return !track.stream || !track.begun; };
    return static_cast<std::size_t>(std::ranges::count_if(m_tracks, lacking));
}

void Container::WritePicture(Track& track, std::span<const BYTE> data,
                             const AM_SAMPLE2_PROPERTIES& sample)
{
    constexpr std::int64_t kLongestDelay = 16;
    const bool key = sample.dwSampleFlags & AM_SAMPLE_SPLICEPOINT;
    // AVI keeps neither headers that players would find nor the order of showing.
    const bool avi = m_kind == ContainerKind::Avi;
    Bytes picture = avi && key ? track.headers : Bytes{};
    if (track.lengthSize == 0)
        picture.insert(picture.end(), data.begin(), data.end());
    else if (!AppendAnnexB(picture, data, track.lengthSize))
        Fail("an H.264 unit is longer than its sample");

    // libavformat picks the parameter sets out of it, if the file is not yet begun.
    if (AwaitsHeaders(track))
        track.extradata = picture;

    if (track.count == 0)
        track.origin = sample.tStart;
    std::int64_t delay = 0;
    if (!avi && sample.dwSampleFlags & AM_SAMPLE_TIMEVALID)
        delay = av_rescale_q(av_sat_sub64(sample.tStart, track.origin), kUnit, track.period) -
                track.count;
    // Times that have left the count, as after a seek, are taken up afresh.
    if (delay < -1 || delay > kLongestDelay) {
        track.origin += av_rescale_q(delay, track.period, kUnit);
        delay = 0;
    }
    Put(track, picture, 1, delay, key);
}

// No data ends the stream.
void Container::WriteFramedSound(Track& track, std::span<const BYTE> data)
{
    Bytes padded(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::ranges::copy(data, padded.begin());
    data = std::span{padded}.first(data.size());
    do {
        std::uint8_t* frame = nullptr;
        int size = 0;
        data = data.subspan(av_parser_parse2(track.parser.get(), track.parserState.get(), &frame,
                                             &size, data.data(), static_cast<int>(data.size()),
                                             AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0));
        const int duration = track.parser->duration;
        if (size > 0)
            Put(track, {frame, static_cast<std::size_t>(size)},
                duration > 0 ? duration : track.codec.frame_size, 0, true);
    } while (!data.empty());
}

// `delay` is how many periods after its place in the count the packet is shown.
void Container::Put(Track& track, std::span<const BYTE> data, std::int64_t duration,
                    std::int64_t delay, bool key)
{
    // A track that the file was begun without.
    if (m_started && !track.stream)
        return;
    const AVCodecID id = track.codec.codec_id;
    const bool reorders =
        m_kind != ContainerKind::Avi && (id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_MPEG4);
    const Packet packet{Allocated(av_packet_alloc())};
    packet->data = const_cast<BYTE*>(data.data()); // Not ours to give: libavformat copies it.
    packet->size = static_cast<int>(data.size());
    packet->stream_index = static_cast<int>(&track - m_tracks.data());
    packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    packet->dts = track.count - (reorders ? 1 : 0);
    packet->pts = std::max(track.count + delay, packet->dts);
    packet->duration = duration;
    track.count += duration;
    track.begun = true;
    track.ended = false;
    if (m_started)
        return Send(*packet);
    m_held.emplace_back(Allocated(av_packet_clone(packet.get())));
    m_heldBytes += data.size();
    StartWhenSettled();
}

void Container::CheckWritten(int status)
{
    ThrowHError(m_streamFailure);
    Check(status, "writing the file");
}

int Container::WriteBytes(void* self, std::uint8_t* data, int size)
{
    auto& container = *static_cast<Container*>(self);
    ULONG written = 0;
    const HRESULT hr = container.m_stream->Write(data, size, &written);
    if (SUCCEEDED(hr) && written == static_cast<ULONG>(size))
        return size;
    container.m_streamFailure = FAILED(hr) ? hr : STG_E_MEDIUMFULL;
    return AVERROR(EIO);
}

std::int64_t Container::SeekTo(void* self, std::int64_t offset, int origin)
{
    if (origin != SEEK_SET)
        return AVERROR(ENOSYS);
    auto& container = *static_cast<Container*>(self);
    LARGE_INTEGER place{};
    place.QuadPart = offset;
    const HRESULT hr = container.m_stream->Seek(place, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        return offset;
    container.m_streamFailure = hr;
    return AVERROR(EIO);
}

} // namespace zelto::companion

#include "host/file_source.h"

#include "baseclasses/scope_guard.h"

#include <dvdmedia.h>

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace zelto::host {
namespace {

// Enough for the decoder to run beside the encoder when the pictures pass through unchanged.
constexpr LONG kBuffers = 8;
constexpr LONG kAlignment = 64;
// Keeps a forged stamp from overflowing.
constexpr REFERENCE_TIME kFar = CSourceSeeking::Segment::kEndless / 2;
constexpr LONG kSoundBufferBytes = 64 * 1024;

std::string TagOf(const AVStream& stream, const char* key)
{
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, key, nullptr, 0);
    return tag ? tag->value : "";
}

// Whether a decoder opened from the header's description decodes as one opened from the probed
// description would: all is the same, but what the probe learns from the first pictures, which
// the decoder learns from them as well.
bool DecodesAlike(const AVCodecParameters& header, const AVCodecParameters& probed)
{
    const auto learned = [](auto fromHeader, auto fromProbe, auto unknown) {
        return fromHeader == fromProbe || fromHeader == unknown;
    };
    const std::span<const uint8_t> extra{header.extradata, std::size_t(header.extradata_size)};
    return header.codec_type == probed.codec_type && header.codec_id == probed.codec_id &&
           header.codec_tag == probed.codec_tag && header.width == probed.width &&
           header.height == probed.height && header.video_delay == probed.video_delay &&
           header.bit_rate == probed.bit_rate &&
           header.bits_per_coded_sample == probed.bits_per_coded_sample &&
           std::ranges::equal(extra,
                              std::span{probed.extradata, std::size_t(probed.extradata_size)}) &&
           learned(header.format, probed.format, -1) &&
           learned(header.bits_per_raw_sample, probed.bits_per_raw_sample, 0) &&
           learned(header.profile, probed.profile, FF_PROFILE_UNKNOWN) &&
           learned(header.level, probed.level, FF_LEVEL_UNKNOWN) &&
           (av_cmp_q(header.sample_aspect_ratio, probed.sample_aspect_ratio) == 0 ||
            header.sample_aspect_ratio.num == 0) &&
           learned(header.field_order, probed.field_order, AV_FIELD_UNKNOWN) &&
           learned(header.color_range, probed.color_range, AVCOL_RANGE_UNSPECIFIED) &&
           learned(header.color_primaries, probed.color_primaries, AVCOL_PRI_UNSPECIFIED) &&
           learned(header.color_trc, probed.color_trc, AVCOL_TRC_UNSPECIFIED) &&
           learned(header.color_space, probed.color_space, AVCOL_SPC_UNSPECIFIED) &&
           learned(header.chroma_location, probed.chroma_location, AVCHROMA_LOC_UNSPECIFIED);
}

// The main video of a file whose header times every packet, decoding from the moment the header
// has been read: the probe that reads the rest of the file's description decodes the first
// pictures on one thread, and for a camera's file that is most of its time.
struct EarlyPictures {
    Reading reading;
    int stream = 0;
    AVRational timeBase{};
    std::size_t streams = 0;
    Av<AVCodecParameters> opened; // as the decoder was opened, before the reader read on

    // Whether the probed file has this stream for its main video, with the same description.
    bool Fits(const Reader& probed, const StreamPlan& plan) const
    {
        const std::span<AVStream* const> described = probed.Streams();
        return plan.type.majortype == MEDIATYPE_Video && plan.stream == stream &&
               described.size() == streams &&
               av_cmp_q(described[stream]->time_base, timeBase) == 0 &&
               DecodesAlike(*opened, *described[stream]->codecpar);
    }
};

EarlyPictures DecodeEarly(const std::string& path)
{
    EarlyPictures early;
    try {
        auto reader = std::make_unique<Reader>(path, Reader::Depth::Header);
        const AVStream* video = reader->HeaderTimesAll() ? reader->MainVideo() : nullptr;
        if (!video)
            return {};
        early.stream = video->index;
        early.timeBase = video->time_base;
        early.streams = reader->Streams().size();
        early.opened = Own(avcodec_parameters_alloc());
        CheckAv(avcodec_parameters_copy(early.opened.get(), video->codecpar), "out of memory");
        auto decoder = std::make_unique<Decoder>(*reader, early.stream);
        early.reading.ahead =
            std::make_unique<PicturesAhead>(*decoder, PicturesAhead::Conversion::Awaited);
        early.reading.decoder = std::move(decoder);
        early.reading.reader = std::move(reader);
    } catch (const Failure&) {
        // The reader that probes meets the same fault, and tells of it.
        return {};
    }
    return early;
}

// The sound streams that may be encoded, in the order in which they are: those that the file marks
// as its own first, as a player takes them, and then the others, each in the file's order.
std::vector<const AVStream*> SoundInTurn(const Reader& reader)
{
    std::vector<const AVStream*> sound;
    std::ranges::copy_if(reader.Streams(), std::back_inserter(sound), [&](const AVStream* stream) {
        return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !reader.CutOff(*stream);
    });
    std::ranges::stable_partition(
        sound, [](const AVStream* stream) { return stream->disposition & AV_DISPOSITION_DEFAULT; });
    return sound;
}

// Text of the file's own goes to a terminal without the bytes that would control it.
std::string Printable(std::string text)
{
    std::ranges::replace_if(
        text, [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }, '?');
    return text;
}

// "audio stream 2 (eng, "Commentary")": its number in the file, and what the file calls it.
std::string NameOf(const AVStream& stream)
{
    const std::string language = Printable(TagOf(stream, "language"));
    const std::string title = Printable(TagOf(stream, "title"));
    std::string labels = language == "und" ? "" : language;
    if (!title.empty())
        labels += (labels.empty() ? "\"" : ", \"") + title + '"';
    const std::string name = "audio stream " + std::to_string(stream.index);
    return labels.empty() ? name : name + " (" + labels + ')';
}

} // namespace

FilePin::FilePin(CSource& source, Pacer& pacer, std::string path, StreamPlan plan,
                 const Reader& file, Reading reading)
    : Implements(source, L"Stream " + std::to_wstring(plan.stream)), m_pacer(pacer),
      m_paced(pacer.Add(plan.type.majortype == MEDIATYPE_Video ? Pacer::Kind::Pictures
                                                               : Pacer::Kind::Sound)),
      m_path(std::move(path)), m_plan(std::move(plan)), m_isFirst(source.GetPinCount() == 0),
      m_language(TagOf(*file.Streams()[m_plan.stream], "language")),
      m_title(TagOf(*file.Streams()[m_plan.stream], "title"))
{
    SetSegment({.stop = file.Duration(), .duration = file.Duration()});
    if (!reading.ahead) {
        // Any stream but the first opens its decoder when it first starts, with its reader.
        if (reading.reader && m_isFirst)
            Open(std::move(reading.reader));
        else
            m_reader = std::move(reading.reader);
        return;
    }
    m_reader = std::move(reading.reader);
    m_stream = m_reader->Streams()[m_plan.stream];
    m_decoder = std::move(reading.decoder);
    m_ahead = std::move(reading.ahead);
    m_ahead->Convert(m_plan.conversion);
}

FilePin::~FilePin() = default;

void FilePin::DecodeAhead()
{
    if (m_decoder && !m_ahead && Type().majortype == MEDIATYPE_Video)
        m_ahead = std::make_unique<PicturesAhead>(*m_decoder, PicturesAhead::Conversion::Known);
}

void FilePin::Open(std::unique_ptr<Reader> reader)
{
    m_ahead.reset();
    m_decoder.reset();
    m_reader = reader ? std::move(reader) : std::make_unique<Reader>(m_path);
    if (m_plan.stream >= std::ssize(m_reader->Streams()))
        throw Failure(m_path + " has changed", VFW_E_INVALID_FILE_FORMAT);
    m_stream = m_reader->Streams()[m_plan.stream];
    if (!m_isFirst)
        m_reader->ReadOnly(m_plan.stream);
    if (!m_plan.conversion.empty())
        m_decoder = std::make_unique<Decoder>(*m_reader, m_plan.stream, m_plan.conversion);
}

std::string FilePin::Description() const
{
    const std::string kind = Type().majortype == MEDIATYPE_Video ? "video" : "audio";
    return "the " + kind + " stream " + std::to_string(m_plan.stream) + " of " + m_path;
}

HRESULT FilePin::GetMediaType(int position, CMediaType& type)
{
    type = Type();
    return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
}

HRESULT FilePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    const LONG bytes = Type().majortype == MEDIATYPE_Video ? Type().lSampleSize : kSoundBufferBytes;
    return RequireBuffers(allocator, Covering(request, {kBuffers, bytes, kAlignment}));
}

HRESULT FilePin::Inactive()
{
    m_pacer.Leave(m_paced);
    const HRESULT hr = Implements::Inactive();
    // The stream's thread has ended, and no picture is wanted until the next start.
    m_ahead.reset();
    m_picture.reset();
    return hr;
}

void FilePin::Pace()
{
    m_pacer.Start(m_paced, CurrentSegment().start);
}

HRESULT FilePin::ChangeStart()
{
    m_pacer.Leave(m_paced);
    return Restart();
}

HRESULT FilePin::OnThreadStartPlay()
{
    const bool again = std::exchange(m_started, true);
    const Segment segment = CurrentSegment();
    // Not every format can seek back to its very first packet. What was decoded ahead before the
    // first start is of no use to a start further on, and the decoder has gone past it.
    if (again || (m_ahead && segment.start > 0))
        Open(nullptr);
    else if (!m_stream)
        Open(std::move(m_reader));
    if (segment.start > 0)
        m_reader->Seek(segment.start);
    m_position = m_origin = segment.start;
    m_next = 0;
    m_soundLeft = {};
    m_picture.reset();
    m_damage = Damage::None;
    m_pacer.Start(m_paced, segment.start);
    DeliverNewSegment(segment.start, segment.stop, segment.rate);
    return S_OK;
}

void FilePin::OnThreadEnd()
{
    // Whatever ends the thread lets the others go on without the stream: its end, a failure, or
    // a filter downstream that takes no more.
    m_pacer.Leave(m_paced);
}

HRESULT FilePin::FillBuffer(IMediaSample* sample)
{
    // The stream ends here without waiting for the end of stream to pass downstream.
    ScopeGuard left([&] { m_pacer.Leave(m_paced); });
    const HRESULT hr = Fill(sample);
    if (hr == S_OK)
        left.Dismiss();
    return hr;
}

HRESULT FilePin::Fill(IMediaSample* sample)
{
    const auto fill = !m_decoder                            ? &FilePin::FillPacket
                      : Type().majortype == MEDIATYPE_Video ? &FilePin::FillPicture
                                                            : &FilePin::FillSound;
    std::optional<Interval> time;
    do
        time = (this->*fill)(sample);
    while (time && m_origin > 0 && time->stop <= m_origin && !IsStopRequested());
    if (!time)
        return End();
    if (m_pacer.Await(m_paced, time->start, time->stop) == Pacer::Verdict::Cut)
        return S_FALSE;
    // A picture that would be shown past a cut is shown until the cut, where the others end.
    if (const std::optional<REFERENCE_TIME> cut = m_pacer.CutAt(); cut && m_picture)
        time->stop = std::min(time->stop, *cut);
    // The stated length may be a guess, so only a stop that somebody has set cuts the stream.
    const Segment segment = CurrentSegment();
    if (IsStopRequested() || (segment.stop != segment.duration && time->start >= segment.stop))
        return S_FALSE;

    m_position = time->stop;
    REFERENCE_TIME start = time->start - m_origin, stop = time->stop - m_origin;
    RETURN_IF_FAILED(sample->SetSyncPoint(TRUE));
    return sample->SetTime(&start, &stop);
}

HRESULT FilePin::End()
{
    const bool skipped = m_decoder && m_decoder->Skipped();
    // A movie's last samples that hold only zeros, where the decoder could not read what it met,
    // were never written: nothing readable follows.
    m_unwritten = skipped ? m_reader->ZerosOf(m_plan.stream) : "";
    if (m_unwritten.empty() && m_reader->EndedEarly())
        m_unwritten = m_reader->EndSaid();
    if (m_reader->EndedEarly() || (skipped && m_position == m_origin) || !m_unwritten.empty())
        m_damage = Damage::EndedEarly;
    else if (skipped || m_reader->PassedOver())
        m_damage = Damage::PartsSkipped;
    return S_FALSE;
}

REFERENCE_TIME FilePin::TimeOf(int64_t stamp) const
{
    return std::clamp(stamp == AV_NOPTS_VALUE ? m_next : m_reader->TimeOf(*m_stream, stamp), -kFar,
                      kFar);
}

FilePin::Interval FilePin::Place(int64_t stamp, REFERENCE_TIME duration)
{
    const REFERENCE_TIME start = TimeOf(stamp);
    m_next = start + std::clamp<REFERENCE_TIME>(duration, 0, kFar);
    return {start, m_next};
}

std::optional<FilePin::Interval> FilePin::FillPicture(IMediaSample* sample)
{
    if (!m_picture || m_picture->left.start >= m_picture->left.stop)
        m_picture = NextPicture();
    if (!m_picture)
        return {};
    const AVFrame& frame = *m_picture->frame;
    // YV12 has its colour planes the other way round.
    const uint8_t* planes[4] = {frame.data[0], frame.data[2], frame.data[1]};
    const int strides[4] = {frame.linesize[0], frame.linesize[2], frame.linesize[1]};
    const std::span<BYTE> buffer = SampleBuffer(sample);
    ThrowHError(sample->SetActualDataLength(
        CheckAv(av_image_copy_to_buffer(buffer.data(), static_cast<int>(buffer.size()), planes,
                                        strides, AV_PIX_FMT_YUV420P, frame.width, frame.height, 1),
                "cannot copy a picture")));
    Interval& left = m_picture->left;
    const Interval piece{left.start, std::min(left.stop, left.start + kLongestPiece)};
    left.start = piece.stop;
    return piece;
}

std::optional<FilePin::Picture> FilePin::NextPicture()
{
    if (!m_ahead)
        m_ahead = std::make_unique<PicturesAhead>(*m_decoder, PicturesAhead::Conversion::Known);
    Av<AVFrame> frame = m_ahead->Next();
    if (!frame)
        return {};
    // The last picture lasts as its file states, and at least a frame's time; the last of a slide
    // show may state much more.
    const REFERENCE_TIME stated = av_rescale_q(frame->pkt_duration, m_stream->time_base, kTimeUnit);
    const Interval time = Place(
        frame->pts,
        std::max(stated, FormatAs<VIDEOINFOHEADER2>(Type(), FORMAT_VideoInfo2)->AvgTimePerFrame));
    Picture picture{std::move(frame), time};
    // Any other lasts until the next begins, as the frame-rate converter downstream fills it out,
    // whatever its file states: a file of variable rate may state a frame's time for a picture
    // shown for minutes.
    if (const AVFrame* next = m_ahead->Peek(); next && next->pts != AV_NOPTS_VALUE) {
        const REFERENCE_TIME nextStart = TimeOf(next->pts);
        if (nextStart > time.start)
            picture.left.stop = nextStart;
    }
    // After a seek into a long one, its pieces before the start are of no use, but for one that
    // passes it on to the filters downstream, as a whole picture would.
    if (m_origin > 0)
        picture.left.start =
            std::max(time.start, std::min(m_origin, picture.left.stop - kLongestPiece));
    return picture;
}

std::optional<FilePin::Interval> FilePin::FillSound(IMediaSample* sample)
{
    const WAVEFORMATEX& wave = *FormatAs<WAVEFORMATEX>(Type(), FORMAT_WaveFormatEx);
    int64_t stamp = AV_NOPTS_VALUE;
    if (m_soundLeft.empty()) {
        const AVFrame* frame = m_decoder->Next();
        if (!frame)
            return {};
        m_soundLeft = {frame->data[0], std::size_t(frame->nb_samples) * wave.nBlockAlign};
        stamp = frame->pts;
    }
    const std::size_t count =
        std::min(m_soundLeft.size(), SampleBuffer(sample).size()) / wave.nBlockAlign;
    ThrowHError(SetSampleData(sample, m_soundLeft.first(count * wave.nBlockAlign)));
    m_soundLeft = m_soundLeft.subspan(count * wave.nBlockAlign);
    return Place(stamp, av_rescale(count, kUnitsPerSecond, wave.nSamplesPerSec));
}

std::optional<FilePin::Interval> FilePin::FillPacket(IMediaSample* sample)
{
    const Av<AVPacket> packet = Own(av_packet_alloc());
    if (!m_reader->Read(m_plan.stream, *packet))
        return {};
    ThrowHError(SetSampleData(sample, {packet->data, std::size_t(packet->size)}));
    const AVRational timeBase = m_reader->Streams()[m_plan.stream]->time_base;
    return Place(packet->pts, av_rescale_q(packet->duration, timeBase, kTimeUnit));
}

FileSource::FileSource(const std::string& path, std::span<const AudioSubtypes> audio)
    : CSource(nullptr, GUID_NULL)
{
    auto reader = std::make_unique<Reader>(path, Reader::Depth::Header);
    EarlyPictures early = reader->HeaderTimesAll() ? DecodeEarly(path) : EarlyPictures{};
    reader->Probe();
    std::vector<StreamPlan> plans;
    if (AVStream* video = reader->MainVideo())
        plans.push_back(PlanVideo(*reader, *video));
    for (auto subtypes = audio.begin(); const AVStream* stream : SoundInTurn(*reader)) {
        if (subtypes == audio.end())
            m_leftOut.push_back(NameOf(*stream));
        else if (std::optional<StreamPlan> plan = PlanAudio(*stream, *subtypes++))
            plans.push_back(std::move(*plan));
        else
            throw Failure(std::string("the profile does not encode audio, and cannot pass on ") +
                              avcodec_get_name(stream->codecpar->codec_id),
                          VFW_E_TYPE_NOT_ACCEPTED);
    }
    m_subtitlesLeftOut = int(std::ranges::count_if(reader->Streams(), [](const AVStream* stream) {
        return stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    }));
    if (plans.empty())
        throw reader->IsShorterThanStated()
            ? CutShort(path, reader->WhatIsCut())
            : Failure(path + " has neither video nor audio", VFW_E_INVALID_FILE_FORMAT);
    m_cutSaid = reader->WhatIsCut();
    m_statesFrames = std::ranges::any_of(plans, [&](const StreamPlan& plan) {
        return reader->Streams()[plan.stream]->nb_frames > 0;
    });
    // The first pin takes over the reader, and the others open their own; where the main video is
    // decoding already, it keeps its reader, and the first audio stream takes this one.
    const Reader& file = *reader;
    std::vector<Reading> readings(plans.size());
    if (early.reading.ahead && early.Fits(*reader, plans.front())) {
        early.reading.reader->TakeTimesOf(*reader);
        readings.front() = std::move(early.reading);
        if (readings.size() > 1)
            readings[1].reader = std::move(reader);
    } else {
        // Destroyed as a whole, its decoding stops before its decoder and reader go.
        const EarlyPictures unused = std::move(early);
        readings.front().reader = std::move(reader);
    }
    for (std::size_t i = 0; i < plans.size(); ++i)
        m_pins.push_back(
            &AddStream<FilePin>(m_pacer, path, std::move(plans[i]), file, std::move(readings[i])));
    m_pins.front()->DecodeAhead();
}

STDMETHODIMP FileSource::Pause()
{
    // Every stream that is to run holds back the others from the start, not only once its thread
    // has begun.
    if (IsStopped()) {
        m_pacer.Begin();
        for (FilePin* pin : m_pins) {
            if (pin->IsConnected())
                pin->Pace();
        }
    }
    return CSource::Pause();
}

bool FileSource::LacksWhatItStates() const
{
    return (Duration() > 0 || m_statesFrames) && std::ranges::none_of(m_pins, &FilePin::ReadAny);
}

Damage FileSource::Found() const
{
    return std::ranges::max(m_pins, {}, &FilePin::Found)->Found();
}

std::string FileSource::WhatIsCut() const
{
    if (!m_cutSaid.empty())
        return m_cutSaid;
    // Streams that lie side by side in the file lose their ends together.
    std::string said;
    for (const FilePin* pin : m_pins) {
        // Where the file itself ends early, each stream's reader says so alike.
        if (pin->Found() == Damage::EndedEarly && !pin->Unwritten().empty() &&
            said.find(pin->Unwritten()) == said.npos)
            said += (said.empty() ? "" : ", and ") + pin->Unwritten();
    }
    return said.empty() ? said : said + ", as a file that was never wholly written";
}

} // namespace zelto::host

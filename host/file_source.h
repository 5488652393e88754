// A source filter for any file that FFmpeg's libraries read. Each stream has its own pin, thread
// and reader, and the streams keep in step with each other (host/pacing.h), as if one thread read
// them all in the file's order.
// A video stream decodes on one more thread, so that decoding runs beside the filters downstream;
// it starts as the source is made, so the decoder's first pictures come while the graph is built.
// In an MP4 or QuickTime file it starts as soon as the header is read, beside the probe that
// learns the rest of the file's description, whose work is mostly decoding the first picture too;
// that probe's reader then serves the first audio stream. The other streams open their readers on
// their own threads, when they first start.
#pragma once

#include "baseclasses/seeking.h"
#include "baseclasses/source.h"
#include "host/pacing.h"
#include "host/pictures_ahead.h"
#include "host/stream_types.h"

namespace zelto::host {

/// What a pin has found wrong with its stream since it last started, the worse further down.
enum class Damage { None, PartsSkipped, EndedEarly };

/// How far a stream's reading has got before its pin is made: nowhere, a reader, or a reader whose
/// decoder is decoding ahead.
struct Reading {
    std::unique_ptr<Reader> reader;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<PicturesAhead> ahead;
};

class FilePin : public Implements<CSourceStream, CSourceSeeking> {
public:
    /// A picture that lasts longer goes out in pieces of at most this length, the same picture in
    /// each; it lasts until the next one begins, whatever its file states. The pacer counts a
    /// stream as far as the end of what it has delivered, while the frame-rate converter
    /// downstream fills out a picture's time only once the next one comes, into as many pictures
    /// as that time holds, each of which costs the encoder as much as any other. Delivered whole,
    /// a slide shown for minutes would let the other streams run those minutes ahead of the
    /// pictures that reach the muxer, and an interrupt would wait for it to be filled out to its
    /// end. An interrupt fills out the piece that the converter holds, which is why a piece is no
    /// longer than what the others may run ahead of pictures. Each piece costs the filters before
    /// the converter as much as a picture of its own, a resizer the most, on this stream's thread
    /// (docs/architecture.md gives what that costs).
    static constexpr REFERENCE_TIME kLongestPiece = Pacer::kAheadOfPictures;

    /// `file` describes the stream. The first pin opens the reader that it is given at once; any
    /// other opens its decoder when it starts, and a reader too if it was given none.
    /// One whose pictures are decoding ahead gives their decoder the plan's conversion.
    FilePin(CSource& source, Pacer& pacer, std::string path, StreamPlan plan, const Reader& file,
            Reading reading);
    ~FilePin() override;

    const CMediaType& Type() const { return m_plan.type; }
    /// "the audio stream 1 of in.mkv": the stream's kind and number in the file.
    std::string Description() const;
    /// As the file names them; empty if it does not.
    const std::string& Language() const { return m_language; }
    const std::string& Title() const { return m_title; }

    /// Any thread may ask these two.
    REFERENCE_TIME Position() const { return m_position; }
    Damage Found() const { return m_damage; }

    /// Where the stream's last samples, which could not be decoded, were never written, or where
    /// the file could not be read to its end, in words; asked once the stream has ended.
    const std::string& Unwritten() const { return m_unwritten; }
    /// Whether the stream's reader has given a packet since it last started.
    bool ReadAny() const { return m_reader && m_reader->GaveAny(); }

    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT Inactive() override;

    /// The stream, once it runs, keeps in step with the others from where it is to start.
    void Pace();

    /// A video pin with a reader of its own starts decoding its first pictures. Called once every
    /// pin has been made, as the others read the file's description, which decoding may change.
    void DecodeAhead();

private:
    struct Interval {
        REFERENCE_TIME start;
        REFERENCE_TIME stop;
    };
    /// A picture and what of its time is still to go out; one that lasts long goes out in pieces.
    struct Picture {
        Av<AVFrame> frame;
        Interval left; // of its time, what is still to go out
    };

    HRESULT OnThreadStartPlay() override;
    void OnThreadEnd() override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT ChangeStart() override;

    /// Without a reader, opens the file again.
    void Open(std::unique_ptr<Reader> reader);
    // Each puts the next piece of the stream into the sample, and gives nothing at the end.
    std::optional<Interval> FillPicture(IMediaSample* sample);
    /// The next picture with the time that it is to fill, or nothing at the end.
    std::optional<Picture> NextPicture();
    std::optional<Interval> FillSound(IMediaSample* sample);
    std::optional<Interval> FillPacket(IMediaSample* sample);
    /// Where a packet's or a frame's stamp lies in the file; where it has none, after the last.
    REFERENCE_TIME TimeOf(int64_t stamp) const;
    Interval Place(int64_t stamp, REFERENCE_TIME duration);
    HRESULT Fill(IMediaSample* sample);
    HRESULT End();

    Pacer& m_pacer;
    const Pacer::Stream m_paced;
    const std::string m_path;
    const StreamPlan m_plan;
    const bool m_isFirst; // and so reads all of the file, to see that it is whole
    const std::string m_language;
    const std::string m_title;
    std::atomic<REFERENCE_TIME> m_position = 0;
    std::atomic<Damage> m_damage = Damage::None;
    std::string m_unwritten; // set before m_damage

    // These belong to the stream's thread while there is one.
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<Decoder> m_decoder;
    // The stream itself stays where it is while the reader reads; the reader's list of streams
    // may not, so the stream's thread keeps to this.
    const AVStream* m_stream = nullptr;
    std::unique_ptr<PicturesAhead> m_ahead; // of a video stream, while it has a thread
    std::optional<Picture> m_picture;       // the one going out

    bool m_started = false;
    REFERENCE_TIME m_origin = 0; // the time in the file that is delivered as 0
    REFERENCE_TIME m_next = 0;   // in the file
    std::span<const BYTE> m_soundLeft;
};

class FileSource : public CSource {
public:
    /// The subtypes that one audio stream may have.
    using AudioSubtypes = std::vector<GUID>;

    /// Offers the main video stream, and an audio stream for each entry of `audio`: first those
    /// that the file marks as its default, then the others, each in the file's order.
    /// Throws Failure if the file cannot be read or has nothing to offer.
    FileSource(const std::string& path, std::span<const AudioSubtypes> audio);

    const std::vector<FilePin*>& Streams() const { return m_pins; }
    /// Those of the file beyond the profile's, by number, language and title, as in
    /// "audio stream 2 (eng, "Commentary")".
    const std::vector<std::string>& AudioStreamsLeftOut() const { return m_leftOut; }
    /// Those of the file, which is read for pictures and sound alone.
    int SubtitleStreamsLeftOut() const { return m_subtitlesLeftOut; }
    /// 0 if the file does not say.
    REFERENCE_TIME Duration() const { return m_pins.front()->CurrentSegment().duration; }
    /// Once the streams have ended: whether the file states that they hold anything, a length or
    /// frames, of which not a packet could be read.
    bool LacksWhatItStates() const;
    Damage Found() const;
    /// What a cut in the file's header has taken, in words; empty if it shows none. The streams
    /// whose description it took are not offered. Once the streams have ended, it also tells of
    /// one whose last samples were never written.
    std::string WhatIsCut() const;

    /// Ends every stream at the furthest point that any has delivered to, so that the run comes
    /// to its end soon with all its streams of one length.
    void Cut() { m_pacer.Cut(); }

    STDMETHODIMP Pause() override;

private:
    Pacer m_pacer;
    std::vector<FilePin*> m_pins;
    std::vector<std::string> m_leftOut;
    int m_subtitlesLeftOut = 0;
    std::string m_cutSaid;
    bool m_statesFrames = false;
};

} // namespace zelto::host

// Decodes one stream and brings it into one format, whatever changes along the way. One thread
// calls it; the codec has threads of its own.
#pragma once

#include "host/reader.h"

#include <vector>

namespace zelto::host {

class Decoder {
public:
    /// `conversion` lists libavfilter's filters, each with its options, that make the format; it
    /// may instead come later, by ConvertBy.
    Decoder(Reader& reader, int stream, std::vector<std::string> conversion = {});

    /// Decodes what comes first, which takes nothing that the conversion decides: called before
    /// the conversion is known, and before Next.
    void Begin();
    void ConvertBy(std::vector<std::string> conversion) { m_conversion = std::move(conversion); }

    /// Null at the end, where the codec is closed. The frame lasts until the next call; its `pts`
    /// is the stream's time stamp.
    const AVFrame* Next();
    /// Whether something was passed over because it could not be decoded.
    bool Skipped() const { return m_skipped; }

private:
    bool Decode();
    std::string DescribeDecoded() const;
    void BuildConverter();

    Reader& m_reader;
    const AVStream& m_stream;
    std::vector<std::string> m_conversion;
    Av<AVCodecContext> m_codec;
    const Av<AVPacket> m_packet = Own(av_packet_alloc());
    const Av<AVFrame> m_frame = Own(av_frame_alloc());
    bool m_skipped = false;
    bool m_ended = false;
    bool m_begun = false; // and what Begin decoded has yet to be converted

    Av<AVFilterGraph> m_converter;
    std::string m_convertedFormat;
    AVFilterContext* m_entry = nullptr;
    AVFilterContext* m_exit = nullptr;
};

} // namespace zelto::host

// Decodes a video stream's next pictures on a thread of its own, beside the stream's thread, which
// is busy with the filters downstream. It has the decoder, and the decoder's reader, to itself
// while it runs. The stream's thread takes the pictures.
#pragma once

#include "host/decoder.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace zelto::host {

class PicturesAhead {
public:
    /// Whether the decoder has its conversion. One that has none yet decodes its first picture at
    /// once, and goes on once Convert has said how the pictures are to be converted.
    enum class Conversion { Known, Awaited };

    PicturesAhead(Decoder& decoder, Conversion conversion);
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;
    ~PicturesAhead();

    void Convert(std::vector<std::string> conversion);
    /// The next picture, or null at the end. Throws what the decoder threw.
    Av<AVFrame> Next();
    /// The picture that Next is to give, which stays until then; null at the end, or where Next
    /// is to throw.
    const AVFrame* Peek();

private:
    void Decode(Decoder& decoder);

    const bool m_awaiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::vector<std::string>> m_conversion;
    std::deque<Av<AVFrame>> m_pictures;
    bool m_ended = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last, so that it starts when all else is there
};

} // namespace zelto::host

/*
 * Runs the decoder on a second thread that fills a short queue, from which Next takes the pictures
 * in order. One mutex guards the queue and the flags, and one condition variable serves the waits
 * of both sides, so each change notifies all. Under Awaited, a thread that is to call Convert must
 * do so before Next or Peek, or both threads wait for each other.
 */
#include "host/pictures_ahead.h"

#include <utility>

namespace zelto::host {
namespace {

// Decoded pictures waiting for the stream's thread: enough to even out a decoder that delivers in
// bursts, few enough that they take little memory.
constexpr std::size_t kPicturesAhead = 4;

} // namespace

PicturesAhead::PicturesAhead(Decoder& decoder, Conversion conversion)
    : m_awaiting(conversion == Conversion::Awaited), m_thread([this, &decoder] { Decode(decoder); })
{
}

PicturesAhead::~PicturesAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        // Ends either wait of the decoding thread; a decoder call under way still finishes before
        // the join returns.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PicturesAhead::Convert(std::vector<std::string> conversion)
{
    {
        const std::lock_guard lock(m_mutex);
        m_conversion = std::move(conversion);
    }
    m_changed.notify_all();
}

Av<AVFrame> PicturesAhead::Next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_pictures.empty() || m_ended; });
    if (m_pictures.empty()) {
        // Reached only when the queue is empty, so pictures decoded before a failure are handed
        // out first. The exchange clears it: it is thrown once, and later calls give null.
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        return nullptr;
    }
    Av<AVFrame> picture = std::move(m_pictures.front());
    m_pictures.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return picture;
}

const AVFrame* PicturesAhead::Peek()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_pictures.empty() || m_ended; });
    // The decoding thread only adds behind it, which leaves it where it is.
    return m_pictures.empty() ? nullptr : m_pictures.front().get();
}

void PicturesAhead::Decode(Decoder& decoder)
{
    std::exception_ptr failure;
    try {
        if (m_awaiting) {
            decoder.Begin();
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_conversion || m_stopping; });
            if (m_stopping)
                return;
            decoder.ConvertBy(std::move(*m_conversion));
        }
        while (const AVFrame* decoded = decoder.Next()) {
            // Cloned without the lock, so Next is not held up. With four queued, a fifth waits
            // here in hand.
            Av<AVFrame> picture = Own(av_frame_clone(decoded));
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_pictures.size() < kPicturesAhead || m_stopping; });
            if (m_stopping)
                return;
            m_pictures.push_back(std::move(picture));
            lock.unlock();
            m_changed.notify_all();
        }
    } catch (...) {
        // An exception that left the thread's function would end the process, so it is kept for
        // Next to throw.
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_failure = failure;
    }
    m_changed.notify_all();
}

} // namespace zelto::host

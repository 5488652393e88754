// What ties a pin of the sink to its stream in the private graph. Threads borrow the stream side by
// side, so that a flush gets past a delivery that waits, and the tie is not cut under any of them.
#pragma once

#include "graph/sink/source_stream.h"

#include <condition_variable>

namespace zelto {

class StreamLink {
public:
    /// The stream, or null if there is none, for the length of one call.
    class Loan {
    public:
        explicit Loan(StreamLink& link) : m_link(link)
        {
            const std::lock_guard lock(link.m_lock);
            m_stream = link.m_stream;
            ++link.m_loans;
        }
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        ~Loan()
        {
            const std::lock_guard lock(m_link.m_lock);
            if (--m_link.m_loans == 0)
                m_link.m_returned.notify_all();
        }

        explicit operator bool() const { return m_stream != nullptr; }
        CZeltoDigitalSourceStream* operator->() const { return m_stream; }

    private:
        StreamLink& m_link;
        CZeltoDigitalSourceStream* m_stream;
    };

    /// Waits for the loans of the stream before, whose graph must therefore have stopped.
    void Reset(ComPtr<CZeltoDigitalSourceStream> stream)
    {
        std::unique_lock lock(m_lock);
        std::swap(m_stream, stream);
        m_returned.wait(lock, [&] { return m_loans == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_returned;
    ComPtr<CZeltoDigitalSourceStream> m_stream;
    int m_loans = 0;
};

} // namespace zelto

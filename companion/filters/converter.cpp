/*
 * Runs a derived filter's work for each sample and at the end of the stream, and turns what that
 * work throws into an abort of the graph. The first such failure is kept and answers later calls
 * until streaming starts again. The end of the stream is drained, then rewound, and only then
 * passed downstream.
 */
#include "companion/filters/converter.h"

namespace zelto::companion {

HRESULT Converter::Receive(IMediaSample* sample)
{
    return Reporting([&] { return Process(sample); });
}

HRESULT Converter::EndOfStream()
{
    RETURN_IF_FAILED(Reporting([&] { return Drain(); }));
    Rewind();
    return CTransformFilter::EndOfStream();
}

HRESULT Converter::EndFlush()
{
    {
        CAutoLock lock(ReceiveLock());
        Rewind();
    }
    return CTransformFilter::EndFlush();
}

HRESULT Converter::StartStreaming()
{
    m_failure = S_OK;
    return S_OK;
}

HRESULT Converter::StopStreaming()
{
    Rewind();
    return S_OK;
}

HRESULT Converter::Configure(const std::function<void()>& change)
{
    return Guarded([&] {
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        change();
        return OutputPin().IsConnected() ? ReconnectPin(&OutputPin(), nullptr) : S_OK;
    });
}

HRESULT Converter::Reporting(const std::function<HRESULT()>& step)
{
    RETURN_IF_FAILED(m_failure);
    HRESULT delivered = S_OK;
    m_failure = Guarded([&] {
        delivered = step();
        return S_OK;
    });
    // A refusal from downstream, such as S_FALSE, goes back to the caller but is not kept, so the
    // next sample is tried as usual.
    return FAILED(m_failure) ? AbortStreaming(m_failure) : delivered;
}

HRESULT Stamp(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    RETURN_IF_FAILED(sample->SetTime(&start, &stop));
    RETURN_IF_FAILED(sample->SetPreroll(FALSE));
    return sample->SetSyncPoint(TRUE);
}

} // namespace zelto::companion

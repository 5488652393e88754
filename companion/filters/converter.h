// What the companion's transform filters share: any number of samples out for each one in, settings
// that change only while stopped, and failures that reach the graph.
#pragma once

#include "baseclasses/transform_filter.h"

#include <functional>

namespace zelto::companion {

class Converter : public CTransformFilter {
public:
    using CTransformFilter::CTransformFilter;

    HRESULT Receive(IMediaSample* sample) final;
    HRESULT EndOfStream() final;
    HRESULT EndFlush() final;

protected:
    // These two throw their own failures, and return what the pin downstream answered.
    virtual HRESULT Process(IMediaSample* sample) = 0;
    virtual HRESULT Drain() { return S_OK; }
    // Forgets the stream so far.
    virtual void Rewind() = 0;

    HRESULT StartStreaming() override;
    HRESULT StopStreaming() final;

    // Changes a setting, and has a connected output agree on its type again.
    HRESULT Configure(const std::function<void()>& change);

private:
    HRESULT Reporting(const std::function<HRESULT()>& step);

    HRESULT m_failure = S_OK;
};

// Gives a sample its times and marks it as a place to start from.
HRESULT Stamp(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop);

} // namespace zelto::companion

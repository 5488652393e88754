// One of the module's filters behind a test source, in a graph of its own.
#pragma once

#include "baseclasses/scope_guard.h"
#include "core/object_table.h"
#include "tests/support/graph_rig.h"

namespace zelto::test {

struct FilterBehindSource : GraphRig {
    FilterBehindSource(Stream stream, REFCLSID clsid)
        : source(Add<TestSource>(std::move(stream))), filter(AddOwn(clsid))
    {
        Chain({source, filter});
    }

    ComPtr<IBaseFilter> AddOwn(REFCLSID clsid)
    {
        ComPtr<IBaseFilter> own;
        Require(CreateObjectInstance(clsid, own));
        Add(own);
        return own;
    }
    // Behind the next free output of the filter.
    ComPtr<RecordingSink> AddSink(SinkOptions options = {})
    {
        const auto sink = Add<RecordingSink>(std::move(options));
        Chain({filter, sink});
        return sink;
    }
    ComPtr<IPin> Pin(LPCWSTR id) const
    {
        ComPtr<IPin> pin;
        Require(filter->FindPin(id, pin.Put()));
        return pin;
    }
    // Runs with an event in place of the input's end of stream until the event is set, stops, and
    // takes the event back, so that the next run ends as usual.
    void RunUntilEndOfStreamEvent(LPCWSTR input)
    {
        const auto connection = Query<IPinConnection>(Pin(input));
        const HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const ScopeGuard closed([&] { CloseHandle(ended); });
        EXPECT_HR(connection->NotifyEndOfStream(nullptr), S_FALSE);
        EXPECT_OK(connection->NotifyEndOfStream(ended));
        EXPECT_OK(Run());
        EXPECT_EQ(WaitForSingleObject(ended, 60'000), WAIT_OBJECT_0);
        EXPECT_OK(Stop());
        EXPECT_OK(connection->NotifyEndOfStream(nullptr));
    }

    const ComPtr<TestSource> source;
    const ComPtr<IBaseFilter> filter;
};

} // namespace zelto::test

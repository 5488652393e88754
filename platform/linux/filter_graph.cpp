// The filter graph manager. It has no clock of its own: streams run as fast as they can.
//
// Lock order: the control lock, then the filters' locks, then the list lock. Streaming threads
// never need the control lock.

#include "platform/linux/graph_events.h"
#include "platform/linux/graph_seeking.h"

#include <algorithm>
#include <set>
#include <string>

namespace zelto::runtime {
namespace {

using Filters = std::vector<Ref<IBaseFilter>>;

// Asks for one pin at a time. Each Ref keeps the reference that came with its pin, and a filter
// that can't list its pins counts as having none.
std::vector<Ref<IPin>> PinsOf(IBaseFilter* filter)
{
    std::vector<Ref<IPin>> pins;
    IEnumPins* enumerator = nullptr;
    if (SUCCEEDED(filter->EnumPins(&enumerator))) {
        const Ref<IEnumPins> owner{enumerator};
        for (IPin* pin = nullptr; enumerator->Next(1, &pin, nullptr) == S_OK;)
            pins.emplace_back(pin);
    }
    return pins;
}

Ref<IPin> PeerOf(IPin* pin)
{
    IPin* peer = nullptr;
    return Ref<IPin>{SUCCEEDED(pin->ConnectedTo(&peer)) ? peer : nullptr};
}

// QueryPinInfo hands out a counted reference in pFilter, so the Ref has to hold it or the filter
// would leak.
Ref<IBaseFilter> OwnerOf(IPin* pin)
{
    PIN_INFO info{};
    return Ref<IBaseFilter>{SUCCEEDED(pin->QueryPinInfo(&info)) ? info.pFilter : nullptr};
}

bool IsOutput(const Ref<IPin>& pin)
{
    // A pin that fails to answer counts as an input.
    PIN_DIRECTION direction = PINDIR_INPUT;
    pin->QueryDirection(&direction);
    return direction == PINDIR_OUTPUT;
}

bool IsRenderer(IBaseFilter* filter)
{
    if (const auto flags = Query<IAMFilterMiscFlags>(filter))
        return flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER;
    // Without the flags interface, a filter counts as a renderer if it can seek and has no output
    // pin.
    return Query<IMediaSeeking>(filter) && std::ranges::none_of(PinsOf(filter), IsOutput);
}

// Appends the filter behind everything that it feeds.
void AppendDownstreamFirst(Ref<IBaseFilter> filter, std::set<IUnknown*>& seen, Filters& order)
{
    // COM gives an object one IUnknown pointer whichever interface is asked, so it serves as
    // identity. Marking the filter before the recursion keeps one reached by two paths from being
    // listed twice, and ends loops.
    if (!filter || !seen.insert(Query<IUnknown>(filter.get()).get()).second)
        return;
    for (const auto& pin : PinsOf(filter.get())) {
        if (const auto peer = IsOutput(pin) ? PeerOf(pin.get()) : nullptr)
            AppendDownstreamFirst(OwnerOf(peer.get()), seen, order);
    }
    // If A feeds B and C, the order is B, C, A.
    order.push_back(std::move(filter));
}

// Keeps the first failure, else the first success that is not plain.
void Combine(HRESULT& total, HRESULT result)
{
    // S_FALSE followed by S_OK stays S_FALSE, S_FALSE followed by E_FAIL becomes E_FAIL, and after
    // that nothing replaces it.
    if (total == S_OK || (SUCCEEDED(total) && FAILED(result)))
        total = result;
}

// Walks a snapshot that holds its own references, so filters added or removed meanwhile don't
// disturb it.
class FilterEnumerator final : public Object<IEnumFilters> {
public:
    explicit FilterEnumerator(Filters filters) : m_filters{std::move(filters)} {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Offer<IEnumFilters>(this, iid, object);
    }

    // The newest filter comes first.
    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override
    {
        ULONG given = 0;
        // release() passes the reference to the caller and leaves an empty Ref to pop. With A, B
        // and C, asking for two gives C and B with S_OK; asking for two again gives A with
        // S_FALSE.
        for (; given < count && !m_filters.empty(); m_filters.pop_back())
            filters[given++] = m_filters.back().release();
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }

private:
    Filters m_filters;
};

// Drives all filters as one. State changes run under the control lock, while the member list has a
// lock of its own that is held for copying or editing the list and not while a filter changes
// state.
class FilterGraph final
    : public Object<IFilterGraph2, IMediaControl, IMediaFilter, GraphEvents, GraphSeeking> {
public:
    ~FilterGraph() override
    {
        Stop();
        // RemoveFilter drops the member before any step that can fail, so each round shortens the
        // list and the loop ends.
        while (!m_members.empty())
            RemoveFilter(m_members.back().filter.get());
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Offer<IFilterGraph2, IGraphBuilder, IFilterGraph, IMediaControl, IMediaFilter,
                     IMediaEventEx, IMediaEvent, IMediaEventSink, IMediaSeeking>(this, iid, object);
    }

    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_FilterGraph;
        return S_OK;
    }

    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR wanted) override
    {
        if (!filter)
            return E_POINTER;
        const std::scoped_lock control{m_controlLock};
        const std::wstring name = UniqueName(wanted);
        // The filter is called before the list lock is taken, as the lock order demands. One that
        // refuses to join doesn't enter the list.
        if (const HRESULT joined = filter->JoinFilterGraph(this, name.c_str()); FAILED(joined))
            return joined;
        filter->SetSyncSource(m_clock.get());
        const std::scoped_lock list{m_listLock};
        m_members.push_back({Share(filter), name});
        // This is a success code: the filter is in the graph, but under another name than the one
        // asked for.
        return wanted && name != wanted ? VFW_S_DUPLICATE_NAME : S_OK;
    }

    HRESULT RemoveFilter(IBaseFilter* filter) override
    {
        if (!filter)
            return E_POINTER;
        const std::scoped_lock control{m_controlLock};
        // Reading without the list lock is fine here, because a change needs the control lock too.
        const auto member =
            std::ranges::find(m_members, filter, [](const Member& m) { return m.filter.get(); });
        if (member == m_members.end())
            return VFW_E_NOT_FOUND;
        const auto last = Share(filter); // Released outside the list lock.
        {
            const std::scoped_lock list{m_listLock};
            m_members.erase(member);
        }
        // Stopped before its pins part, since DirectShow pins commonly refuse to disconnect while
        // their filter is active.
        filter->Stop();
        for (const auto& pin : PinsOf(filter)) {
            if (const auto peer = PeerOf(pin.get())) {
                // Disconnect clears one side of a connection, so both pins have to be told.
                peer->Disconnect();
                pin->Disconnect();
            }
        }
        filter->SetSyncSource(nullptr);
        return filter->JoinFilterGraph(nullptr, nullptr);
    }

    HRESULT EnumFilters(IEnumFilters** filters) override
    {
        if (!filters)
            return E_POINTER;
        *filters = new FilterEnumerator{AllFilters()};
        return S_OK;
    }

    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override
    {
        if (!name || !filter)
            return E_POINTER;
        // Held until the caller's reference is taken, so that the filter can't leave the list in
        // between.
        const std::scoped_lock list{m_listLock};
        const auto member = std::ranges::find(m_members, name, &Member::name);
        *filter = member == m_members.end() ? nullptr : Share(member->filter.get()).release();
        return *filter ? S_OK : VFW_E_NOT_FOUND;
    }

    HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override
    {
        if (!output || !input)
            return E_POINTER;
        // Callers may give the pins in either order, which ReconnectEx relies on.
        if (!IsOutput(Share(output)))
            std::swap(output, input);
        return output->Connect(input, type);
    }

    HRESULT Connect(IPin* output, IPin* input) override
    {
        const HRESULT result = ConnectDirect(output, input, nullptr);
        // No converting filter is tried in between, so pins that agree on no type can't be
        // connected at all.
        const bool disagreed =
            result == VFW_E_NO_ACCEPTABLE_TYPES || result == VFW_E_TYPE_NOT_ACCEPTED;
        return disagreed ? VFW_E_CANNOT_CONNECT : result;
    }

    HRESULT Reconnect(IPin* pin) override { return ReconnectEx(pin, nullptr); }

    // Done at once and without a lock of ours, so that a pin may ask from inside a connection.
    HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* type) override
    {
        if (!pin)
            return E_POINTER;
        // Both references are taken before the pins part: afterwards the pin no longer knows its
        // peer, and the connection may have been what kept either alive.
        const auto self = Share(pin), peer = PeerOf(pin);
        if (!peer)
            return VFW_E_NOT_CONNECTED;
        if (const HRESULT left = pin->Disconnect(); FAILED(left))
            return left;
        peer->Disconnect();
        return ConnectDirect(pin, peer.get(), type);
    }

    HRESULT Disconnect(IPin* pin) override { return pin ? pin->Disconnect() : E_POINTER; }

    HRESULT Pause() override
    {
        const std::scoped_lock control{m_controlLock};
        if (m_state == State_Paused)
            return S_OK;
        // Pausing a running graph keeps the outcome; a start from the stopped state begins a new
        // one.
        if (m_state == State_Stopped)
            ForgetOutcome();
        return Activate(State_Paused, [](IBaseFilter& filter) { return filter.Pause(); });
    }

    HRESULT Run() override { return Run(0); }

    HRESULT Run(REFERENCE_TIME start) override
    {
        const std::scoped_lock control{m_controlLock};
        if (m_state == State_Running)
            return S_OK;
        // A stopped graph passes through the paused state first. This locks the control lock a
        // second time, so the lock must be recursive.
        if (const HRESULT paused = Pause(); FAILED(paused))
            return paused;
        // Set before any filter runs, because a renderer with a short stream may report its end at
        // once.
        ExpectCompletions(Renderers().size());
        return Activate(State_Running, [&](IBaseFilter& filter) { return filter.Run(start); });
    }

    HRESULT Stop() override
    {
        const std::scoped_lock control{m_controlLock};
        // The state changes before the filters do, and a graph that was already stopped is left
        // alone.
        const FILTER_STATE before = m_state.exchange(State_Stopped);
        if (before == State_Stopped)
            return S_OK;
        const Filters filters = DownstreamFirst();
        // All filters are paused before the first one stops, so that none goes from running to
        // stopped directly.
        if (before == State_Running) {
            for (const auto& filter : filters)
                filter->Pause();
        }
        HRESULT result = S_OK;
        for (const auto& filter : filters)
            Combine(result, filter->Stop());
        return result;
    }

    // The time limit holds for each filter in turn: three filters and 100 ms may take 300 ms. What
    // the filters write to `state` is replaced by the graph's own state; their results, such as
    // one for an unfinished change, are kept.
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override
    {
        if (!state)
            return E_POINTER;
        HRESULT result = S_OK;
        for (const auto& filter : AllFilters())
            Combine(result, filter->GetState(milliseconds, state));
        *state = m_state;
        return result;
    }

    HRESULT GetState(LONG milliseconds, OAFilterState* state) override
    {
        if (!state)
            return E_POINTER;
        FILTER_STATE found = State_Stopped;
        // A time of -1 turns into INFINITE here.
        const HRESULT result = GetState(static_cast<DWORD>(milliseconds), &found);
        *state = found;
        return result;
    }

    HRESULT SetSyncSource(IReferenceClock* clock) override
    {
        const std::scoped_lock control{m_controlLock};
        // Kept for filters that join later, which get it in AddFilter.
        m_clock = Share(clock);
        HRESULT result = S_OK;
        for (const auto& filter : AllFilters())
            Combine(result, filter->SetSyncSource(clock));
        return result;
    }

    HRESULT GetSyncSource(IReferenceClock** clock) override
    {
        if (!clock)
            return E_POINTER;
        const std::scoped_lock control{m_controlLock};
        *clock = Share(m_clock.get()).release();
        return S_OK;
    }

private:
    struct Member {
        Ref<IBaseFilter> filter;
        std::wstring name;
    };

    // Needs the control lock, as it reads the members without the list lock.
    std::wstring UniqueName(LPCWSTR wanted) const
    {
        std::wstring name = wanted ? wanted : L"";
        const std::wstring stem = wanted ? name + L' ' : name;
        // Adding 10'000 and cutting the first digit pads the number: 10001 becomes 0001. A second
        // "Video" is named "Video 0001", and a filter without a wanted name starts at "0001".
        for (int n = 1;
             (!wanted && name.empty()) || std::ranges::count(m_members, name, &Member::name); ++n)
            name = stem + std::to_wstring(10'000 + n).substr(1);
        return name;
    }

    // Copies the list with references, so the list lock is free again before anyone calls a
    // filter.
    Filters AllFilters()
    {
        const std::scoped_lock list{m_listLock};
        Filters filters;
        for (const Member& member : m_members)
            filters.push_back(Share(member.filter.get()));
        return filters;
    }

    Filters DownstreamFirst()
    {
        // Shared by all starting points, so a filter already listed behind another is skipped when
        // its own turn comes.
        std::set<IUnknown*> seen;
        Filters order;
        for (auto& filter : AllFilters())
            AppendDownstreamFirst(std::move(filter), seen, order);
        return order;
    }

    // A filter that refuses leaves the whole graph stopped.
    HRESULT Activate(FILTER_STATE state, const std::function<HRESULT(IBaseFilter&)>& change)
    {
        m_state = state;
        HRESULT result = S_OK;
        for (const auto& filter : DownstreamFirst()) {
            Combine(result, change(*filter));
            if (FAILED(result)) {
                // Stop does nothing when the state is stopped and pauses every filter when it is
                // running; the paused state makes it stop them straight away.
                m_state = State_Paused;
                Stop();
                break;
            }
        }
        return result;
    }

    Filters Renderers() override
    {
        Filters filters = AllFilters();
        std::erase_if(filters, [](const auto& filter) { return !IsRenderer(filter.get()); });
        return filters;
    }

    HRESULT Restart(const std::function<HRESULT()>& seek) override
    {
        const std::scoped_lock control{m_controlLock};
        const bool running = m_state == State_Running;
        if (const HRESULT paused = running ? Pause() : S_OK; FAILED(paused))
            return paused;
        ForgetOutcome();
        HRESULT result = seek();
        // Runs again even if the seek failed, so a bad position doesn't leave a running graph
        // paused. Run also sets the completion count that ForgetOutcome cleared.
        if (running)
            Combine(result, Run());
        return result;
    }

    std::recursive_mutex m_controlLock;
    std::mutex m_listLock;
    std::vector<Member> m_members; // Changed under both locks, read under either.
    // Atomic because GetState reads it without the control lock.
    std::atomic<FILTER_STATE> m_state = State_Stopped;
    Ref<IReferenceClock> m_clock;
};

} // namespace

HRESULT CreateFilterGraph(REFIID iid, void** object)
{
    // The Ref holds the graph during the query and then lets go, so the caller's reference is the
    // one left. If the interface is refused, the graph is deleted here.
    return Ref<IFilterGraph2>
    {
        new FilterGraph
        } -> QueryInterface(iid, object);
}

} // namespace zelto::runtime

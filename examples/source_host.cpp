// A Linux host with a source of its own: appended to the README's two examples in one host.cpp, it
// builds with the README's Linux line against an install alone, and encodes two seconds of
// pictures and sound that its source makes. The install has no base classes for filters, so the
// source is plain COM: a filter, its two output pins and the enumerators of both.
//
//     host OUTPUT.mp4
//
// It lies beside the install's folder zelto/, whose modules it uses.

#include <cstring>
#include <span>
#include <string>
#include <thread>

// A COM object whose last reference deletes it; several threads may count.
template <class Interface>
class Object : public Interface {
public:
    // Virtual because Release deletes through this base, and the derived destructor must run.
    virtual ~Object() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Derived classes add interfaces through Answers alone; IUnknown is handled here for all
        // of them. A refusal also nulls the caller's pointer, as COM requires.
        if (iid != IID_IUnknown && !Answers(iid))
            return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_references); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual bool Answers(REFIID iid) const { return iid == __uuidof(Interface); }

private:
    // The creator holds the first reference, so a new object can be handed out without AddRef.
    LONG m_references = 1;
};

// A copy of a media type, as a caller frees it: the block and its format from CoTaskMemAlloc.
AM_MEDIA_TYPE* CopyOf(AM_MEDIA_TYPE* type)
{
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof *type));
    *copy = *type;
    // The struct copy above has also copied the pointer to the original's format. The copy needs a
    // block of its own, or freeing it would free the original's.
    copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type->cbFormat));
    std::memcpy(copy->pbFormat, type->pbFormat, type->cbFormat);
    return copy;
}

// Has the shape that List wants for its `give`: the enumerator's caller receives a reference to
// release.
IPin* Referenced(IPin* pin)
{
    pin->AddRef();
    return pin;
}

// Hands out items that `owner` keeps, in turn, each as `give` makes it the caller's: a filter's
// pins (IEnumPins) or a pin's media types (IEnumMediaTypes).
template <class Interface, class Item>
class List final : public Object<Interface> {
public:
    // The span only views an array inside `owner`, so the list holds a reference to the owner for
    // as long as it lives. When the owner is a pin, that reference counts on the filter around it.
    List(IUnknown& owner, std::span<Item const> items, Item (*give)(Item), size_t next = 0)
        : m_owner(owner), m_items(items), m_give(give), m_next(next)
    {
        m_owner.AddRef();
    }
    ~List() { m_owner.Release(); }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) override
    {
        // Asked for 3 of a filter's 2 pins, this stores 2, reports 2 and returns S_FALSE.
        ULONG given = 0;
        for (; given < count && m_next < m_items.size(); ++given)
            items[given] = m_give(m_items[m_next++]);
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // The position may move past the end. Next then finds nothing to give, and Reset brings it
        // back.
        m_next += count;
        return m_next <= m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Interface** copy) override
    {
        *copy = new List(m_owner, m_items, m_give, m_next);
        return S_OK;
    }

private:
    IUnknown& m_owner;
    std::span<Item const> m_items;
    Item (*m_give)(Item);
    size_t m_next;
};

// Nulling the pointer makes a second call harmless, which lets Disconnect run on a pin that is
// connected fully, partly or not at all.
template <class T>
void Drop(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// An output pin of a filter, which counts its references. Once the filter runs, it delivers
// `count` samples of `size` bytes that last `duration` each from a thread of its own, then the
// end of its stream. It takes the allocator that the pin it connects to offers.
class Pin final : public IPin {
public:
    // The pin is a member of its filter, so it keeps a plain reference to it. `id` and the format
    // block behind `type` are not copied and must outlive the pin.
    Pin(IBaseFilter& filter, const wchar_t* id, const AM_MEDIA_TYPE& type, REFERENCE_TIME duration,
        int count)
        : m_filter(filter), m_id(id), m_type(type), m_duration(duration), m_count(count)
    {
    }
    ~Pin() { Disconnect(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IPin)
            return *object = nullptr, E_NOINTERFACE;
        *object = Referenced(this);
        return S_OK;
    }
    // The pin cannot outlive the filter that contains it, so whoever holds the pin keeps the whole
    // filter alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_filter.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_filter.Release(); }

    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE*) override
    {
        if (m_peer)
            return VFW_E_ALREADY_CONNECTED;
        RETURN_IF_FAILED(receiver->ReceiveConnection(this, &m_type));
        // Stored before the remaining steps, so that Disconnect can release it if one of them
        // fails. The receiver already considers itself connected by then, so a failure has to be
        // undone on both sides.
        m_peer = Referenced(receiver);
        // Four buffers of one full sample each: for the pictures 4 * 115,200 bytes, for the sound
        // 4 * 3528.
        ALLOCATOR_PROPERTIES wanted{4, LONG(m_type.lSampleSize), 1, 0}, given{};
        HRESULT hr = receiver->QueryInterface(IID_PPV_ARGS(&m_input));
        if (SUCCEEDED(hr))
            hr = m_input->GetAllocator(&m_allocator);
        if (SUCCEEDED(hr))
            hr = m_allocator->SetProperties(&wanted, &given);
        if (SUCCEEDED(hr))
            hr = m_input->NotifyAllocator(m_allocator, FALSE);
        if (FAILED(hr)) {
            receiver->Disconnect();
            Disconnect();
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override
    {
        return E_UNEXPECTED;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override
    {
        // Read before the drops, which clear m_peer.
        const bool connected = m_peer;
        Drop(m_allocator);
        Drop(m_input);
        Drop(m_peer);
        return connected ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** peer) override
    {
        *peer = m_peer ? Referenced(m_peer) : nullptr;
        return m_peer ? S_OK : VFW_E_NOT_CONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override
    {
        if (!m_peer)
            return VFW_E_NOT_CONNECTED;
        // The caller's struct takes over the copied format block, so only the outer block is freed
        // here; the caller frees the format.
        AM_MEDIA_TYPE* copy = CopyOf(&m_type);
        *type = *copy;
        CoTaskMemFree(copy);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override
    {
        info->pFilter = &m_filter;
        // The caller releases the filter that it gets in `info`.
        m_filter.AddRef();
        info->dir = PINDIR_OUTPUT;
        wcsncpy(info->achName, m_id, MAX_PIN_NAME);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override
    {
        *direction = PINDIR_OUTPUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override
    {
        // One character more than the length, for the terminator. The caller frees the block with
        // CoTaskMemFree.
        const size_t bytes = (wcslen(m_id) + 1) * sizeof(WCHAR);
        *id = static_cast<LPWSTR>(std::memcpy(CoTaskMemAlloc(bytes), m_id, bytes));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override
    {
        // Compares the kind of data only, not the format block, so another picture size is not
        // noticed here.
        const bool same = type->majortype == m_type.majortype && type->subtype == m_type.subtype;
        return same ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override
    {
        *types = new List<IEnumMediaTypes, AM_MEDIA_TYPE*>(*this, m_types, CopyOf);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override
    {
        return S_OK;
    }

    HRESULT Start()
    {
        // An unconnected pin has nobody to deliver to, which is no reason to fail the whole
        // filter.
        if (!m_peer)
            return S_OK;
        // Must come before the thread starts: GetBuffer fails on an allocator that is not
        // committed, and Deliver would end at once.
        RETURN_IF_FAILED(m_allocator->Commit());
        m_thread = std::thread([this] { Deliver(); });
        return S_OK;
    }
    // Decommitting the allocator ends a wait for a buffer.
    void Stop()
    {
        if (m_allocator)
            m_allocator->Decommit();
        // Also true of a thread that has finished by itself, which must still be joined. After
        // that a further Stop does nothing.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Deliver()
    {
        const LONG size = LONG(m_type.lSampleSize);
        for (int i = 0; i < m_count; ++i) {
            IMediaSample* sample = nullptr;
            BYTE* data = nullptr;
            // Fails once Stop has decommitted the allocator. The stream was cut short, so no end
            // of stream is sent.
            if (FAILED(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0)))
                return;
            // In units of 100 ns: picture 3, at 400,000 each, runs from 1,200,000 to 1,600,000.
            // Counting from `i` leaves no gap between samples.
            REFERENCE_TIME start = i * m_duration, stop = start + m_duration;
            sample->GetPointer(&data);
            // Pictures of a grey that grows lighter, sound of a level that steps up.
            std::memset(data, 16 + i * 4 % 200, size);
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            sample->SetActualDataLength(size);
            const HRESULT hr = m_input->Receive(sample);
            // Released before the result is looked at, so that the buffer returns to the allocator
            // on either path.
            sample->Release();
            // S_FALSE is a success code, but it means that the receiver wants no more, so anything
            // but S_OK ends delivery.
            if (hr != S_OK)
                return;
        }
        m_peer->EndOfStream();
    }

    IBaseFilter& m_filter;
    const wchar_t* m_id;
    AM_MEDIA_TYPE m_type;
    // Points into this same pin, so a Pin must stay where it was built; its std::thread already
    // rules out copies.
    AM_MEDIA_TYPE* const m_types[1] = {&m_type};
    REFERENCE_TIME m_duration;
    int m_count;
    IPin* m_peer = nullptr;
    IMemInputPin* m_input = nullptr;
    IMemAllocator* m_allocator = nullptr;
    std::thread m_thread;
};

// YV12 has a full luma plane and two chroma planes of a quarter each: 76,800 + 2 * 19,200 =
// 115,200 bytes.
constexpr LONG kWidth = 320, kHeight = 240, kPicture = kWidth * kHeight * 3 / 2; // YV12
constexpr WAVEFORMATEX kSound{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
constexpr REFERENCE_TIME kSecond = 10'000'000;

// Two seconds of pictures (320x240 YV12, 25 a second) and sound (44.1 kHz stereo PCM, 50 buffers a
// second), as fast as the graph takes them.
class Source final : public Object<IBaseFilter> {
public:
    // Lent without a reference: the pointer is good only while the source lives.
    IPin* Video() { return &m_video; }
    IPin* Audio() { return &m_audio; }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        for (Pin* pin : {&m_video, &m_audio})
            pin->Stop();
        m_state = State_Stopped;
        // Lets the next Run start both streams again from their first sample.
        m_started = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause() override
    {
        // Changes the state only. Delivery begins with Run, and threads already started carry on
        // until the graph holds them back.
        m_state = State_Paused;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override
    {
        for (Pin* pin : {&m_video, &m_audio}) {
            // Run can follow a Pause while the threads still exist. Assigning to a std::thread
            // that is still joinable would terminate the program.
            if (!m_started)
                RETURN_IF_FAILED(pin->Start());
        }
        m_started = true;
        m_state = State_Running;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override
    {
        *state = m_state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override
    {
        *clock = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override
    {
        *pins = new List<IEnumPins, IPin*>(*this, m_pins, Referenced);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override
    {
        wcsncpy(info->achName, L"Source", MAX_FILTER_NAME);
        // A filter in no graph reports null; otherwise the caller gets a reference to release.
        if ((info->pGraph = m_graph))
            m_graph->AddRef();
        return S_OK;
    }
    // The graph holds the filter, not the other way round.
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR) override
    {
        m_graph = graph;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

private:
    // Joins the threads while the pins they use still exist, since members are destroyed only
    // after this body. Private, so that the source cannot be put on the stack or deleted past its
    // count.
    ~Source() { Stop(); }
    bool Answers(REFIID iid) const override
    {
        return iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter;
    }

    // Declared before the pins, whose media types hold the addresses of these two formats.
    VIDEOINFOHEADER m_format{{},
                             {},
                             0,
                             0,
                             kSecond / 25,
                             {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 12,
                              MAKEFOURCC('Y', 'V', '1', '2'), kPicture, 0, 0, 0, 0}};
    WAVEFORMATEX m_sound = kSound;
    // 50 pictures of 1/25 second make the two seconds.
    Pin m_video{*this, L"Video",
                AM_MEDIA_TYPE{MEDIATYPE_Video, MEDIASUBTYPE_YV12, TRUE, FALSE, kPicture,
                              FORMAT_VideoInfo, nullptr, sizeof m_format,
                              reinterpret_cast<BYTE*>(&m_format)},
                kSecond / 25, 50};
    // 44,100 / 50 = 882 stereo frames of 4 bytes fill one buffer, and 100 buffers make two
    // seconds.
    Pin m_audio{*this, L"Audio",
                AM_MEDIA_TYPE{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, TRUE, FALSE, 882 * 4,
                              FORMAT_WaveFormatEx, nullptr, sizeof m_sound,
                              reinterpret_cast<BYTE*>(&m_sound)},
                kSecond / 50, 100};
    IPin* const m_pins[2] = {&m_video, &m_audio};
    FILTER_STATE m_state = State_Stopped;
    bool m_started = false;
    IFilterGraph* m_graph = nullptr;
};

int main(int count, char** arguments)
{
    if (count != 2)
        return 2;
    const std::string program = arguments[0], output = arguments[1];
    // Keeps the final slash: "./host" gives "./zelto/bin". With no slash, rfind's npos + 1 wraps
    // to 0, so the folder is looked up from the current directory.
    const std::string folder = program.substr(0, program.rfind('/') + 1) + "zelto/bin";
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr))
        hr = UseModules(std::wstring(folder.begin(), folder.end()));
    Ref<IGraphBuilder> graph;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&graph));
    // Created whatever `hr` says, so that the Release below is always due. That Release gives up
    // main's own reference; the graph holds another once AddFilter succeeds.
    Source* source = new Source;
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(source, L"Source");
    if (SUCCEEDED(hr))
        hr = Encode(graph, source->Video(), source->Audio(),
                    std::wstring(output.begin(), output.end()).c_str());
    source->Release();
    // Each step above runs only if the one before succeeded, so this prints the first failure. The
    // exit code is 2 for wrong arguments, 1 for a failure and 0 for success.
    std::printf("0x%08X\n", static_cast<unsigned>(hr));
    return FAILED(hr) ? 1 : 0;
}

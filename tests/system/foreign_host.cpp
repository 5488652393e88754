// foreign_host: encodes an AVI file as a Windows program that knows the modules only through the
// registry does. The platform's graph manager, File Source (Async.) and AVI Splitter read the file,
// which hands every stream to us from the splitter's one thread; then either the graph builder
// fills the graph, or the sink ends it.
//
//     foreign_host builder|sink PROFILE-GUID INPUT.avi|CAPTURE OUTPUT SECONDS
//
// It waits at most SECONDS for the end, dispatching this thread's messages meanwhile, and stops the
// graph whatever came. The exit status is 0 for a complete file, 1 for a failure, 2 for bad usage
// and 3 when the time ran out.
//
// CAPTURE, as "stop:YUY2:1500" or "end:I420:1500", records as a capture program does instead: a
// push source of the host's own delivers 642x362 pictures time-stamped 29.97 to the second, one in
// fifty dropped and the next marked as a discontinuity, and PCM in buffers of 10 ms, all from one
// thread and as fast as the graph takes them, not in real time. With
// "stop" the host stops the graph once 1500 ms of pictures were taken, without an end of stream;
// with "end" the source ends its streams there, and the host waits for the end before it stops;
// "live" is "stop" with a source that delivers in real time.
// It prints how far each stream was taken: "taken: pictures 1.5015 s, sound 1.5100 s", and before
// Stop the positions that the graph and the encoding end report: "position: graph 0.000 s, muxer
// 1.510 s" (or "sink").

#include "baseclasses/com_ptr.h"
#include "baseclasses/scope_guard.h"
#include "tests/support/splitter_source.h"
#include "tests/support/streams.h"

#include <zelto/classes.h>
#include <zelto/foreign/classes.h>
#include <zelto/graph_builder.h>
#include <zelto/profile.h>
#include <zelto/renderer.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

using zelto::ComPtr;
using zelto::CreateInstance;
using zelto::Query;

enum ExitStatus { kComplete = 0, kFailed = 1, kBadUsage = 2, kTooLate = 3 };

struct Failure {
    const char* what;
    HRESULT hr;
};

void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr))
        throw Failure{what, hr};
}

// Wine's File Writer has no stream for the muxer, so the companion's is put into this apartment in
// its place. The companion is found where its registration says.
DWORD UseCompanionsFileWriter()
{
    WCHAR resizer[40];
    StringFromGUID2(CLSID_ForeignResizer, resizer, std::size(resizer));
    const std::wstring key = L"CLSID\\" + std::wstring(resizer) + L"\\InprocServer32";
    WCHAR path[MAX_PATH];
    LONG size = sizeof path;
    Check(HRESULT_FROM_WIN32(RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), path, &size)),
          "the companion is not registered");
    const HMODULE companion = LoadLibraryW(path);
    if (!companion)
        throw Failure{"cannot load the companion", HRESULT_FROM_WIN32(GetLastError())};
    const auto getClassObject = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void (*)()>(GetProcAddress(companion, "DllGetClassObject")));
    if (!getClassObject)
        throw Failure{"the companion has no DllGetClassObject", E_NOINTERFACE};
    ComPtr<IUnknown> factory;
    Check(getClassObject(CLSID_FileWriter, IID_IClassFactory, factory.PutVoid()),
          "the companion has no file writer");
    DWORD cookie;
    Check(CoRegisterClassObject(CLSID_FileWriter, factory.Get(), CLSCTX_INPROC_SERVER,
                                REGCLS_MULTIPLEUSE, &cookie),
          "cannot put the file writer into the process");
    return cookie;
}

ComPtr<IBaseFilter> AddFilter(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name)
{
    ComPtr<IBaseFilter> filter;
    Check(CreateInstance(clsid, filter), "cannot create a filter");
    Check(graph->AddFilter(filter.Get(), name), "cannot add a filter");
    return filter;
}

std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter, PIN_DIRECTION direction)
{
    ComPtr<IEnumPins> pins;
    Check(filter->EnumPins(pins.Put()), "cannot list the pins");
    std::vector<ComPtr<IPin>> found;
    for (ComPtr<IPin> pin; pins->Next(1, pin.Put(), nullptr) == S_OK;) {
        PIN_DIRECTION its;
        if (SUCCEEDED(pin->QueryDirection(&its)) && its == direction)
            found.push_back(pin);
    }
    return found;
}

// The splitter's outputs, one for each stream of the file.
std::vector<ComPtr<IPin>> OpenFile(IGraphBuilder* graph, LPCWSTR file)
{
    const ComPtr<IBaseFilter> reader = AddFilter(graph, CLSID_AsyncReader, L"Reader");
    Check(Query<IFileSourceFilter>(reader)->Load(file, nullptr), "cannot open the input");
    const ComPtr<IBaseFilter> splitter = AddFilter(graph, CLSID_AviSplitter, L"Splitter");
    Check(graph->ConnectDirect(Pins(reader.Get(), PINDIR_OUTPUT).at(0).Get(),
                               Pins(splitter.Get(), PINDIR_INPUT).at(0).Get(), nullptr),
          "the splitter refuses the file");
    return Pins(splitter.Get(), PINDIR_OUTPUT);
}

// "end" has the source end its streams at the cut; "stop" stops the graph there, with a source that
// delivers as fast as the graph takes it, and "live" with one that delivers in real time.
struct Capture {
    bool endsItself = false;
    bool live = false;
    GUID subtype;
    REFERENCE_TIME cut = 0;
};

constexpr REFERENCE_TIME kPictureTime = 333'667; // 29.97 a second
constexpr REFERENCE_TIME kSoundTime = 100'000;
constexpr int kDropEvery = 50;

// The pictures that the camera sent: after every kDropEvery, one is missing.
int PictureIndex(int delivered)
{
    return delivered + delivered / kDropEvery;
}

std::optional<Capture> ParseCapture(const std::wstring& text)
{
    const size_t first = text.find(L':'), second = text.find(L':', first + 1);
    if (second == std::wstring::npos || second - first != 5)
        return std::nullopt;
    const std::wstring kind = text.substr(0, first), fourcc = text.substr(first + 1, 4);
    if (kind != L"stop" && kind != L"end" && kind != L"live")
        return std::nullopt;
    const GUID subtype = {DWORD(fourcc[0] | fourcc[1] << 8 | fourcc[2] << 16 | fourcc[3] << 24),
                          0x0000,
                          0x0010,
                          {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    const long milliseconds = std::wcstol(text.c_str() + second + 1, nullptr, 10);
    return Capture{kind == L"end", kind == L"live", subtype, REFERENCE_TIME(milliseconds) * 10'000};
}

zelto::ComPtr<zelto::test::SplitterSource> AddCaptureSource(IGraphBuilder* graph,
                                                            const Capture& capture)
{
    using namespace zelto::test;
    constexpr int kEndless = std::numeric_limits<int>::max();
    int pictures = kEndless, sounds = kEndless;
    if (capture.endsItself) {
        pictures = 0;
        while ((PictureIndex(pictures) + 1) * kPictureTime <= capture.cut)
            ++pictures;
        sounds = int(capture.cut / kSoundTime);
    }
    Stream video = Pictures({.count = pictures,
                             .width = 642,
                             .height = 362,
                             .frameTime = kPictureTime,
                             .subtypes = {capture.subtype}});
    video.packet = [packet = video.packet](int index, const zelto::CMediaType& type) {
        Packet made = packet(PictureIndex(index), type);
        made.discontinuity = index > 0 && index % kDropEvery == 0;
        return made;
    };
    Stream sound = Tone({.count = sounds, .framesPerPacket = 441, .rate = 44'100});
    const auto source = zelto::MakeObject<SplitterSource>(
        std::vector<SplitStream>{{std::move(video)}, {std::move(sound)}},
        capture.live ? SplitterSource::Pace::Live : SplitterSource::Pace::AsTaken);
    Check(graph->AddFilter(source.Get(), L"Capture"), "cannot add the capture source");
    return source;
}

// How far the source's streams were taken, in seconds.
std::pair<double, double> TakenOf(zelto::test::SplitterSource& source)
{
    const int pictures = source.Pin(0).Taken();
    return {pictures ? double(PictureIndex(pictures - 1) + 1) * kPictureTime / 1e7 : 0.0,
            double(source.Pin(1).Taken()) * kSoundTime / 1e7};
}

void DispatchMessages()
{
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&message);
}

void RenderWithBuilder(IGraphBuilder* graph, const std::vector<ComPtr<IPin>>& streams,
                       IZDProfile* profile, LPCWSTR output)
{
    ComPtr<IZDGraphBuilder> builder;
    Check(CreateInstance(CLSID_ZDGraphBuilder, builder), "cannot create the builder");
    Check(builder->SetProfile(profile), "the builder refuses the profile");
    Check(builder->SetFilterGraph(graph), "the builder refuses the graph");
    Check(builder->SetFileName(output), "the builder refuses the output");
    std::vector<ZDRenderPin> entries;
    for (const ComPtr<IPin>& stream : streams)
        entries.push_back({stream.Get(), nullptr, nullptr});
    Check(builder->render_graph_ex(entries.data(), static_cast<int>(entries.size()), FALSE),
          "the builder cannot build the graph");
}

void EndInSink(IGraphBuilder* graph, const std::vector<ComPtr<IPin>>& streams, IZDProfile* profile,
               LPCWSTR output)
{
    const ComPtr<IBaseFilter> sink = AddFilter(graph, CLSID_ZDRenderer, L"Sink");
    Check(Query<IZDProfileExchange>(sink)->SetProfile(profile), "the sink refuses the profile");
    Check(Query<IZDRenderer>(sink)->SetPreviewOnly(FALSE), "the sink will not encode");
    Check(Query<IFileSinkFilter>(sink)->SetFileName(output, nullptr),
          "the sink refuses the output");
    for (const ComPtr<IPin>& stream : streams) {
        // The sink offers a new free pin after each connection.
        ComPtr<IPin> free;
        for (const ComPtr<IPin>& pin : Pins(sink.Get(), PINDIR_INPUT)) {
            ComPtr<IPin> peer;
            if (pin->ConnectedTo(peer.Put()) == VFW_E_NOT_CONNECTED)
                free = pin;
        }
        Check(free ? S_OK : E_UNEXPECTED, "the sink has no free pin");
        Check(graph->ConnectDirect(stream.Get(), free.Get(), nullptr), "the sink refuses a stream");
    }
}

// True at EC_COMPLETE, false when the time is up.
bool WaitForCompletion(IMediaEvent* events, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    OAEVENT handle;
    Check(events->GetEventHandle(&handle), "the graph has no event handle");
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const auto event = reinterpret_cast<HANDLE>(handle);
        MsgWaitForMultipleObjects(1, &event, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
        // The sink hears of its own graph through a window of this thread.
        DispatchMessages();
        LONG code;
        LONG_PTR first, second;
        while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
            events->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE)
                return true;
            if (code == EC_ERRORABORT || code == EC_USERABORT)
                throw Failure{"the graph aborted",
                              FAILED(HRESULT(first)) ? HRESULT(first) : E_ABORT};
        }
    }
}

// In seconds; -1 for a failure.
double CurrentPosition(IUnknown* object)
{
    LONGLONG position = 0;
    const auto seeking = Query<IMediaSeeking>(object);
    return seeking && SUCCEEDED(seeking->GetCurrentPosition(&position)) ? double(position) / 1e7
                                                                        : -1;
}

void PrintPositions(IGraphBuilder* graph, bool builder)
{
    ComPtr<IBaseFilter> end;
    graph->FindFilterByName(builder ? L"mpeg4mux" : L"Sink", end.Put());
    std::printf("position: graph %.3f s, %s %.3f s\n", CurrentPosition(graph),
                builder ? "muxer" : "sink", end ? CurrentPosition(end.Get()) : -1);
}

ExitStatus Encode(bool builder, REFGUID profileId, LPCWSTR input, LPCWSTR output,
                  std::chrono::seconds limit)
{
    const DWORD fileWriter = UseCompanionsFileWriter();
    const zelto::ScopeGuard revoke([&] { CoRevokeClassObject(fileWriter); });
    ComPtr<IGraphBuilder> graph;
    Check(CreateInstance(CLSID_FilterGraph, graph), "cannot create a graph");
    ComPtr<IZDEnumProfiles> profiles;
    Check(CreateInstance(CLSID_ZDEnumProfiles, profiles), "cannot create the profiles");
    ComPtr<IZDProfile> profile;
    Check(profiles->CreateProfile(profileId, profile.Put()), "no such profile");

    const std::optional<Capture> capture = ParseCapture(input);
    ComPtr<zelto::test::SplitterSource> source;
    std::vector<ComPtr<IPin>> streams;
    if (capture) {
        source = AddCaptureSource(graph.Get(), *capture);
        streams = Pins(source.Get(), PINDIR_OUTPUT);
    } else {
        streams = OpenFile(graph.Get(), input);
    }
    (builder ? RenderWithBuilder : EndInSink)(graph.Get(), streams, profile.Get(), output);
    const auto control = Query<IMediaControl>(graph);
    const auto begun = std::chrono::steady_clock::now();
    Check(control->Pause(), "cannot pause");
    Check(control->Run(), "cannot run");
    bool complete = false;
    try {
        if (capture && !capture->endsItself) {
            const auto end = begun + limit;
            while (TakenOf(*source).first * 1e7 < double(capture->cut) &&
                   std::chrono::steady_clock::now() < end) {
                DispatchMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            complete = std::chrono::steady_clock::now() < end;
        } else {
            complete = WaitForCompletion(Query<IMediaEventEx>(graph).Get(), limit);
        }
    } catch (const Failure&) {
        control->Stop();
        throw;
    }
    PrintPositions(graph.Get(), builder);
    const auto stopping = std::chrono::steady_clock::now();
    Check(control->Stop(), "the file is not finished");
    using Seconds = std::chrono::duration<double>;
    std::printf("ran for %.3f s, stopped in %.3f s\n", Seconds(stopping - begun).count(),
                Seconds(std::chrono::steady_clock::now() - stopping).count());
    if (source) {
        const auto [pictures, sound] = TakenOf(*source);
        std::printf("taken: pictures %.4f s, sound %.4f s\n", pictures, sound);
    }
    if (!complete)
        std::fprintf(stderr, "foreign_host: no completion within %d s\n",
                     static_cast<int>(limit.count()));
    return complete ? kComplete : kTooLate;
}

} // namespace

int main()
{
    int count = 0;
    LPWSTR* values = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::vector<std::wstring> arguments(values + std::min(count, 1), values + count);
    LocalFree(values);
    GUID profile;
    if (arguments.size() != 5 || (arguments[0] != L"builder" && arguments[0] != L"sink") ||
        FAILED(CLSIDFromString(arguments[1].c_str(), &profile))) {
        std::fputs("usage: foreign_host builder|sink PROFILE-GUID INPUT OUTPUT SECONDS\n", stderr);
        return kBadUsage;
    }
    try {
        Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "no COM");
        const zelto::ScopeGuard uninitialize([] { CoUninitialize(); });
        return Encode(arguments[0] == L"builder", profile, arguments[2].c_str(),
                      arguments[3].c_str(),
                      std::chrono::seconds(std::wcstol(arguments[4].c_str(), nullptr, 10)));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "foreign_host: %s (0x%08X)\n", failure.what,
                     static_cast<unsigned>(failure.hr));
        return kFailed;
    }
}

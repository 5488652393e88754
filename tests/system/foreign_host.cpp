// foreign_host: encodes an AVI file as a Windows program that knows the modules only through the
// registry does. The platform's graph manager, File Source (Async.) and AVI Splitter read the file,
// which hands every stream to us from the splitter's one thread; then either the graph builder
// fills the graph, or the sink ends it.
//
//     foreign_host builder|sink PROFILE-GUID INPUT.avi OUTPUT SECONDS
//
// It waits at most SECONDS for the end, dispatching this thread's messages meanwhile, and stops the
// graph whatever came. The exit status is 0 for a complete file, 1 for a failure, 2 for bad usage
// and 3 when the time ran out.

#include "baseclasses/com_ptr.h"
#include "baseclasses/scope_guard.h"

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
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageW(&message);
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

    const std::vector<ComPtr<IPin>> streams = OpenFile(graph.Get(), input);
    (builder ? RenderWithBuilder : EndInSink)(graph.Get(), streams, profile.Get(), output);
    const auto control = Query<IMediaControl>(graph);
    const auto begun = std::chrono::steady_clock::now();
    Check(control->Pause(), "cannot pause");
    Check(control->Run(), "cannot run");
    bool complete = false;
    try {
        complete = WaitForCompletion(Query<IMediaEventEx>(graph).Get(), limit);
    } catch (const Failure&) {
        control->Stop();
        throw;
    }
    const auto stopping = std::chrono::steady_clock::now();
    Check(control->Stop(), "the file is not finished");
    using Seconds = std::chrono::duration<double>;
    std::printf("ran for %.3f s, stopped in %.3f s\n", Seconds(stopping - begun).count(),
                Seconds(std::chrono::steady_clock::now() - stopping).count());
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

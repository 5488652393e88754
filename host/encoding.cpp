#include "host/encoding.h"

#include "baseclasses/bstr.h"
#include "baseclasses/pin_lookup.h"
#include "baseclasses/scope_guard.h"
#include "host/modules.h"
#include "host/movie_header.h"
#include "host/profiles.h"
#include "host/reader.h"
#include "host/subtitles.h"
#include "platform/text.h"

#include <zelto/classes.h>
#include <zelto/graph_builder.h>
#include <zelto/renderer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <tuple>

namespace zelto::host {
namespace {

constexpr char kCannotBuild[] = "cannot build the graph";

// What is to be encoded: a pin for each of the source's streams, in their order, then any others.
using Streams = std::vector<ComPtr<IPin>>;

void EndInSink(IGraphBuilder* graph, FileSource& source, const Streams& streams,
               IZDProfile* profile, LPCWSTR output)
{
    const auto sink = Create<IBaseFilter>(CLSID_ZDRenderer);
    Check(As<IZDProfileExchange>(sink)->SetProfile(profile), kCannotBuild);
    Check(As<IZDRenderer>(sink)->SetPreviewOnly(FALSE), kCannotBuild);
    Check(As<IFileSinkFilter>(sink)->SetFileName(output, nullptr), "the output's name is refused");
    Check(graph->AddFilter(sink, L"Sink"), kCannotBuild);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const ComPtr<IPin> pin = FreePin(sink, PINDIR_INPUT);
        Check(graph->ConnectDirect(streams[i], pin, nullptr), "the profile refuses a stream");
        if (i >= source.Streams().size())
            continue;
        const FilePin* stream = source.Streams()[i];
        Check(As<IZDLanguage>(pin)->SetLanguage(Bstr(FromUtf8(stream->Language())).Get(),
                                                Bstr(FromUtf8(stream->Title())).Get()),
              kCannotBuild);
    }
    Check(As<IMediaFilter>(graph)->SetSyncSource(nullptr), kCannotBuild);
}

void RenderWithBuilder(IGraphBuilder* graph, FileSource& source, const Streams& streams,
                       IZDProfile* profile, LPCWSTR output)
{
    PrepareForBuilder(profile, source);
    const auto builder = Create<IZDGraphBuilder>(CLSID_ZDGraphBuilder);
    Check(builder->SetProfile(profile), kCannotBuild);
    Check(builder->SetFilterGraph(graph), kCannotBuild);
    Check(builder->SetFileName(output), kCannotBuild);
    std::vector<ZDRenderPin> entries;
    for (IPin* stream : streams)
        entries.push_back({stream});
    Check(builder->render_graph_ex(entries.data(), static_cast<int>(entries.size()), FALSE),
          "cannot build the graph for this profile");
}

// Dispatches the sink's messages and takes the graph's events while `goOn` says so. True once the
// graph has completed; a failure throws.
bool WaitForCompletion(IMediaEvent* events, const std::function<bool()>& goOn)
{
    constexpr LONG kTickMilliseconds = 10;
    while (goOn()) {
        // The sink hears of its private graph through a window of this thread.
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageW(&message);
        LONG code;
        LONG_PTR first, second;
        if (FAILED(events->GetEvent(&code, &first, &second, kTickMilliseconds)))
            continue;
        events->FreeEventParams(code, first, second);
        if (code == EC_COMPLETE)
            return true;
        if (code == EC_ERRORABORT || code == EC_USERABORT)
            throw Failure("encoding failed", FAILED(HRESULT(first)) ? HRESULT(first) : E_ABORT);
    }
    return false;
}

// A first pass codes each stream into a null sink, whose pin tells through IStream how many bytes
// it took. The sink's streams end in its own graph, which is there until it stops.
LONGLONG CodedBesideVideo(IFilterGraph* graph)
{
    LONGLONG bytes = 0;
    for (const ComPtr<IBaseFilter>& filter : FiltersOf(graph)) {
        if (const auto sink = Query<IZDRenderer>(filter)) {
            ComPtr<IGraphBuilder> inner;
            Check(sink->GetInternalGraph(inner.Put()), "cannot measure the first pass");
            bytes += CodedBesideVideo(inner);
            continue;
        }
        for (const ComPtr<IPin>& pin : PinsOf(filter, PINDIR_INPUT)) {
            CMediaType type;
            const auto stream = Query<IStream>(pin);
            STATSTG taken{};
            if (!stream || FAILED(pin->ConnectionMediaType(&type)) ||
                (type.majortype == MEDIATYPE_Video && type.subtype != MEDIASUBTYPE_DVD_SUBPICTURE))
                continue;
            Check(stream->Stat(&taken, STATFLAG_NONAME), "cannot measure the first pass");
            bytes += LONGLONG(taken.cbSize.QuadPart);
        }
    }
    return bytes;
}

// A run that is interrupted ends its streams together first, and gives the encoders this long to
// pass on what they hold, so that the program still ends within a second: stopping the graph and
// the program's end take up to 0.3 s more on a busy machine. x264 holds the most: at 1080p and 60
// pictures a second, coding the quarter of a second that the pictures may lag the sound and its
// look-ahead takes 0.35-0.55 s, and twice that on a machine busy with other work, where the file
// then lacks the pictures that x264 still held.
constexpr std::chrono::milliseconds kDrainBound{600};

// Ends every stream at one time and waits, within the bound, for all to reach the file.
void EndTogether(IMediaEvent* events, FileSource& source)
{
    source.Cut();
    const auto deadline = std::chrono::steady_clock::now() + kDrainBound;
    WaitForCompletion(events, [&] { return std::chrono::steady_clock::now() < deadline; });
}

// What a file lacks of the source's streams, in words, or nothing. A muxer leaves out a stream that
// has given it nothing, which an interrupt may come before; of streams of one kind, only their
// number then tells which are missing.
std::string Lacking(const FileSource& source, const Reader& written)
{
    std::vector<std::string> lacking;
    for (const auto& [kind, majorType, name] :
         {std::tuple{AVMEDIA_TYPE_VIDEO, MEDIATYPE_Video, "video"},
          std::tuple{AVMEDIA_TYPE_AUDIO, MEDIATYPE_Audio, "audio"}}) {
        std::vector<const FilePin*> streams;
        std::ranges::copy_if(
            source.Streams(), std::back_inserter(streams),
            [&](const FilePin* pin) { return pin->Type().majortype == majorType; });
        const std::size_t kept = std::ranges::count_if(written.Streams(), [&](AVStream* stream) {
            return stream->codecpar->codec_type == kind;
        });
        if (kept >= streams.size())
            continue;
        if (kept > 0) {
            lacking.push_back(std::to_string(streams.size() - kept) + " of the " +
                              std::to_string(streams.size()) + " " + name + " streams");
            continue;
        }
        for (const FilePin* stream : streams)
            lacking.push_back(stream->Description());
    }
    std::string words;
    for (const std::string& stream : lacking)
        words += (words.empty() ? "" : " and ") + stream;
    return words;
}

std::string NothingEncoded(const std::wstring& output)
{
    return "interrupted before anything was encoded, " + NotKept(output);
}

// "2.87 s of video and audio", as the file states its length; nothing where it states none. A
// movie's header states each track's, which is all that is read of it.
std::string Length(const Reader& written)
{
    REFERENCE_TIME length = written.Duration();
    std::vector<const char*> kinds;
    for (const auto& [kind, name] :
         {std::pair{AVMEDIA_TYPE_VIDEO, "video"}, std::pair{AVMEDIA_TYPE_AUDIO, "audio"},
          std::pair{AVMEDIA_TYPE_SUBTITLE, "subpictures"}}) {
        bool found = false;
        for (AVStream* stream : written.Streams()) {
            if (stream->codecpar->codec_type != kind)
                continue;
            found = true;
            if (stream->duration > 0 && written.Duration() == 0)
                length = std::max<REFERENCE_TIME>(
                    length, av_rescale_q(stream->duration, stream->time_base, kTimeUnit));
        }
        if (found)
            kinds.push_back(name);
    }
    if (length <= 0)
        return {};
    std::string words;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        words += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + std::string(kinds[i]);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s of ", double(length) / kUnitsPerSecond);
    return seconds + words;
}

// What an interrupted run says of its file: that it is kept, and how long it is, or what it lacks.
// A muxer may have finished it without the streams that had not begun, failing its Stop for them.
// One without any stream is not kept; a muxer that can write no file without one leaves nothing in
// it. A first pass writes none.
std::string Interrupted(const FileSource& source, const std::wstring& output, HRESULT stopped,
                        bool writesFile)
{
    const std::string file = ToUtf8(output);
    const std::string cannotFinish = "interrupted, and cannot finish " + file;
    if (!writesFile && SUCCEEDED(stopped))
        return "interrupted in the first pass, so " + file + " is not written";
    if (!writesFile)
        throw Failure(cannotFinish, stopped);
    std::error_code error;
    if (std::filesystem::file_size(ToPath(output), error) == 0 && !error)
        return NothingEncoded(output);
    std::optional<Reader> written;
    try {
        written.emplace(file, Reader::Depth::Header);
        // Only the header of a movie names every stream that it holds.
        if (!written->HeaderTimesAll())
            written->Probe();
    } catch (const Failure& failure) {
        if (SUCCEEDED(stopped))
            throw Failure("interrupted; " + file + " is kept, but " + failure.reason, failure.hr);
        throw Failure(cannotFinish, stopped);
    }
    if (written->Streams().empty()) {
        written.reset();
        return NothingEncoded(output);
    }
    const std::string lacking = Lacking(source, *written);
    // The sink cut short a drain that an end could not get through within its bound, as on a
    // machine too busy for the encoders; the file is finished all the same.
    if (FAILED(stopped) && lacking.empty() && stopped != VFW_E_TIMEOUT)
        throw Failure(cannotFinish, stopped);
    const std::string length = Length(*written);
    const std::string kept = " is kept" + (length.empty() ? "" : ", with " + length);
    if (!lacking.empty())
        return "interrupted, so early that " + file + " lacks " + lacking + "; it" + kept;
    return "interrupted, so " + file + kept;
}

// When the file was last written, or nothing if there is none.
std::optional<std::filesystem::file_time_type> WrittenAt(const std::wstring& output)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(ToPath(output), error);
    return error ? std::nullopt : std::optional(time);
}

// Whether a file that a run has written holds nothing of the source: it was given nothing, or it
// names no stream, or it cannot be read at all, as every muxer writes its header before the media.
// Only a movie's header follows them, and one that holds media without it holds what was taken.
bool HoldsNoStream(const FileSource& source, const std::wstring& output)
{
    const auto isEmpty = [](const FilePin* pin) { return pin->Position() == 0; };
    if (std::ranges::all_of(source.Streams(), isEmpty))
        return true;
    const std::string file = ToUtf8(output);
    if (ReadMovieLayout(file).mediaFirst)
        return false;
    try {
        Reader written(file, Reader::Depth::Header);
        // Only the header of a movie names every stream that it holds.
        if (!written.HeaderTimesAll())
            written.Probe();
        return written.Streams().empty();
    } catch (const Failure&) {
        return true;
    }
}

Outcome EncodeInGraph(FileSource& source, const std::string& subtitles, IZDProfile* profile,
                      const std::wstring& output, Road road, const Progress& progress)
{
    const auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
    Check(graph->AddFilter(&source, L"Source"), kCannotBuild);
    Streams streams(source.Streams().begin(), source.Streams().end());
    if (!subtitles.empty())
        AddSubtitles(graph, subtitles, source.Streams().front()->Type(), streams);
    (road == Road::Sink ? EndInSink : RenderWithBuilder)(graph, source, streams, profile,
                                                         output.c_str());

    const auto control = As<IMediaControl>(graph);
    const ScopeGuard stop([&] { control->Stop(); });
    // Not Run alone: if a filter then refuses to pause, Wine's graph can never be stopped.
    Check(control->Pause(), "cannot start to write " + ToUtf8(output));
    Check(control->Run(), "cannot start to encode");
    const auto events = As<IMediaEvent>(graph);
    Outcome outcome{WaitForCompletion(events, [&] {
        return progress(std::ranges::max(source.Streams(), {}, &FilePin::Position)->Position());
    })};
    if (!outcome.complete)
        EndTogether(events, source);
    int rateControl = 0;
    // A first pass codes into null sinks, and writes no file.
    const bool firstPass =
        SUCCEEDED(profile->GetRateCtrl(&rateControl)) && rateControl == kFirstPass;
    if (outcome.complete && firstPass)
        outcome.besideVideo = CodedBesideVideo(graph);
    const HRESULT stopped = control->Stop();
    if (!outcome.complete) {
        outcome.interruption = Interrupted(source, output, stopped, !firstPass);
        return outcome;
    }
    // Without any sample the file cannot be finished, and the caller tells why.
    const auto isEmpty = [](const FilePin* pin) { return pin->Position() == 0; };
    if (std::ranges::all_of(source.Streams(), isEmpty))
        return outcome;
    const std::string cannotFinish = "cannot finish " + ToUtf8(output);
    // A muxer cannot finish a track without a sample; a stream that ran to its end empty is why.
    const auto empty = std::ranges::find_if(source.Streams(), isEmpty);
    if (FAILED(stopped) && empty != source.Streams().end())
        throw Failure(cannotFinish + ", as " + (*empty)->Description() + " has nothing to encode",
                      stopped);
    Check(stopped, cannotFinish);
    return outcome;
}

} // namespace

std::string NotKept(const std::wstring& output)
{
    std::error_code error;
    std::filesystem::remove(ToPath(output), error);
    return "so " + ToUtf8(output) + (error ? " holds no stream" : " is not kept");
}

Outcome Encode(FileSource& source, const std::string& subtitles, IZDProfile* profile,
               const std::wstring& output, Road road, const Progress& progress)
{
    const auto before = WrittenAt(output);
    try {
        return EncodeInGraph(source, subtitles, profile, output, road, progress);
    } catch (...) {
        // A failure before any stream reached the file leaves none; one that the run has not
        // written to is not its own.
        if (WrittenAt(output) != before && HoldsNoStream(source, output))
            NotKept(output);
        throw;
    }
}

} // namespace zelto::host

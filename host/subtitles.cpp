/*
 * Splices a subpicture encoder into a graph behind its video stream and fills it from a subtitle
 * file. AddSubtitles connects the encoder, swaps the stream list over to its output pins, and then
 * has Load read the file through the subtitle pin. A failed step ends in an exception, so a normal
 * return means that subtitles were loaded.
 */
#include "host/subtitles.h"

#include "baseclasses/media_type.h"
#include "host/modules.h"
#include "platform/text.h"

#include <zelto/classes.h>
#include <zelto/subtitles.h>

#include <dvdmedia.h>

#include <filesystem>

namespace zelto::host {
namespace {

constexpr char kCannotAdd[] = "cannot add the subtitles";

ComPtr<IPin> PinOf(IBaseFilter* filter, LPCWSTR id)
{
    ComPtr<IPin> pin;
    Check(filter->FindPin(id, pin.Put()), kCannotAdd);
    return pin;
}

void Load(IPin* pin, const std::string& file, double framesPerSecond)
{
    ComPtr<ISubtitle> subtitle;
    Check(As<ISPEncoder>(pin)->GetSubtitle(subtitle.Put()), kCannotAdd);
    const HRESULT loaded = subtitle->LoadFile(FromUtf8(file).c_str(), framesPerSecond);
    // With an error_code, exists does not throw. If the test itself fails, the file is not called
    // missing and the general message below applies.
    std::error_code error;
    // The reader says no more than that it failed.
    if (FAILED(loaded) && !std::filesystem::exists(ToPath(FromUtf8(file)), error) && !error)
        throw Failure("cannot read " + file + " (--subtitles)",
                      HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    Check(loaded, loaded == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)
                      ? file + " is larger than 16 MiB, the most that a subtitle file may be"
                      : "cannot read " + file + " as a .srt or .sub file");
    // A file can load and still yield no entries, which counts as a failure here.
    LONG count = 0;
    Check(subtitle->GetCount(&count), kCannotAdd);
    if (count == 0)
        throw Failure(file + " has no subtitles", VFW_E_INVALID_FILE_FORMAT);
}

} // namespace

void AddSubtitles(IGraphBuilder* graph, const std::string& file, const AM_MEDIA_TYPE& firstType,
                  std::vector<ComPtr<IPin>>& streams)
{
    const auto* video = FormatAs<VIDEOINFOHEADER2>(firstType, FORMAT_VideoInfo2);
    if (!video)
        throw Failure("subtitles need a video stream", E_FAIL);
    const auto encoder = Create<IBaseFilter>(CLSID_ZDSubpicEncoder);
    // ConnectDirect needs both filters in the graph, so the encoder joins first.
    Check(graph->AddFilter(encoder, L"Subtitles"), kCannotAdd);
    Check(graph->ConnectDirect(streams.front(), PinOf(encoder, L"In"), nullptr), kCannotAdd);
    streams.front() = PinOf(encoder, L"Out");
    streams.push_back(PinOf(encoder, L"Subpicture 0"));
    // Frames per second from a frame's length in 100 ns units: 400000 gives 25.
    Load(streams.back(), file, static_cast<double>(kUnitsPerSecond) / video->AvgTimePerFrame);
}

} // namespace zelto::host

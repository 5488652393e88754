// One run of a graph from the source to a file, by either of the two roads. The calling thread
// builds the graph and dispatches its messages.
#pragma once

#include "host/file_source.h"

#include <zelto/profile.h>

#include <functional>

namespace zelto::host {

enum class Road { Sink, Builder };

/// Called many times a second; false stops the run.
using Progress = std::function<bool(REFERENCE_TIME position)>;

struct Outcome {
    bool complete = false; // the streams ran to their end
    // In a first pass: the bytes into which every stream but the video was coded.
    LONGLONG besideVideo = 0;
    // Once interrupted: what the user is told, which says what the file lacks.
    std::string interruption;
};

/// Removes a file that holds no stream, and says so: "so out.mp4 is not kept", or where it cannot
/// be removed, "so out.mp4 holds no stream".
std::string NotKept(const std::wstring& output);

/// Either way the file is finished; a failure throws, and leaves no file that the run has written
/// without a stream. An interrupted run's file may lack the streams that had not begun, and one
/// that holds no stream is removed: `interruption` says which. `subtitles` names a file, or is
/// empty.
Outcome Encode(FileSource& source, const std::string& subtitles, IZDProfile* profile,
               const std::wstring& output, Road road, const Progress& progress);

} // namespace zelto::host

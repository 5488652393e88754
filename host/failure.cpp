/*
 * Turns a failure's reason and its HRESULT into the one line of text that a user reads. A constant
 * table pairs result codes with short phrases, and Explain searches it from the top, then joins
 * the reason, the phrase if there is one, and the code in hexadecimal. Nothing here throws a
 * Failure or changes any state, so calls need no order and may come from several threads at once.
 */
#include "host/failure.h"

#include <dshow.h>

#include <algorithm>
#include <cstdio>

namespace zelto::host {
namespace {

// One row of the table: a result and the phrase that follows the reason and a colon, hence the
// small first letter and the lack of a full stop. The phrases are string literals, so the bare
// pointers stay valid for the whole run.
struct ResultWords {
    HRESULT code;
    const char* words;
};

// What the module, the companion and this program fail with. E_FAIL says nothing more than its
// reason does, so it has none, and a code not here stands alone as well. Not constexpr: on Windows
// HRESULT_FROM_WIN32 is a function.
const ResultWords kWords[] = {
    {E_ABORT, "cancelled"},
    {E_ACCESSDENIED, "access is denied"},
    {E_INVALIDARG, "a value is not allowed"},
    {E_NOINTERFACE, "an interface is missing"},
    {E_NOTIMPL, "not implemented"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_POINTER, "a pointer is missing"},
    {E_UNEXPECTED, "an unexpected call"},
    {CLASS_E_NOAGGREGATION, "a class cannot be aggregated"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no such file"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "no such folder"},
    {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), "too many open files"},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "out of memory"},
    {HRESULT_FROM_WIN32(ERROR_GEN_FAILURE), "a device does not work"},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "the disk is full"},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "a module is missing"},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "a module lacks a function"},
    {HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), "the file is too large"},
    {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "the name is too long"},
    {HRESULT_FROM_WIN32(ERROR_DIRECTORY), "it is a file, not a folder"},
    {HRESULT_FROM_WIN32(kErrorDirectoryNotSupported), "it is a folder, not a file"},
    {HRESULT_FROM_WIN32(ERROR_IO_DEVICE), "an input or output error of the device"},
    {STG_E_WRITEFAULT, "the device failed to write"},
    {STG_E_MEDIUMFULL, "the disk is full"},
    {STG_E_INVALIDFUNCTION, "the stream cannot do that"},
    {REGDB_E_CLASSNOTREG, "a class is not registered"},
    {CLASS_E_CLASSNOTAVAILABLE, "a class is not available"},
    {VFW_E_NO_ACCEPTABLE_TYPES, "the filters have no media type in common"},
    {VFW_E_NOT_CONNECTED, "a pin is not connected"},
    {VFW_E_ALREADY_CONNECTED, "a pin is already connected"},
    {VFW_E_NOT_IN_GRAPH, "a filter is not in the graph"},
    {VFW_E_NOT_FOUND, "it is not there"},
    {VFW_E_INVALID_DIRECTION, "a pin has the wrong direction"},
    {VFW_E_INVALIDMEDIATYPE, "a media type is not valid"},
    {VFW_E_SIZENOTSET, "the buffers have no size"},
    {VFW_E_NO_ALLOCATOR, "a pin has no allocator"},
    {VFW_E_NOT_COMMITTED, "the buffers are not ready"},
    {VFW_E_BUFFER_OVERFLOW, "a buffer is too small"},
    {VFW_E_BUFFER_UNDERFLOW, "a buffer holds too little"},
    {VFW_E_SAMPLE_REJECTED_EOS, "a sample came after the end of its stream"},
    {VFW_E_NO_CLOCK, "the graph has no clock"},
    {VFW_E_NO_TRANSPORT, "the pins cannot agree how to pass samples"},
    {VFW_E_PROCESSOR_NOT_SUITABLE, "the processor is not suitable"},
    {VFW_E_RUNTIME_ERROR, "a filter failed while it ran"},
    {VFW_E_CANNOT_CONNECT, "the filters cannot be connected"},
    {VFW_E_CANNOT_RENDER, "no filter takes the stream"},
    {VFW_E_NOT_STOPPED, "a filter is not stopped"},
    {VFW_E_WRONG_STATE, "a filter is in the wrong state"},
    {VFW_E_TYPE_NOT_ACCEPTED, "a filter does not take the media type"},
    {VFW_E_TIMEOUT, "it took too long"},
    {VFW_E_INVALID_FILE_FORMAT, "the file's format is not valid"},
    {VFW_E_UNKNOWN_FILE_TYPE, "the file's type is unknown"},
    {VFW_E_FILE_TOO_SHORT, "the file ends too soon"},
    {VFW_E_NO_DECOMPRESSOR, "no decoder takes the stream"},
    {VFW_E_UNSUPPORTED_STREAM, "the stream is not supported"},
};

} // namespace

std::string Explain(std::string_view reason, HRESULT hr)
{
    // The whole code must match, facility included: a full disk reported by Win32 (0x80070070) and
    // one reported by a stream (STG_E_MEDIUMFULL) are different values, so each has its own row.
    // Were a code listed twice, the first row would win.
    const auto found = std::ranges::find(kWords, hr, &ResultWords::code);
    // The text is 13 characters, " (0x" with eight digits and ")", and its terminator makes 14, so
    // it fits.
    char code[16];
    // HRESULT is signed and failures are negative, while %X takes an unsigned int; the cast keeps
    // the bits.
    std::snprintf(code, sizeof code, " (0x%08X)", static_cast<unsigned>(hr));
    // For "cannot write" and ERROR_DISK_FULL this gives "cannot write: the disk is full
    // (0x80070070)"; for E_FAIL, which has no row, "cannot write (0x80004005)".
    return std::string(reason) +
           (found != std::end(kWords) ? std::string(": ") + found->words : "") + code;
}

} // namespace zelto::host

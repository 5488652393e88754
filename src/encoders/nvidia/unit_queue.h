// Takes coded pictures from the library's callbacks, on whichever thread, and keeps them for the
// streaming thread. It has memory of its own, so that a callback never waits for an output buffer:
// the thread that would pass those on may be inside the library.
#pragma once

#include <zelto/foreign/nvidia_encoder.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace zelto::nvidia {

class UnitQueue {
public:
    struct Unit {
        std::vector<BYTE> data;
        NVFrameInfo info;
    };

    /// Their user pointer is a UnitQueue, which must outlive the encoder instance.
    static const NVCallbacks kCallbacks;

    explicit UnitQueue(int largestUnit) : m_bitstream(largestUnit) {}

    /// A failure once a picture has been lost.
    HRESULT Status();
    bool IsEmpty();
    std::optional<Unit> Take();
    /// Gives the number of pictures ended so far, once it is `wanted` or the time is up.
    std::int64_t WaitForPictures(std::int64_t wanted, std::chrono::milliseconds limit);

private:
    static BYTE* WINAPI OnAcquireBitstream(int* size, void* user);
    static void WINAPI OnReleaseBitstream(int bytes, BYTE* buffer, void* user);
    static void WINAPI OnBeginFrame(const NVFrameInfo*, void*) {}
    static void WINAPI OnEndFrame(const NVFrameInfo* info, void* user);

    template <class Body>
    static void CallBack(void* user, Body body);

    std::vector<BYTE> m_bitstream; // the library's to write
    std::mutex m_mutex;            // guards all below
    std::condition_variable m_changed;
    std::vector<BYTE> m_current;
    std::deque<Unit> m_units;
    std::int64_t m_ended = 0;
    HRESULT m_status = S_OK;
};

} // namespace zelto::nvidia

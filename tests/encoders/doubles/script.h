// How a test directs the doubles of the vendors' libraries, and what they note for it. The test
// touches it only while no graph runs, the atomic members aside.
#pragma once

#include "platform/module.h"

#include <zelto/foreign/nvidia_encoder.h>

#include <mfx/mfxstructures.h>

#include <array>
#include <atomic>
#include <string_view>

namespace zelto::test {

struct Script {
    // `status` if this call is to fail, else 0.
    int Outcome(std::string_view call)
    {
        return call == failingCall && successesLeft-- <= 0 ? status : 0;
    }
    void Fail(std::string_view call, int result, int successes = 0)
    {
        failingCall = call;
        status = result;
        successesLeft = successes;
    }

    std::string_view failingCall;
    int status = 0;
    int successesLeft = 0;

    std::size_t delay = 12; // pictures held back: more than a filter has output buffers
    bool ownThread = false; // NVIDIA calls back from one
    int busyCalls = 0;      // how often Intel puts each call off
    bool hangs = false;     // no picture is ever finished
    int cudaDevices = 1;
    std::atomic<int> instances = 0;
    std::atomic<bool> awaited = false; // the filter has come to where it must wait

    std::array<std::array<std::int32_t, 3>, NVVE_SLICE_COUNT + 1> nvidiaParameters{};
    NVPictureParams nvidiaPicture{};
    int picturesMarkedLast = 0;

    mfxIMPL implementation = -1;
    mfxInfoMFX codec{};
    mfxExtCodingOption options{};
    mfxU16 pictureStructure = 0;
};

inline std::filesystem::path DoubleFile(std::wstring_view name)
{
    return ThisModulePath().replace_filename("doubles") / ModuleFileName(name);
}

// Each double exports it.
extern "C" void UseScript(Script* script);

} // namespace zelto::test

// Stands in for NVIDIA's encoder library, and under another name for its driver.

#include "tests/encoders/doubles/coder.h"

#include <algorithm>
#include <optional>
#include <thread>

using namespace zelto::test;

namespace {

// The object behind an encoder handle. It reads a picture at once and applies the script's delay
// to the coded units.
class Instance {
public:
    Instance() { ++script->instances; }
    ~Instance()
    {
        // The last thread has itself joined the one before it, so this waits for all outstanding
        // callbacks before the coder and the callback table go away.
        if (m_work.joinable())
            m_work.join();
        --script->instances;
    }

    // A call without data brings no picture and is noted as waiting for the rest.
    void Encode(const NVPictureParams& picture)
    {
        if (picture.data)
            Add(picture);
        else
            script->awaited = true;
        if (picture.last)
            coder->Flush();
        // With a delay of 2, a unit is handed out once three are ready. The last call hands out
        // all of them, and a script that hangs gets none.
        while (!script->hangs && coder->units.size() > (picture.last ? 0 : script->delay)) {
            Hand(coder->units.front());
            coder->units.pop_front();
        }
    }

    NVCallbacks callbacks{};
    void* user = nullptr;
    std::optional<Coder> coder;

private:
    void Add(const NVPictureParams& picture)
    {
        script->nvidiaPicture = picture;
        // Adds 0 or 1, so a test can see how many pictures with data were marked as the last.
        script->picturesMarkedLast += picture.last;
        Coder::Bytes planes[3];
        const BYTE* row = picture.data;
        for (Coder::Bytes& plane : planes) {
            // The first plane is luma and has full size, the other two half. A 720 by 576 picture
            // with a stride of 768 gives 576 rows of 720 bytes, then twice 288 rows of 360 bytes
            // taken 384 apart.
            const int divisor = &plane == planes ? 1 : 2;
            for (int y = 0; y < picture.height / divisor; ++y, row += picture.stride / divisor)
                plane.insert(plane.end(), row, row + picture.width / divisor);
        }
        // The planes arrive in YV12 order, Cr before Cb, so the last two are swapped here. The
        // running number serves as the time and comes back in the frame info.
        coder->Add(planes[0].data(), planes[2].data(), planes[1].data(), m_pictures++);
    }

    // On other threads the units follow each other, well behind the call that gave them.
    void Hand(const Coder::Unit& unit)
    {
        // The callbacks then run inside the caller's own NVEncodeFrame() call.
        if (!script->ownThread)
            return CallBack(unit);
        // The new thread takes over the previous one and joins it first, which keeps the units in
        // order. Moving m_work out also leaves it empty, as assigning to a std::thread that is
        // still joinable would end the process. The unit is copied because the caller removes it
        // from the queue right away.
        m_work = std::thread([this, unit, before = std::move(m_work)]() mutable {
            if (before.joinable())
                before.join();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            CallBack(unit);
        });
    }

    void CallBack(const Coder::Unit& unit) const
    {
        const NVFrameInfo info{static_cast<std::int32_t>(unit.time),
                               unit.key ? kNVIntraPicture : 2};
        callbacks.beginFrame(&info, user);
        int size = 0;
        BYTE* buffer = callbacks.acquireBitstream(&size, user);
        std::ranges::copy(unit.data, buffer);
        // Claims one byte more than the buffer offered by acquireBitstream() can hold, so a test
        // can see how the filter takes that.
        const bool overruns = script->failingCall == "releaseBitstream";
        callbacks.releaseBitstream(overruns ? size + 1 : static_cast<int>(unit.data.size()), buffer,
                                   user);
        callbacks.endFrame(&info, user);
    }

    std::int64_t m_pictures = 0;
    std::thread m_work;
};

Instance& Of(void* handle)
{
    return *static_cast<Instance*>(handle);
}

// The number of 32-bit values behind a parameter. Both copy functions rely on it, since the caller
// passes just a pointer; too large a count would run past the caller's variable.
int LengthOf(NVParameter id)
{
    if (id == NVVE_ASPECT_RATIO)
        return 3;
    return id == NVVE_IN_SIZE || id == NVVE_OUT_SIZE || id == NVVE_FRAME_RATE ? 2 : 1;
}

} // namespace

ZELTO_EXPORT int WINAPI cuInit(unsigned)
{
    return script->Outcome(__func__);
}

ZELTO_EXPORT int WINAPI cuDeviceGetCount(int* count)
{
    *count = script->cudaDevices;
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVGetHWEncodeCaps()
{
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVCreateEncoder(void** encoder)
{
    // A scripted failure creates no instance and gives a null handle.
    const HRESULT hr = script->Outcome(__func__);
    *encoder = SUCCEEDED(hr) ? new Instance : nullptr;
    return hr;
}

ZELTO_EXPORT HRESULT WINAPI NVIsSupportedCodec(void*, DWORD codec)
{
    // Another codec is refused without asking the script.
    return codec == 4 ? script->Outcome(__func__) : E_INVALIDARG;
}

ZELTO_EXPORT HRESULT WINAPI NVSetCodec(void*, DWORD codec)
{
    return codec == 4 ? script->Outcome(__func__) : E_INVALIDARG;
}

ZELTO_EXPORT HRESULT WINAPI NVSetDefaultParam(void*)
{
    // Clears what an earlier encoder left, because the values live in the script and not in the
    // instance. A first value of -1 marks a parameter that was not set since.
    for (auto& value : script->nvidiaParameters)
        value = {-1};
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVRegisterCB(void* encoder, NVCallbacks callbacks, void* user)
{
    Of(encoder).callbacks = callbacks;
    Of(encoder).user = user;
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVSetParamValue(void*, NVParameter id, const void* value)
{
    std::copy_n(static_cast<const std::int32_t*>(value), LengthOf(id),
                script->nvidiaParameters.at(id).begin());
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVGetParamValue(void*, NVParameter id, void* value)
{
    std::copy_n(script->nvidiaParameters.at(id).begin(), LengthOf(id),
                static_cast<std::int32_t*>(value));
    return S_OK;
}

ZELTO_EXPORT HRESULT WINAPI NVCreateHWEncoder(void* encoder)
{
    const auto& set = script->nvidiaParameters;
    // Uses the parameters as they stand now, so size, rate and picture intervals must be set
    // before. A P interval of 3 gives two B frames.
    Of(encoder).coder.emplace(Coder::Format{set[NVVE_OUT_SIZE][0], set[NVVE_OUT_SIZE][1],
                                            set[NVVE_FRAME_RATE][0], set[NVVE_FRAME_RATE][1],
                                            set[NVVE_P_INTERVAL][0] - 1, set[NVVE_IDR_PERIOD][0]});
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVGetSPSPPS(void* encoder, BYTE* buffer, int, int* bytes)
{
    // Each set follows two bytes of length here. Without an earlier NVCreateHWEncoder() there is
    // no coder, and value() throws.
    const Coder::Bytes sets = Of(encoder).coder.value().ParameterSets(2);
    std::ranges::copy(sets, buffer);
    *bytes = static_cast<int>(sets.size());
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVEncodeFrame(void* encoder, const NVPictureParams* picture, DWORD,
                                          void*)
{
    // The picture is taken before the script is asked, so even a call that reports failure may
    // already have led to callbacks.
    Of(encoder).Encode(*picture);
    return script->Outcome(__func__);
}

ZELTO_EXPORT HRESULT WINAPI NVDestroyEncoder(void* encoder)
{
    // Waits for callbacks still running on other threads, so none comes after this call returns.
    delete &Of(encoder);
    return S_OK;
}

// A session of the Intel Media SDK with its encoder, and the library that they come from. One
// thread at a time calls it.
#pragma once

#include "platform/module.h"

#include <mfx/mfxvideo.h>

namespace zelto::intel {

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { Close(); }

    /// Must have succeeded before the calls below. MFX_ERR_UNSUPPORTED without a library.
    mfxStatus Open(mfxIMPL implementation);
    /// Afterwards the SDK uses no surface or bitstream any more.
    void Close();

    mfxStatus InitEncoder(mfxVideoParam& parameters);
    /// Without a surface it gives out what the encoder holds.
    mfxStatus EncodeFrameAsync(mfxFrameSurface1* surface, mfxBitstream& bitstream,
                               mfxSyncPoint& syncPoint)
    {
        return m_encodeFrameAsync(m_session, nullptr, surface, &bitstream, &syncPoint);
    }
    mfxStatus SyncOperation(mfxSyncPoint syncPoint, mfxU32 milliseconds)
    {
        return m_syncOperation(m_session, syncPoint, milliseconds);
    }
    mfxStatus GetEncodeStat(mfxEncodeStat& statistics)
    {
        return m_getEncodeStat(m_session, &statistics);
    }

private:
    bool Load(const std::wstring& name);

    Library m_library;
    decltype(MFXInit)* m_init{};
    decltype(MFXClose)* m_close{};
    decltype(MFXVideoENCODE_Init)* m_initEncoder{};
    decltype(MFXVideoENCODE_Close)* m_closeEncoder{};
    decltype(MFXVideoENCODE_EncodeFrameAsync)* m_encodeFrameAsync{};
    decltype(MFXVideoENCODE_GetEncodeStat)* m_getEncodeStat{};
    decltype(MFXVideoCORE_SyncOperation)* m_syncOperation{};
    mfxSession m_session = nullptr;
    bool m_hasEncoder = false;
};

} // namespace zelto::intel

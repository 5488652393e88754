#include "encoders/intel/session.h"

#include "core/installed.h"
#include "platform/text.h"

#include <utility>

namespace zelto::intel {

mfxStatus Session::Open(mfxIMPL implementation)
{
    Close();
    mfxStatus status = MFX_ERR_UNSUPPORTED;
    for (const std::wstring& name : InstalledMediaSdk()) {
        if (!Load(name))
            continue;
        mfxSession session = nullptr;
        status = m_init(implementation, nullptr, &session);
        // A warning comes with a session, but not of the kind asked for.
        m_session = status >= MFX_ERR_NONE ? session : nullptr;
        if (status == MFX_ERR_NONE)
            break;
        Close();
    }
    return status;
}

void Session::Close()
{
    if (std::exchange(m_hasEncoder, false))
        m_closeEncoder(m_session);
    if (m_session)
        m_close(std::exchange(m_session, nullptr));
}

mfxStatus Session::InitEncoder(mfxVideoParam& parameters)
{
    const mfxStatus status = m_initEncoder(m_session, &parameters);
    m_hasEncoder = status >= MFX_ERR_NONE;
    return status;
}

bool Session::Load(const std::wstring& name)
{
    m_library = Library(ToPath(name));
    return m_library.Bind(m_init, "MFXInit") && m_library.Bind(m_close, "MFXClose") &&
           m_library.Bind(m_initEncoder, "MFXVideoENCODE_Init") &&
           m_library.Bind(m_closeEncoder, "MFXVideoENCODE_Close") &&
           m_library.Bind(m_encodeFrameAsync, "MFXVideoENCODE_EncodeFrameAsync") &&
           m_library.Bind(m_getEncodeStat, "MFXVideoENCODE_GetEncodeStat") &&
           m_library.Bind(m_syncOperation, "MFXVideoCORE_SyncOperation");
}

} // namespace zelto::intel

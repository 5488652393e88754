// The name that a filter keeps for IFileSinkFilter. Any thread may call it.
#pragma once

#include "baseclasses/result.h"
#include "baseclasses/task_memory.h"

#include <dshow.h>

#include <mutex>
#include <optional>
#include <string>

namespace zelto {

// Holds an optional file name behind a mutex, and hands each reader a copy made under the lock, so
// a later SetFileName cannot change a string already given out.
class FileSinkName {
public:
    HRESULT SetFileName(LPCOLESTR name)
    {
        if (!name)
            return E_POINTER;
        if (std::wcslen(name) > MAX_PATH)
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        return Guarded([&] {
            const std::lock_guard lock(m_lock);
            m_name = name;
            return S_OK;
        });
    }

    HRESULT GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type)
    {
        // Clears both outputs before the lock is taken. `type` may be null, `name` may not.
        RETURN_IF_FAILED(SetOut(name, nullptr));
        if (type)
            *type = {};
        const std::lock_guard lock(m_lock);
        // A name that was never set is a success with a null string, not a failure.
        return m_name ? CopyToTaskMemory(*m_name, name) : S_OK;
    }

    std::optional<std::wstring> Name()
    {
        const std::lock_guard lock(m_lock);
        return m_name;
    }

private:
    std::mutex m_lock;
    std::optional<std::wstring> m_name;
};

} // namespace zelto

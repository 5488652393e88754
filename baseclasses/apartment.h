// Apartment keeps COM initialised on the thread that constructs and destroys it.
#pragma once

#include <windows.h>

#include <objbase.h>

namespace zelto {

class Apartment {
public:
    // A thread that already lives in an apartment of the other kind stays there.
    explicit Apartment(DWORD model = COINIT_MULTITHREADED)
        : m_entered(SUCCEEDED(CoInitializeEx(nullptr, model)))
    {
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment()
    {
        if (m_entered)
            CoUninitialize();
    }

private:
    const bool m_entered;
};

} // namespace zelto

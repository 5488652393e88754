// What the runtime's own COM objects are made of. The base classes stand above this layer.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <new>

namespace zelto::runtime {

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};

template <class Interface>
using Ref = std::unique_ptr<Interface, Releaser>;

template <class Interface>
Ref<Interface> Share(Interface* object)
{
    if (object)
        object->AddRef();
    return Ref<Interface>{object};
}

template <class Interface>
Ref<Interface> Query(IUnknown* object)
{
    Interface* result = nullptr;
    return Ref<Interface>{SUCCEEDED(object->QueryInterface(IID_PPV_ARGS(&result))) ? result
                                                                                   : nullptr};
}

// Reference counting for a class with these bases. It starts with one reference.
template <class... Bases>
class Object : public Bases... {
public:
    virtual ~Object() = default;

    ULONG AddRef() override { return ++m_references; }

    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            m_references = 1; // The destructor may lend the object out.
            delete this;
        }
        return left;
    }

protected:
    // Answers a query for any of `Interfaces`; the first one is the object's identity.
    template <class First, class... Interfaces, class Self>
    static HRESULT Offer(Self* self, REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object =
            iid == IID_IUnknown || iid == __uuidof(First) ? static_cast<First*>(self) : nullptr;
        ((*object = iid == __uuidof(Interfaces) ? static_cast<Interfaces*>(self) : *object), ...);
        if (!*object)
            return E_NOINTERFACE;
        self->AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references = 1;
};

// The Win32 error that is nearest to a value of errno.
DWORD ErrorFromErrno(int number);

HRESULT CreateFilterGraph(REFIID iid, void** object);

} // namespace zelto::runtime

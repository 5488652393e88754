// The identity, lifetime and interface query of our COM objects. Any thread may call them.
//
//     class CChapters : public ComObject<IZDChapters, IZDObjectParamSet> { ... };
//     class CWriter : public Implements<CBaseFilter, Chain<IFileSinkFilter2, IFileSinkFilter>> {
//         explicit CWriter(IUnknown* outer) : Implements(outer, CLSID_Writer) {}
//     };
#pragma once

#include "baseclasses/com_ptr.h"
#include "baseclasses/result.h"

#include <atomic>

namespace zelto {

// A reference-counted object that can be aggregated. The count starts at zero.
class CUnknown {
public:
    explicit CUnknown(IUnknown* outer = nullptr);
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;
    virtual ~CUnknown();

    // `object` is never null, and null has been stored through it.
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);
    virtual ULONG NonDelegatingAddRef();
    virtual ULONG NonDelegatingRelease();

    // The object's own IUnknown, which an aggregating object holds.
    IUnknown* NonDelegatingUnknown() { return &m_inner; }
    // Where all other interfaces send IUnknown's methods: the outer object, if there is one.
    IUnknown* GetOwner() const { return m_owner; }

    // How many objects of this module exist.
    static int ObjectsAlive();

protected:
    // Called when the last reference has gone; deletes the object.
    virtual void FinalRelease();

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(CUnknown& object) : m_object(object) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override { return m_object.NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_object.NonDelegatingRelease(); }

    private:
        CUnknown& m_object;
    };

    Inner m_inner{*this};
    IUnknown* const m_owner;
    std::atomic<ULONG> m_references = 0;
};

// Answers a query with an interface, adding a reference.
inline HRESULT GetInterface(IUnknown* found, void** object)
{
    found->AddRef();
    *object = found;
    return S_OK;
}

// An interface that also answers for those it extends. A class that implements an interface for
// others to inherit derives from this, and can then stand in the list of Implements.
template <class Interface, class... Extended>
class Chain : public Interface {
public:
    IUnknown* FindInterface(REFIID iid)
    {
        return ((iid == __uuidof(Interface)) || ... || (iid == __uuidof(Extended))) ? this
                                                                                    : nullptr;
    }
};

// Adds interfaces to Base, a class derived from CUnknown, and takes over its constructors.
template <class Base, class... Interfaces>
class Implements : public Base, public Interfaces... {
public:
    using Base::Base;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return this->GetOwner()->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return this->GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->GetOwner()->Release(); }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        IUnknown* found = nullptr;
        if (((found = Find<Interfaces>(this, iid)) || ...))
            return GetInterface(found, object);
        return Base::NonDelegatingQueryInterface(iid, object);
    }

private:
    template <class Interface>
    static IUnknown* Find(Interface* candidate, REFIID iid)
    {
        if constexpr (requires { candidate->FindInterface(iid); })
            return candidate->FindInterface(iid);
        else
            return iid == __uuidof(Interface) ? candidate : nullptr;
    }
};

template <class... Interfaces>
class ComObject : public Implements<CUnknown, Interfaces...> {
public:
    explicit ComObject(IUnknown* outer = nullptr) : Implements<CUnknown, Interfaces...>(outer) {}
};

// A new object that is not aggregated.
template <class T, class... Arguments>
ComPtr<T> MakeObject(Arguments&&... arguments)
{
    return ComPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

} // namespace zelto

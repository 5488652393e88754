/*
 * Serves a module's class table to COM: GetClassObject finds the row of a CLSID and wraps its
 * creator in a factory, and CreateInstance calls that creator. The module may unload when neither
 * a server lock nor a living object remains.
 */
#include "baseclasses/class_factory.h"

namespace zelto {
namespace {

std::atomic<int> serverLocks = 0;

class ClassFactory final : public ComObject<IClassFactory> {
public:
    explicit ClassFactory(Creator create) : m_create(create) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        RETURN_IF_FAILED(SetOut(object, nullptr));
        // An outer object needs the inner one's own IUnknown, so under aggregation no other
        // interface may be asked for first.
        if (outer && iid != __uuidof(IUnknown))
            return E_NOINTERFACE;
        ComPtr<IUnknown> created;
        RETURN_IF_FAILED(m_create(outer, created));
        // The caller's reference comes from this query; created drops its own on return, whether
        // or not the query succeeds.
        return created->QueryInterface(iid, object);
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        serverLocks += lock ? 1 : -1;
        return S_OK;
    }

private:
    const Creator m_create;
};

} // namespace

HRESULT GetClassObject(std::span<const CFactoryTemplate> classes, REFCLSID clsid, REFIID iid,
                       void** factory)
{
    RETURN_IF_FAILED(SetOut(factory, nullptr));
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IClassFactory))
        return E_NOINTERFACE;
    for (const CFactoryTemplate& row : classes) {
        if (*row.clsid == clsid)
            return Guarded(
                [&] { return MakeObject<ClassFactory>(row.create)->QueryInterface(iid, factory); });
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow()
{
    return serverLocks > 0 || CUnknown::ObjectsAlive() > 0 ? S_FALSE : S_OK;
}

} // namespace zelto

/*
 * Registers class factories with COM and revokes them on destruction. A factory is either given,
 * built by FactoryOf from a creator function, or fetched from a loaded module's DllGetClassObject.
 * LoadedModule keeps its registrations in a list and must drop them before it asks the module
 * whether it can unload.
 */
#include "tests/support/classes.h"

#include "platform/text.h"
#include "tests/support/check.h"

#include <zelto/foreign/filters.h>

namespace zelto::test {
namespace {

ComPtr<IUnknown> FactoryOf(REFCLSID clsid, Creator create)
{
    const CFactoryTemplate row[] = {{L"", &clsid, create}};
    ComPtr<IUnknown> factory;
    Require(GetClassObject(row, clsid, IID_IUnknown, factory.PutVoid()));
    return factory;
}

} // namespace

RegisteredClass::RegisteredClass(REFCLSID clsid, IUnknown* factory)
{
    Require(
        CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie));
}

// The temporary factory lives until the delegated constructor returns; from then on the
// registration's own reference keeps it.
RegisteredClass::RegisteredClass(REFCLSID clsid, Creator create)
    : RegisteredClass(clsid, FactoryOf(clsid, create))
{
}

RegisteredClass::~RegisteredClass()
{
    EXPECT_OK(CoRevokeClassObject(m_cookie));
}

LoadedModule::LoadedModule(std::wstring_view stem, const std::vector<CLSID>& classes)
    : m_library(ThisModulePath().replace_filename(ToPath(ModuleFileName(stem))))
{
    if (!m_library)
        throw std::runtime_error("cannot load " + ToUtf8(ModuleFileName(stem)));
    using GetClassObjectFunction = HRESULT WINAPI(REFCLSID, REFIID, void**);
    for (const CLSID& clsid : classes) {
        ComPtr<IUnknown> factory;
        Require(Export<GetClassObjectFunction>("DllGetClassObject")(clsid, IID_IClassFactory,
                                                                    factory.PutVoid()));
        // A list builds each element in place and never moves it, which RegisteredClass needs
        // because it cannot be copied.
        m_classes.emplace_back(clsid, factory);
    }
}

LoadedModule::~LoadedModule()
{
    // The registrations hold references to the module's factories, which could otherwise count as
    // objects left alive.
    m_classes.clear();
    HRESULT(WINAPI * canUnloadNow)();
    if (m_library.Bind(canUnloadNow, "DllCanUnloadNow")) {
        EXPECT_OK(canUnloadNow()) << "objects of the module are left alive";
    }
}

LoadedCompanion::LoadedCompanion()
    : LoadedModule(L"ZeltoCompanion", {std::begin(kCompanionClasses), std::end(kCompanionClasses)})
{
}

} // namespace zelto::test

// Makes classes known to CoCreateInstance in this process alone, without the registry.
#pragma once

#include "baseclasses/class_factory.h"
#include "platform/module.h"

#include <list>
#include <stdexcept>
#include <vector>

namespace zelto::test {

// One class, for as long as this object lives.
class RegisteredClass {
public:
    RegisteredClass(REFCLSID clsid, IUnknown* factory);
    // A class of the test program, such as a stand-in: `{CLSID_ForeignResizer,
    // Create<FakeResizer>}`.
    RegisteredClass(REFCLSID clsid, Creator create);
    RegisteredClass(const RegisteredClass&) = delete;
    RegisteredClass& operator=(const RegisteredClass&) = delete;
    ~RegisteredClass();

private:
    DWORD m_cookie = 0;
};

// A module from the test program's folder. The test fails if the module still has an object alive
// when this is destroyed.
class LoadedModule {
public:
    explicit LoadedModule(std::wstring_view stem, const std::vector<CLSID>& classes = {});
    ~LoadedModule();

    // The export of that name; throws if there is none.
    template <class Function>
    Function* Export(const char* name) const
    {
        Function* function;
        if (!m_library.Bind(function, name))
            throw std::runtime_error(std::string("the module does not export ") + name);
        return function;
    }

private:
    Library m_library;
    std::list<RegisteredClass> m_classes;
};

// The companion, with all its filters known to COM.
class LoadedCompanion : public LoadedModule {
public:
    LoadedCompanion();
};

} // namespace zelto::test

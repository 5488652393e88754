// Loads a COM server from the program's folder and makes classes of it known to CoCreateInstance,
// in this process alone: nothing has to be registered. It must outlive their objects.
#pragma once

#include "baseclasses/com_ptr.h"
#include "host/failure.h"
#include "platform/module.h"

#include <span>
#include <vector>

namespace zelto::host {

class Module {
public:
    Module(std::wstring_view stem, std::span<const CLSID> classes);
    ~Module();

private:
    explicit Module(const std::filesystem::path& file) : m_library(file) {}

    Library m_library;
    std::vector<DWORD> m_registrations;
};

template <class Interface>
ComPtr<Interface> Create(REFCLSID clsid)
{
    ComPtr<Interface> object;
    Check(CreateInstance(clsid, object), "cannot create an object");
    return object;
}

/// An interface that the object is known to have.
template <class Interface>
ComPtr<Interface> As(const auto& object)
{
    ComPtr<Interface> result;
    Check(Query(object, result), "an interface is missing");
    return result;
}

} // namespace zelto::host

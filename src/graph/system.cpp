/*
 * Keeps a list of handler class ids and collects one property from each handler that can be
 * created and answers. Enumeration asks the handlers afresh on every call, while the look-ups by
 * property and by key share a list that the first of them gathers and the object then keeps.
 * Handlers added or removed after that first look-up change what is enumerated, but not what the
 * look-ups find.
 */
#include "graph/system.h"

#include "baseclasses/bstr.h"
#include "baseclasses/class_factory.h"
#include "profilemodel/system_properties.h"

#include <zelto/classes.h>

#include <optional>

namespace zelto {
namespace {

class CSystem final
    : public ComObject<IZDSystem, IZDSystem2, IZDSystemHandler, IZDSystemHandlerManager> {
public:
    using ComObject::ComObject;

    STDMETHODIMP EnumSystemProperties(IZDEnumSystemProperties** enumerator) override
    {
        // The out pointer is set to null before any handler is asked, and a failure to do so ends
        // the call.
        RETURN_IF_FAILED(SetOut(enumerator, nullptr));
        return Guarded([&] { return SystemPropertyEnumerator::Create(AskHandlers(), enumerator); });
    }

    STDMETHODIMP HasSystemProperty(const ZDSystemProperty* property) override
    {
        if (!property)
            return E_POINTER;
        // S_FALSE is a success code too, so a caller has to compare with S_OK; SUCCEEDED cannot
        // tell the two answers apart.
        return Guarded([&] {
            return std::ranges::count(FirstAnswers(), SystemProperty::From(*property)) ? S_OK
                                                                                       : S_FALSE;
        });
    }

    STDMETHODIMP GetSystemPropertyValue(BSTR key, BSTR* value) override
    {
        if (!value)
            return E_POINTER;
        return Guarded([&] {
            for (const SystemProperty& property : FirstAnswers()) {
                // If two handlers give the same key, the one earlier in the list wins. Detach
                // gives up the new string, which then belongs to the caller.
                if (property.key == BstrView(key))
                    return SetOut(value, Bstr(property.value).Detach());
            }
            return S_FALSE;
        });
    }

    STDMETHODIMP CreateZDSystemProperty(ZDSystemProperty* property) override
    {
        if (!property)
            return E_FAIL;
        return Guarded([&] { return SystemProperty{L"Zelto Digital", kUsable}.CopyTo(property); });
    }

    STDMETHODIMP AddSystemHandler(REFCLSID clsid) override
    {
        if (clsid == GUID_NULL)
            return E_INVALIDARG;
        return Guarded([&] {
            // Duplicates are kept: a class added twice is asked twice and enumerated twice.
            m_handlers.push_back(clsid);
            return S_OK;
        });
    }

    STDMETHODIMP RemoveSystemHandler(REFCLSID clsid) override
    {
        // Takes out every entry equal to clsid, and succeeds as well when there was none.
        std::erase(m_handlers, clsid);
        return S_OK;
    }

private:
    // A handler that is missing, or that fails, has nothing to say.
    std::vector<SystemProperty> AskHandlers() const
    {
        std::vector<SystemProperty> properties;
        for (const CLSID& clsid : m_handlers) {
            ComPtr<IZDSystemHandler> handler;
            SystemProperty property;
            // The handler is asked only once it exists, as && stops at the first failure. Its
            // reference ends with each turn of the loop.
            if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(IZDSystemHandler),
                                           handler.PutVoid())) &&
                SUCCEEDED(SystemProperty::Ask(*handler, property)))
                properties.push_back(std::move(property));
        }
        return properties;
    }

    const std::vector<SystemProperty>& FirstAnswers()
    {
        // An empty list counts as an answer: the optional then holds a vector without elements,
        // and the handlers are not asked again.
        if (!m_firstAnswers)
            m_firstAnswers = AskHandlers();
        return *m_firstAnswers;
    }

    std::vector<CLSID> m_handlers{std::begin(kSystemHandlers), std::end(kSystemHandlers)};
    std::optional<std::vector<SystemProperty>> m_firstAnswers;
};

} // namespace

HRESULT CreateSystem(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CSystem>(outer, object);
}

} // namespace zelto

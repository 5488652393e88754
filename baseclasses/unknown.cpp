/*
 * Counts references for each object and living objects for the module, and answers the queries
 * that Implements finds no interface for.
 */
#include "baseclasses/unknown.h"

namespace zelto {
namespace {

std::atomic<int> objectsAlive = 0;

} // namespace

CUnknown::CUnknown(IUnknown* outer) : m_owner(outer ? outer : &m_inner)
{
    ++objectsAlive;
}

CUnknown::~CUnknown()
{
    --objectsAlive;
}

int CUnknown::ObjectsAlive()
{
    return objectsAlive;
}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    return iid == __uuidof(IUnknown) ? GetInterface(&m_inner, object) : E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef()
{
    return ++m_references;
}

ULONG CUnknown::NonDelegatingRelease()
{
    // Kept in a local because the object, and its counter with it, may be gone after FinalRelease.
    const ULONG left = --m_references;
    if (left == 0)
        FinalRelease();
    return left;
}

void CUnknown::FinalRelease()
{
    // An aggregated object may take and drop references to us while the destructor releases it.
    m_references = 1;
    delete this;
}

STDMETHODIMP CUnknown::Inner::QueryInterface(REFIID iid, void** object)
{
    // Rejects a null pointer and clears the result first, so a failed query leaves null.
    RETURN_IF_FAILED(SetOut(object, nullptr));
    return Guarded([&] { return m_object.NonDelegatingQueryInterface(iid, object); });
}

} // namespace zelto

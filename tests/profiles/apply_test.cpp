/*
 * Applies built-in profiles to a scripted parameter set, first to count the writes of a good run
 * and then to make each one fail in turn. A null set, an exception from a write and a set without
 * the list interface are tried too. The last test uses a set from NewParamSet and compares what it
 * holds with a complete writing of the same profile.
 */
#include "core/param_set.h"
#include "profiles/setting.h"
#include "tests/profiles/written_profile.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelto::profiles {
namespace {

constexpr ULONG kAtiPsp = 0xD0000001;
constexpr ULONG kGenericAvi = 0x80000002;

/// A set on the stack that stores nothing and answers every write, to a list too, as it is told.
struct ScriptedSet final : IZDParamSet, IZDEnum {
    std::function<HRESULT()> answer = [] { return S_OK; };
    bool hasLists = true;
    int writes = 0;

    // The cast adjusts the pointer to the IZDEnum base before it becomes void*; any other
    // interface asked for gets null and E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID iid, void** result) override
    {
        *result = hasLists && iid == IID_IZDEnum ? static_cast<IZDEnum*>(this) : nullptr;
        return *result ? S_OK : E_NOINTERFACE;
    }
    // The set lives on the stack, so counting references must not lead to a delete.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP SetParam(const char*, const VARIANT*, const char*) override { return Write(); }
    STDMETHODIMP Append(const char*, const char*, VARIANT) override { return Write(); }

    STDMETHODIMP GetParam(const char*, VARIANT*, const char*) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IZDParamSet**, const char*) override { return E_NOTIMPL; }
    STDMETHODIMP Merge(IZDParamSet*, const char*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCount(const char*, const char*, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetItem(const char*, const char*, ULONG, VARIANT*) override { return E_NOTIMPL; }

    HRESULT Write()
    {
        // Counted before answering, so a script that reads writes sees 1 during the first write.
        ++writes;
        return answer();
    }
};

HRESULT Apply(ULONG id, IZDParamSet* set)
{
    return FindBuiltInProfile(ZeltoGuid(id))->Apply(set);
}

TEST(Apply, EndsWithTheFailureOfAnyOneWrite)
{
    for (const ULONG id : {kAtiPsp, kGenericAvi}) {
        ScriptedSet whole;
        ASSERT_EQ(Apply(id, &whole), S_OK);
        for (int failing = 1; failing <= whole.writes; ++failing) {
            ScriptedSet set;
            set.answer = [&] { return set.writes == failing ? E_ACCESSDENIED : S_OK; };
            ASSERT_EQ(Apply(id, &set), E_ACCESSDENIED) << "write " << failing;
            // Shows that Apply stops at once: when write 3 fails, a count of 4 would mean it went
            // on.
            ASSERT_EQ(set.writes, failing);
        }
    }
}

TEST(Apply, ReportsWhatKeepsItFromWriting)
{
    EXPECT_EQ(Apply(kAtiPsp, nullptr), E_POINTER);

    ScriptedSet exhausted;
    // The return type is spelled out because a body that only throws would deduce void.
    exhausted.answer = []() -> HRESULT { throw std::bad_alloc(); };
    EXPECT_EQ(Apply(kAtiPsp, &exhausted), E_OUTOFMEMORY);

    ScriptedSet withoutLists;
    withoutLists.hasLists = false;
    EXPECT_EQ(Apply(kAtiPsp, &withoutLists), E_NOINTERFACE);
    EXPECT_EQ(Apply(kGenericAvi, &withoutLists), S_OK) << "it lists no alternatives";
}

TEST(Apply, PassesOverTheWritesThatALockRefuses)
{
    const ComPtr<IZDParamSet> locked = NewParamSet();
    ASSERT_EQ(Apply(kAtiPsp, locked), S_OK);

    auto expected = WrittenProfile(kAtiPsp).Values();
    // The prefix covers "constraints/" as well as "constraints.avc/"; all other keys must match
    // exactly.
    std::erase_if(expected,
                  [](const auto& entry) { return entry.first.starts_with("constraints"); });
    EXPECT_TRUE(WrittenProfile(locked).Values() == expected);
}

} // namespace
} // namespace zelto::profiles

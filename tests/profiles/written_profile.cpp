/*
 * Copies a parameter set into a map and answers lookups from that copy. The constructor from an id
 * first finds a built-in profile and applies it to a new set; after that both constructors fill
 * m_values through Read. Problems are recorded as test failures, so the test goes on with whatever
 * the map holds.
 */
#include "tests/profiles/written_profile.h"

#include "core/param_set.h"
#include "core/params.h"
#include "profiles/setting.h"

#include <gtest/gtest.h>

namespace zelto::profiles {

WrittenProfile::WrittenProfile(IZDParamSet* set)
{
    Read(set);
}

WrittenProfile::WrittenProfile(ULONG id)
{
    const BuiltInProfile* profile = FindBuiltInProfile(ZeltoGuid(id));
    if (!profile) {
        // The map then stays empty, and each later Text or Number adds a failure of its own.
        ADD_FAILURE() << "no profile " << std::hex << id;
        return;
    }
    const ComPtr<IZDParamSet> set = NewParamSet();
    const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
    EXPECT_EQ(profile->Apply(set), S_OK) << std::hex << id;
    Read(set);
}

void WrittenProfile::Read(IZDParamSet* set)
{
    ForEachParam(set, [&](const IZDParamItem& item) {
        m_values[std::string(item.object) + '/' + item.key] = {
            item.value.vt, GetParamAnsi(set, item.key, item.object)};
        return S_OK;
    });
}

bool WrittenProfile::HasObject(const std::string& object) const
{
    // The map is sorted, so this finds the first path that starts with "a/", if there is one. The
    // slash keeps "ab/x" from counting as part of object "a".
    const auto first = m_values.lower_bound(object + '/');
    return first != m_values.end() && first->first.starts_with(object + '/');
}

std::string WrittenProfile::Text(const std::string& path) const
{
    if (Has(path))
        return m_values.at(path).text;
    // This does not stop the test: the caller gets an empty string, which Number turns into 0.
    ADD_FAILURE() << "missing: " << path;
    return {};
}

double WrittenProfile::Number(const std::string& path) const
{
    return std::atof(Text(path).c_str());
}

std::vector<WrittenProfile> WriteWholeCatalogue()
{
    std::vector<WrittenProfile> profiles;
    for (const BuiltInProfile& profile : BuiltInProfiles())
        profiles.emplace_back(profile.id.Data1);
    return profiles;
}

} // namespace zelto::profiles

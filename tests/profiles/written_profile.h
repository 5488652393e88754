// A built-in profile, applied to a new set and copied out, so that reading it enters no keys.
#pragma once

#include "profiles/catalogue/catalogue.h"

#include <map>
#include <string>
#include <vector>

namespace zelto::profiles {

class WrittenProfile {
public:
    struct Value {
        VARTYPE type;
        std::string text;
        bool operator==(const Value&) const = default;
    };

    explicit WrittenProfile(IZDParamSet* set);
    /// The profile whose GUID starts with this group.
    explicit WrittenProfile(ULONG id);

    /// By "object/key".
    const std::map<std::string, Value>& Values() const { return m_values; }
    bool Has(const std::string& path) const { return m_values.contains(path); }
    bool HasObject(const std::string& object) const;

    /// These two fail the test if the key is missing.
    std::string Text(const std::string& path) const;
    double Number(const std::string& path) const;

private:
    void Read(IZDParamSet* set);

    std::map<std::string, Value> m_values;
};

std::vector<WrittenProfile> WriteWholeCatalogue();

} // namespace zelto::profiles

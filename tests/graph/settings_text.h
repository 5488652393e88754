// Settings written as text, for tables of cases.
#pragma once

#include "core/params.h"
#include "tests/support/check.h"

#include <sstream>

namespace zelto::test {

// Words of the form [OBJECT:]KEY=VALUE; an object holds for the words after it. A value that starts
// like a number is stored as one.
inline void WriteSettings(IZDParamSet* set, const std::string& text, std::string object = {})
{
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (const size_t colon = word.find(':'); colon < word.find('=')) {
            object = word.substr(0, colon);
            word.erase(0, colon + 1);
        }
        const std::string key = word.substr(0, word.find('=')), value = word.substr(key.size() + 1);
        if (value.find_first_of("-0123456789") != 0)
            Require(SetParamString(set, value, key, object));
        else if (value.find('.') != value.npos)
            Require(SetParamFloat(set, std::stof(value), key, object));
        else
            Require(SetParamInt(set, std::stoi(value), key, object));
    }
}

} // namespace zelto::test

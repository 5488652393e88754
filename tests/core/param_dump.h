// Parameter sets as lines of "object/key TYPE value", for comparing.
#pragma once

#include "core/params.h"
#include "core/value_text.h"

#include <zelto/param_set_list.h>

#include <vector>

namespace zelto::test {

using Lines = std::vector<std::string>;

inline Lines Dump(IZDParamSet* set)
{
    Lines lines;
    ThrowHError(ForEachParam(set, [&](const IZDParamItem& item) {
        const ValueText text = ValueToText(item.value);
        lines.push_back(Format("%s/%s %s %s", item.object, item.key, text.type, text.value));
        return S_OK;
    }));
    return lines;
}

inline std::vector<Lines> DumpAll(IZDEnumParamSets* sets)
{
    std::vector<Lines> all;
    for (ComPtr<IZDParamSet> set; sets->Get(static_cast<LONG>(all.size()), set.Put()) == S_OK;)
        all.push_back(Dump(set));
    return all;
}

} // namespace zelto::test

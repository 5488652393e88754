/*
 * Collects the dependency lists of the values that are to be calculated, orders all names by them
 * and hands each name to the callback. A circle is reported before the first callback, so nothing
 * has been calculated by then.
 */
#include "profilemodel/derived_values.h"

#include "profilemodel/dependency_order.h"
#include "profilemodel/profile_stream.h"

namespace zelto {
namespace {

HRESULT AddDependencies(IZDParamSet* set, const char* value, Dependencies& edges)
{
    const std::string list = MakeName(value, "calc.dependency");
    const ULONG count = GetListCount(set, MakeName(list, "count"));
    // An edge listed twice yields S_FALSE, which is no failure, so only a circle ends the loop
    // early.
    for (ULONG i = 0; i < count; ++i)
        RETURN_IF_FAILED(CheckForCircularDependencies(
            edges, {value, GetParamAnsi(set, MakeIndexedName(list, i))}));
    return S_OK;
}

} // namespace

ZDCalcType GetCalcType(IZDParamSet* set, const std::string& value)
{
    return static_cast<ZDCalcType>(GetParamInt(set, MakeName(value, "calc.type")));
}

Derivation DeriveValues(IZDParamSet* set, std::initializer_list<const char*> values,
                        const CalculateValue& calculate)
{
    // The built-in lists are circular, which does no harm as long as not all of it is calculated.
    Dependencies edges;
    for (const char* value : values) {
        if (GetCalcType(set, value) != ZDCalcTypeCalculate)
            continue;
        if (const HRESULT hr = AddDependencies(set, value, edges); FAILED(hr))
            return {hr, true};
    }
    // Names that are not calculated have no edges of their own but are passed on too, with their
    // type, so that the callback can tell them apart.
    for (const std::string& value : GetDependencyOrder(edges, {values.begin(), values.end()})) {
        if (const HRESULT hr = calculate(value, GetCalcType(set, value)); FAILED(hr))
            return {hr};
    }
    return {S_OK};
}

} // namespace zelto

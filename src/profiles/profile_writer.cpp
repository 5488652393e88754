/*
 * Turns each Setting into a VARIANT and hands it to the profile's parameter set. Ranges and
 * property pages go through Write and so share its conversion and error handling, while Append
 * adds to lists instead. Nothing is rolled back when a later setting throws.
 */
#include "profiles/profile_writer.h"

#include "baseclasses/com_ptr.h"
#include "baseclasses/variant.h"
#include "core/params.h"
#include "platform/text.h"

namespace zelto::profiles {
namespace {

Variant ToVariant(const Setting& setting)
{
    if (setting.text)
        return Variant(FromAnsi(setting.text));
    if (setting.guid)
        return Variant(GuidText(*setting.guid));

    // Starts as a double; ChangeType then gives it the type its maker named, so UI4 of 300 is
    // stored as VT_UI4.
    Variant number(setting.number);
    ThrowHError(number.ChangeType(setting.type));
    return number;
}

} // namespace

void ProfileWriter::Write(ParamName object, Settings settings)
{
    for (const Setting& setting : settings) {
        const Variant value = ToVariant(setting);
        ThrowHError(m_set.SetParam(setting.key, &value, object));
    }
}

void ProfileWriter::WriteRange(ParamName object, const char* key, Range range)
{
    if (range.max)
        Write(object, {UI4(MakeName(key, "min"), range.min), UI4(MakeName(key, "max"), range.max)});
}

void ProfileWriter::WritePropertyPages(ParamName object, PropertyPages pages)
{
    Write(object, {UI4("proppage.count", pages.size())});
    // The GUID is a temporary that the Setting only points to, and it lasts until this Write has
    // returned.
    for (ULONG i = 0; const ULONG page : pages)
        Write(object, {Guid(MakeIndexedName("proppage.clsid", i++), ZeltoGuid(page))});
}

void ProfileWriter::Append(ParamName object, Settings items)
{
    ComPtr<IZDEnum> lists;
    ThrowHError(Query(&m_set, lists));
    for (const Setting& item : items)
        ThrowHError(lists->Append(item.key, object, ToVariant(item)));
}

} // namespace zelto::profiles

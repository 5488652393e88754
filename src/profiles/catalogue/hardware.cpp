/*
 * Puts a hardware encoder into a profile's filter graph and tells the host which encoders it may
 * choose from. It writes the encoder's filter for each video stream, then a list of two entries,
 * the hardware encoder and the software one, and a second list for the adapters if the encoder has
 * one. Each entry carries a system property and the value "1" that the property has to have.
 */
#include "profiles/catalogue/hardware.h"

#include "core/params.h"

namespace zelto::profiles {
namespace {

constexpr AvcEncoder kSoftware{"Zelto Digital", kAvc.encoder};

void WriteCompatibleFilterCount(ProfileWriter& out, const std::string& list, ULONG count)
{
    out.Write(kFilterGraphObject, {UI4("compatible_filter.count." + list, count)});
}

void WriteCompatibleFilter(ProfileWriter& out, const std::string& list, ULONG index,
                           const GUID& clsid, const char* property)
{
    const std::string entry = MakeIndexedName(list, index);
    out.Write(kFilterGraphObject,
              {Guid("compatible_filter.guid." + entry, clsid),
               UI4("compatible_filter.system.property.count." + entry, 1),
               Text("compatible_filter.system.property.key." + entry + ".0", property),
               Text("compatible_filter.system.property.value." + entry + ".0", "1")});
}

} // namespace

void WriteHardwareEncoder(ProfileWriter& out, const AvcEncoder& encoder, ListedFirst first)
{
    for (ULONG i = 0; i < out.Streams().video; ++i)
        WriteStreamFilter(out, {kVideoEncoderRole, kAvc.object, &encoder.clsid, encoder.proxy},
                          kAvc.name, i);

    // The software entry takes the other index, 1 - hardware. With ListedFirst::Software the
    // hardware encoder gets 1 and the software encoder 0.
    const ULONG hardware = first == ListedFirst::Hardware ? 0 : 1;
    const auto writeList = [&](const std::string& list, const GUID& ofHardware,
                               const GUID& ofSoftware) {
        WriteCompatibleFilterCount(out, list, 2);
        WriteCompatibleFilter(out, list, hardware, ofHardware, encoder.property);
        WriteCompatibleFilter(out, list, 1 - hardware, ofSoftware, kSoftware.property);
    };
    // Both lists use the same indexes, so an adapter stands at the index of its encoder.
    writeList(kVideoEncoderRole, encoder.clsid, kSoftware.clsid);
    // A host that goes back to the software encoder must take the adapter away with it.
    if (encoder.proxy)
        writeList(MakeName(kVideoEncoderRole, "proxy"), *encoder.proxy, GUID_NULL);
}

} // namespace zelto::profiles

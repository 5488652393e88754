/*
 * Lists the built-in profiles and the sets that group them, in constant tables made from lists of
 * classes. A catalogue row pairs a profile's GUID with a function that creates the class and
 * applies it to a parameter set, so no profile object is kept between calls. Sets hold GUIDs
 * alone: a caller can take the members from FindProfileSet, look each up with FindBuiltInProfile
 * and call the function in its row. The lookups change no state.
 */
#include "profiles/catalogue/catalogue.h"

#include "profiles/catalogue/formats.h"
#include "profiles/catalogue/hardware.h"
#include "profiles/catalogue/quality.h"

#include <algorithm>
#include <array>

#include <zelto/built_in_profiles.h>

namespace zelto::profiles {
namespace {

// Gives each class a plain function of the same signature, which is what a catalogue row can
// store. The temporary lives until Apply returns, and its HRESULT goes straight to the caller.
// Member must be default-constructible and declare kAudioStreams; the video stream count is 1 for
// each profile.
template <class Member>
HRESULT ApplyMember(IZDParamSet* set)
{
    return Member().Apply(set, {.video = 1, .audio = Member::kAudioStreams});
}

// The array's type and length are deduced from the rows, so the list of classes must not be empty.
// kGuidsOf spells its type out and has no such need.
template <class... Members>
constexpr std::array kRowsOf{BuiltInProfile{ZeltoGuid(Members::kId), ApplyMember<Members>}...};

template <class... Members>
constexpr std::array<GUID, sizeof...(Members)> kGuidsOf{ZeltoGuid(Members::kId)...};

// The order is the one in which BuiltInProfiles hands the profiles out. A new class must be added
// here as well as to its sets: a set that names a class missing here still compiles, but
// FindBuiltInProfile returns null for its GUID. The reverse is allowed, as CConcreteAVCAppleIPod15
// is in no set and can be found by its id alone.
constexpr auto& kCatalogue = kRowsOf<
    CConcreteMPEG4MaximumDefinition, CConcreteMPEG4Mobile, CConcreteMPEG4Portable,
    CConcreteMPEG4Standard, CConcreteMPEG4Cinema, CConcreteMPEG4HDTV, CConcreteMPEG4SonyPSP,
    CConcreteMPEG4SonyHMP, CConcreteMPEG4AppleIPod, CConcreteMPEG43GPP,
    CConcreteAVCMaximumDefinition, CConcreteAVCMobile, CConcreteAVCPortable, CConcreteAVCStandard,
    CConcreteAVCCinema, CConcreteAVCHDTV, CConcreteAVCSonyPSP, CConcreteAVCSonyPSP1000,
    CConcreteAVCSonyPSP2000, CConcreteAVCSonyPS3, CConcreteAVCAppleIPod, CConcreteAVCAppleIPod15,
    CConcreteAVCAppleIPod25, CConcreteAVCSonyPSP3000, CConcreteAVCAppleIPod40, CConcreteH263Generic,
    CConcreteH2633GPP, CConcreteFLV, CAC3Concrete, CConcreteAVI, CConcreteNVAVCStandard,
    CConcreteATIAVCStandard, CConcreteAVCNewStandard, CConcreteMPEG4StandardKandu,
    CConcreteAVCStandardOstrel, CConcreteMPEG4StandardOstrel, CConcreteAVCNewStandardMkv,
    CConcreteMJPGSansaE200, CConcreteNVAVCSonyPSP, CConcreteNVAVCSonyPSP1000,
    CConcreteNVAVCSonyPSP2000, CConcreteNVAVCSonyPSP3000, CConcreteNVAVCSonyPS3,
    CConcreteNVAVCAppleIPod25, CConcreteNVAVCNewStandard, CConcreteNVAVCNewStandardMkv,
    CConcreteNVAVCAppleIPod40, CConcreteIntelAVCStandard, CConcreteIntelAVCSonyPSP,
    CConcreteIntelAVCSonyPSP1000, CConcreteIntelAVCSonyPSP2000, CConcreteIntelAVCSonyPSP3000,
    CConcreteIntelAVCSonyPS3, CConcreteIntelAVCAppleIPod25, CConcreteIntelAVCNewStandard,
    CConcreteIntelAVCNewStandardMkv, CConcreteIntelAVCAppleIPod40, CConcreteATIAVCSonyPSP,
    CConcreteATIAVCSonyPSP1000, CConcreteATIAVCSonyPSP2000, CConcreteATIAVCSonyPSP3000,
    CConcreteATIAVCSonyPS3, CConcreteATIAVCAppleIPod25, CConcreteATIAVCNewStandard,
    CConcreteATIAVCNewStandardMkv, CConcreteATIAVCAppleIPod40, CConcreteMicrosoftMftAVCStandard,
    CConcreteMicrosoftMftAVCSonyPSP, CConcreteMicrosoftMftAVCSonyPSP1000,
    CConcreteMicrosoftMftAVCSonyPSP2000, CConcreteMicrosoftMftAVCSonyPSP3000,
    CConcreteMicrosoftMftAVCSonyPS3, CConcreteMicrosoftMftAVCAppleIPod25,
    CConcreteMicrosoftMftAVCAppleIPod40>;

// The answer to an unknown set id. It has no entry in kProfileSets, so no id leads to it by name.
constexpr auto& kDefaultSet = kGuidsOf<CConcreteMPEG4Mobile>;

// Smaller than the catalogue despite its name: of the NV, ATI and Intel classes it has only the
// NewStandardMkv ones, and of the MicrosoftMft classes only the Standard one.
constexpr auto& kCompleteSet = kGuidsOf<
    CConcreteMicrosoftMftAVCStandard, CConcreteAVCMaximumDefinition, CConcreteAVCMobile,
    CConcreteAVCPortable, CConcreteAVCStandard, CConcreteAVCCinema, CConcreteAVCHDTV,
    CConcreteAVCSonyPSP, CConcreteAVCSonyPSP1000, CConcreteAVCSonyPSP2000, CConcreteAVCSonyPSP3000,
    CConcreteAVCSonyPS3, CConcreteAVCAppleIPod, CConcreteAVCAppleIPod25,
    CConcreteMPEG4MaximumDefinition, CConcreteMPEG4Mobile, CConcreteMPEG4Portable,
    CConcreteMPEG4Standard, CConcreteMPEG4Cinema, CConcreteMPEG4HDTV, CConcreteMPEG4SonyPSP,
    CConcreteMPEG4SonyHMP, CConcreteMPEG4AppleIPod, CConcreteMPEG43GPP, CConcreteH263Generic,
    CConcreteH2633GPP, CAC3Concrete, CConcreteAVI, CConcreteAVCNewStandard,
    CConcreteMPEG4StandardKandu, CConcreteFLV, CConcreteMJPGSansaE200, CConcreteAVCNewStandardMkv,
    CConcreteATIAVCNewStandardMkv, CConcreteNVAVCNewStandardMkv, CConcreteIntelAVCNewStandardMkv>;

// Holds the same nine device and NewStandard classes four times, for AVC, NVAVC, ATIAVC and
// IntelAVC, and a few other formats. A device added for one encoder usually belongs with the other
// three too.
constexpr auto& kDevicesAndHardwareSet =
    kGuidsOf<CConcreteAVCSonyPSP, CConcreteAVCSonyPSP1000, CConcreteAVCSonyPSP2000,
             CConcreteAVCSonyPSP3000, CConcreteAVCSonyPS3, CConcreteAVCAppleIPod25,
             CConcreteAVCNewStandard, CConcreteAVCNewStandardMkv, CConcreteAVCAppleIPod40,
             CConcreteMPEG4SonyPSP, CConcreteMPEG43GPP, CConcreteMPEG4StandardKandu,
             CConcreteNVAVCNewStandard, CConcreteNVAVCNewStandardMkv, CConcreteNVAVCSonyPSP,
             CConcreteNVAVCSonyPSP1000, CConcreteNVAVCSonyPSP2000, CConcreteNVAVCSonyPSP3000,
             CConcreteNVAVCSonyPS3, CConcreteNVAVCAppleIPod25, CConcreteNVAVCAppleIPod40,
             CConcreteATIAVCNewStandard, CConcreteATIAVCNewStandardMkv, CConcreteATIAVCSonyPSP,
             CConcreteATIAVCSonyPSP1000, CConcreteATIAVCSonyPSP2000, CConcreteATIAVCSonyPSP3000,
             CConcreteATIAVCSonyPS3, CConcreteATIAVCAppleIPod25, CConcreteATIAVCAppleIPod40,
             CConcreteIntelAVCNewStandard, CConcreteIntelAVCNewStandardMkv,
             CConcreteIntelAVCSonyPSP, CConcreteIntelAVCSonyPSP1000, CConcreteIntelAVCSonyPSP2000,
             CConcreteIntelAVCSonyPSP3000, CConcreteIntelAVCSonyPS3, CConcreteIntelAVCAppleIPod25,
             CConcreteIntelAVCAppleIPod40, CConcreteAVI, CConcreteFLV, CConcreteH2633GPP>;

// Mobile to HDTV for both AVC and MPEG4, with a few devices. The MaximumDefinition classes are not
// among them.
constexpr auto& kGradesSet =
    kGuidsOf<CConcreteAVCMobile, CConcreteAVCPortable, CConcreteAVCStandard, CConcreteAVCCinema,
             CConcreteAVCHDTV, CConcreteAVCSonyPSP, CConcreteAVCAppleIPod, CConcreteMPEG4Mobile,
             CConcreteMPEG4Portable, CConcreteMPEG4Standard, CConcreteMPEG4Cinema,
             CConcreteMPEG4HDTV, CConcreteMPEG4SonyPSP, CConcreteMPEG4AppleIPod,
             CConcreteMPEG43GPP>;

constexpr auto& kDevicesSet =
    kGuidsOf<CConcreteAVCSonyPSP, CConcreteAVCSonyPSP1000, CConcreteAVCSonyPSP2000,
             CConcreteAVCSonyPSP3000, CConcreteMPEG4SonyPSP, CConcreteAVCSonyPS3,
             CConcreteAVCAppleIPod25, CConcreteAVCStandardOstrel, CConcreteMPEG43GPP,
             CConcreteMPEG4StandardOstrel, CConcreteFLV>;

// The Intel, ATI and Mft sets below name the same seven profiles in the same order, each for its
// own encoder, so the four lists are best changed together.
constexpr auto& kNvidiaSet =
    kGuidsOf<CConcreteNVAVCSonyPSP, CConcreteNVAVCSonyPSP1000, CConcreteNVAVCSonyPSP2000,
             CConcreteNVAVCSonyPSP3000, CConcreteNVAVCSonyPS3, CConcreteNVAVCAppleIPod25,
             CConcreteNVAVCStandard>;

constexpr auto& kIntelSet =
    kGuidsOf<CConcreteIntelAVCSonyPSP, CConcreteIntelAVCSonyPSP1000, CConcreteIntelAVCSonyPSP2000,
             CConcreteIntelAVCSonyPSP3000, CConcreteIntelAVCSonyPS3, CConcreteIntelAVCAppleIPod25,
             CConcreteIntelAVCStandard>;

constexpr auto& kAtiSet =
    kGuidsOf<CConcreteATIAVCSonyPSP, CConcreteATIAVCSonyPSP1000, CConcreteATIAVCSonyPSP2000,
             CConcreteATIAVCSonyPSP3000, CConcreteATIAVCSonyPS3, CConcreteATIAVCAppleIPod25,
             CConcreteATIAVCStandard>;

constexpr auto& kMftSet =
    kGuidsOf<CConcreteMicrosoftMftAVCSonyPSP, CConcreteMicrosoftMftAVCSonyPSP1000,
             CConcreteMicrosoftMftAVCSonyPSP2000, CConcreteMicrosoftMftAVCSonyPSP3000,
             CConcreteMicrosoftMftAVCSonyPS3, CConcreteMicrosoftMftAVCAppleIPod25,
             CConcreteMicrosoftMftAVCStandard>;

// The span doesn't own its GUIDs. It views one of the arrays above, which have static storage, so
// it can be copied and handed out freely.
struct ProfileSet {
    GUID id;
    std::span<const GUID> members;
};

constexpr ProfileSet kProfileSets[] = {
    {kZDCompleteSet, kCompleteSet}, {kZDDevicesAndHardwareSet, kDevicesAndHardwareSet},
    {kZDGradesSet, kGradesSet},     {kZDDevicesSet, kDevicesSet},
    {kZDNvidiaSet, kNvidiaSet},     {kZDIntelSet, kIntelSet},
    {kZDAtiSet, kAtiSet},           {kZDMftSet, kMftSet},
};

} // namespace

// The view stays valid for the life of the program, as do the pointers that FindBuiltInProfile
// returns into the same table.
std::span<const BuiltInProfile> BuiltInProfiles()
{
    return kCatalogue;
}

// Searches from the front, so if two classes had the same id, the later one could never be found
// here. Returns null for an unknown id, which a caller must check before using the row.
const BuiltInProfile* FindBuiltInProfile(REFGUID id)
{
    const auto found = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                                    [&](const BuiltInProfile& row) { return row.id == id; });
    return found != kCatalogue.end() ? &*found : nullptr;
}

// Never returns an empty span: an unknown id gives the one profile of kDefaultSet. A caller
// therefore can't learn from the size whether the id was known.
std::span<const GUID> FindProfileSet(REFGUID setId)
{
    for (const ProfileSet& set : kProfileSets) {
        if (set.id == setId)
            return set.members;
    }
    return kDefaultSet;
}

} // namespace zelto::profiles

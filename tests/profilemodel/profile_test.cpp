/*
 * Checks the list of profiles and the single profile object. The list tests fill a list from the
 * built-in catalogue, a view, a file or a stream and compare the GUIDs of its members in order.
 * The profile tests cover identity, locking, cloning, merging and the removal of two-pass files,
 * often by setting a state first and then looking for it in the result. A locked object mostly
 * answers S_FALSE, which is a success code, so these tests compare exact results and read the
 * value again.
 */
#include "core/two_pass_file.h"
#include "profilemodel/enum_profiles.h"
#include "tests/profilemodel/test_profile.h"
#include "tests/support/files.h"

namespace zelto::test {
namespace {

using profiles::BuiltInProfiles;
using profiles::ZeltoGuid;

GUID GuidOf(IZDProfile* profile)
{
    GUID guid;
    Require(profile->GetGUID(&guid));
    return guid;
}

// The text is copied into the wstring before the Bstr goes out of scope.
std::wstring NameOf(IZDProfile* profile)
{
    Bstr name;
    Require(profile->GetName(name.Put()));
    return std::wstring(name.View());
}

// The next index is the number of GUIDs gathered so far, so the loop moves on without a counter.
// It ends at the first result other than S_OK, which means that an error looks like the end of the
// list.
std::vector<GUID> Members(IZDEnumProfiles* list)
{
    std::vector<GUID> members;
    for (ComPtr<IZDProfile> profile;
         list->Get(static_cast<LONG>(members.size()), profile.Put()) == S_OK;)
        members.push_back(GuidOf(profile));
    return members;
}

TEST(EnumProfiles, AllBuiltInProfilesAreCreatedLockedAndSurviveAFile)
{
    const auto list = MakeObject<CEnumProfiles>();
    ComPtr<IZDProfile> profile;
    // This number follows the pattern of the built-in ids but belongs to no profile, so it must be
    // refused.
    EXPECT_HR(list->CreateProfile(ZeltoGuid(0x80000004), profile.Put()), E_INVALIDARG);
    for (const auto& builtIn : BuiltInProfiles()) {
        ASSERT_OK(list->CreateProfile(builtIn.id, profile.Put()));
        EXPECT_EQ(GuidOf(profile), builtIn.id);
        // A constraint of a newly created built-in profile is locked: the write answers S_FALSE.
        EXPECT_HR(SetParamInt(ParamSetOf(profile), 1, "video.bitrate.max", "constraints.avc"),
                  S_FALSE);
        // An index far past the end is accepted, so the caller need not know the current length.
        ASSERT_OK(list->Insert(1000, profile));
    }
    const std::vector<GUID> members = Members(list);
    // Pins the size of the catalogue; a profile added to it or removed from it changes this
    // number.
    ASSERT_EQ(members.size(), 74u);

    const TempFolder folder;
    // Saving, opening and saving again must give the same bytes, so whatever the first file holds
    // has to survive loading. The members are compared afterwards because the two files could also
    // agree on a loss made by the first save.
    ASSERT_OK(list->Save(FromPath(folder / "first").c_str()));
    ASSERT_OK(list->Open(FromPath(folder / "first").c_str()));
    ASSERT_OK(list->Save(FromPath(folder / "second").c_str()));
    EXPECT_TRUE(ReadBytes(folder / "first") == ReadBytes(folder / "second"));
    EXPECT_EQ(Members(list), members);
}

// SetView finds its set by these GUIDs, so their values must stay equal to the ones the list
// knows.
ZELTO_GUID(kAll, F6FC48E5, 3BA1, 42CB, A940, E374179A3D84);
ZELTO_GUID(kDevices, DE98ECE5, 6D19, 48A3, 9CEE, DF186C57E0F8);
ZELTO_GUID(kQualities, 1E9B46E5, 365F, 4818, A013, 4168A87B3CE1);
ZELTO_GUID(kOstrel, 1A784A54, 4413, 45D6, ABE2, F92D86F9E509);
ZELTO_GUID(kNvidia, 36503648, 6B1F, 4951, BE45, D32D639B99C9);
ZELTO_GUID(kIntel, 1846E614, B608, 4687, A6B4, 89759C163657);
ZELTO_GUID(kAti, 316E3DFE, 5956, 4954, BBB4, EFDBBAF18D45);
ZELTO_GUID(kMft, 5870940A, 36F4, 4397, ADD0, 1C6049338A87);

TEST(EnumProfiles, EachViewListsItsSetInOrder)
{
    // Members are written as short numbers and expanded by ZeltoGuid below. The empty GUID gives
    // the default set of one profile, and the last row uses a profile's own GUID as the view,
    // which lists just that profile. A profile may be in several views, such as 0x70000003.
    const std::pair<GUID, std::vector<ULONG>> views[] = {
        {GUID{}, {0x50000002}},
        {kAll, {0xE0000001, 0x60000001, 0x60000002, 0x60000003, 0x60000004, 0x60000005,
                0x60000006, 0x60000007, 0x60000008, 0x60000009, 0x6000000E, 0x6000000A,
                0x6000000B, 0x6000000D, 0x50000001, 0x50000002, 0x50000003, 0x50000004,
                0x50000005, 0x50000006, 0x50000007, 0x50000008, 0x50000009, 0x5000000A,
                0x70000001, 0x70000002, 0x80000001, 0x80000002, 0x90000001, 0x90000002,
                0x70000003, 0xA0000001, 0x90000005, 0xD0000008, 0xB000000B, 0xC0000009}},
        {kDevices,
         {0x60000007, 0x60000008, 0x60000009, 0x6000000E, 0x6000000A, 0x6000000D, 0x90000001,
          0x90000005, 0x6000000F, 0x50000007, 0x5000000A, 0x90000002, 0xB000000A, 0xB000000B,
          0xB0000004, 0xB0000005, 0xB0000006, 0xB0000007, 0xB0000008, 0xB0000009, 0xB000000C,
          0xD0000007, 0xD0000008, 0xD0000001, 0xD0000002, 0xD0000003, 0xD0000004, 0xD0000005,
          0xD0000006, 0xD0000009, 0xC0000008, 0xC0000009, 0xC0000002, 0xC0000003, 0xC0000004,
          0xC0000005, 0xC0000006, 0xC0000007, 0xC000000A, 0x80000002, 0x70000003, 0x70000002}},
        {kQualities,
         {0x60000002, 0x60000003, 0x60000004, 0x60000005, 0x60000006, 0x60000007, 0x6000000B,
          0x50000002, 0x50000003, 0x50000004, 0x50000005, 0x50000006, 0x50000007, 0x50000009,
          0x5000000A}},
        {kOstrel,
         {0x60000007, 0x60000008, 0x60000009, 0x6000000E, 0x50000007, 0x6000000A, 0x6000000D,
          0x90000003, 0x5000000A, 0x90000004, 0x70000003}},
        {kNvidia,
         {0xB0000004, 0xB0000005, 0xB0000006, 0xB0000007, 0xB0000008, 0xB0000009, 0x80000003}},
        {kIntel,
         {0xC0000002, 0xC0000003, 0xC0000004, 0xC0000005, 0xC0000006, 0xC0000007, 0xC0000001}},
        {kAti,
         {0xD0000001, 0xD0000002, 0xD0000003, 0xD0000004, 0xD0000005, 0xD0000006, 0x80000005}},
        {kMft,
         {0xE0000002, 0xE0000003, 0xE0000004, 0xE0000005, 0xE0000006, 0xE0000007, 0xE0000001}},
        {ZeltoGuid(0x50000002), {0x50000002}}};
    const auto list = MakeObject<CEnumProfiles>();
    for (const auto& [view, members] : views) {
        // The view is set before opening because it decides which built-in profiles are loaded.
        // The list object is reused, so each opening must also replace the previous members.
        ASSERT_OK(list->SetView(view));
        ASSERT_OK(list->Open(ZD_BUILT_IN_PROFILES));
        std::vector<GUID> expected;
        std::ranges::transform(members, std::back_inserter(expected), ZeltoGuid);
        // Comparing whole vectors catches a wrong order as well as a member that is missing or
        // extra.
        EXPECT_EQ(Members(list), expected) << Format("%s", view);
    }
}

TEST(EnumProfiles, OnlyAMissingFileGivesTheBuiltInSet)
{
    const TempFolder folder;
    const auto list = MakeObject<CEnumProfiles>();
    // In the second path the folder is missing too, which must count as a missing file in the same
    // way.
    for (const auto& missing : {folder / "none", folder / "none" / "deeper"}) {
        ASSERT_OK(list->Open(FromPath(missing).c_str()));
        EXPECT_EQ(Members(list), std::vector{ZeltoGuid(0x50000002)});
    }
    // The name that stands for the built-in set can be opened but not saved to.
    EXPECT_HR(list->Save(ZD_BUILT_IN_PROFILES), E_INVALIDARG);

    // The elements are left unclosed, so the text is not well-formed XML. The second name, a dot,
    // is the folder itself, which exists but is no file.
    WriteText(folder / "broken", "<ZeltoDigital><Profile>");
    for (const char* name : {"broken", "."}) {
        EXPECT_TRUE(FAILED(list->Open(FromPath(folder / name).c_str()))) << name;
        // The list still held the default profile from the loop above, so this shows that a failed
        // opening empties it.
        EXPECT_TRUE(Members(list).empty());
    }
    // A link to itself is a path that cannot be examined, on systems that have such links.
    std::error_code noLinks;
    std::filesystem::create_symlink("loop", folder / "loop", noLinks);
    // If the link could not be made, the path is merely missing and opening gives the built-in
    // set; if it was made, opening must fail.
    EXPECT_EQ(FAILED(list->Open(FromPath(folder / "loop").c_str())), !noLinks);
}

TEST(EnumProfiles, TheListIsEditedAndGoesThroughAStream)
{
    const TestProfile a, b(kMpeg4Psp);
    const auto list = MakeObject<CEnumProfiles>();
    EXPECT_HR(list->Remove(a.profile), E_FAIL);
    EXPECT_HR(list->Insert(-1, a.profile), E_INVALIDARG);
    // Each insertion at 0 pushes the others back, so the list becomes a, b, a. Index 3 is then the
    // first invalid one, and removing a takes out the first of the two, leaving b, a.
    for (IZDProfile* profile : {a.profile, b.profile, a.profile})
        ASSERT_OK(list->Insert(0, profile));
    EXPECT_HR(list->RemoveAt(3), E_INVALIDARG);
    ASSERT_OK(list->Remove(a.profile));

    ComPtr<IStream> stream;
    ASSERT_OK(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    ASSERT_OK(list->SaveToStream(stream));
    // Saving leaves the position behind the written data, so the stream must be rewound before it
    // is read.
    ASSERT_OK(stream->Seek({}, STREAM_SEEK_SET, nullptr));
    ASSERT_OK(list->OpenFromStream(stream));
    // A null stream is refused without emptying the list, as the comparison below still finds both
    // members.
    EXPECT_HR(list->OpenFromStream(nullptr), E_POINTER);
    EXPECT_EQ(Members(list), (std::vector{ZeltoGuid(kMpeg4Psp), ZeltoGuid(kAvcStandard)}));
}

// COM requires that asking any interface of an object for IUnknown gives the same pointer. The
// questions start from the video interface, which shows that a secondary interface reaches the
// others too.
TEST(Profile, AllInterfacesAreOneObject)
{
    const TestProfile p;
    for (const IID& iid :
         {IID_IZDProfile, IID_IZDObjectParamSet, IID_IZDEnumAudioCapabilities,
          IID_IZDEnumMediaSubtypes, IID_IZDProfileVideo, IID_IZDProfileVideo2,
          IID_IZDVideoBounderies, IID_IZDProfileAudio, IID_IZDProfileAudio2,
          IID_IZDProfileCalculator, IID_IZDProfileCalculator2, IID_IProfilePageMask,
          IID_IZDConstraints, IID_IZDLockObject, IID_IZDCompatibleFilters, IID_IZDEnum}) {
        ComPtr<IUnknown> part;
        ASSERT_OK(p.video->QueryInterface(iid, part.PutVoid())) << Format("%s", iid);
        EXPECT_EQ(Query<IUnknown>(part).Get(), Query<IUnknown>(p.profile).Get());
    }
    // The constraints lock belongs to the parameter set and must not be offered by the profile;
    // Query gives an empty pointer for it.
    EXPECT_FALSE(Query<IZDConstraintsLock>(p.profile));
    EXPECT_HR(p.profile->QueryInterface(IID_IZDProfileVideo, nullptr), E_POINTER);
}

TEST(Profile, IdentityFollowsTheSetAndItsLock)
{
    const TestProfile p;
    int number = 0;
    // An empty value counts as no name: the getter still returns a text but marks it as a
    // substitute with S_FALSE.
    p.Put("", "name", Variant());
    Bstr name;
    EXPECT_HR(p.profile->GetName(name.Put()), S_FALSE);
    EXPECT_EQ(name.View(), L"Unknown");
    p.Put("", "group", L"text");
    EXPECT_TRUE(FAILED(p.profile->GetGroup(&number)));

    ASSERT_OK(p.profile->SetType(7));
    // After locking, the type keeps its 7 and the setter answers S_FALSE. The rate control below
    // is still written, so the lock does not cover that key.
    Query<IZDLockObject>(p.profile)->Lock(TRUE);
    EXPECT_HR(p.profile->SetType(8), S_FALSE);
    EXPECT_OK(p.profile->GetType(&number));
    EXPECT_EQ(number, 7);
    EXPECT_OK(p.profile->SetRateCtrl(3));
    EXPECT_EQ(p.Get("", "rate_control"), 3u);

    // A profile without a parameter set can be created, but reading, locking, cloning and merging
    // from it must fail.
    const auto empty = NewProfile(nullptr);
    ComPtr<IZDProfile> clone;
    EXPECT_HR(empty->GetType(&number), E_NOINTERFACE);
    EXPECT_HR(Query<IZDLockObject>(empty)->Lock(TRUE), E_NOINTERFACE);
    EXPECT_TRUE(FAILED(empty->Clone(clone.Put())));
    EXPECT_TRUE(FAILED(p.profile->Merge(empty)));
}

TEST(Profile, ConstraintsComeFromTheStreamsCodecAndMode)
{
    const TestProfile p;
    // The same key gets a different number in each object, so the number read tells which object
    // was asked.
    p.Put("constraints.avc", "limit", 1);
    p.Put("constraints.aac.lc", "limit", 2);
    p.Put("constraints.aac", "limit", 3);
    const auto limit = [&](int kind) {
        Variant value;
        Require(Query<IZDConstraints>(p.profile)->GetConstraint(kind, 0, "limit", &value));
        return value.intVal;
    };
    EXPECT_EQ(limit(ZDStreamVideo), 1);
    EXPECT_EQ(limit(ZDStreamAudio), 2);
    // With no modes left for aac, the lookup goes to the codec's own object instead of the one for
    // its lc mode.
    p.Put("codec", "codec.audio.mode.count.aac", 0);
    EXPECT_EQ(limit(ZDStreamAudio), 3);
}

TEST(Profile, ACloneIsIndependentAndHasItsOwnGuid)
{
    const TestProfile p;
    const ZDSource source{.videoCount = 1};
    // Source, page mask and lock are set before cloning. The first two must turn up in the clone,
    // while the lock must not, since renaming the clone succeeds.
    ASSERT_OK(p.calculator->SetSource(&source));
    Query<IProfilePageMask>(p.profile)->SetPageMask(5, 1, 2);
    Query<IZDLockObject>(p.profile)->Lock(TRUE);

    ComPtr<IZDProfile> clone;
    ASSERT_OK(p.profile->Clone(clone.Put()));
    EXPECT_NE(GuidOf(clone), GuidOf(p.profile));
    EXPECT_EQ(NameOf(clone), NameOf(p.profile));
    EXPECT_OK(clone->SetName(L"Mine"));
    EXPECT_NE(NameOf(p.profile), L"Mine");

    DWORD mask = 0;
    WORD first = 0, second = 0;
    EXPECT_OK(Query<IProfilePageMask>(clone)->GetPageMask(&mask, &first, &second));
    EXPECT_THAT(std::tuple(mask, first, second), testing::FieldsAre(5, 1, 2));
    ZDSource* copy = nullptr;
    ASSERT_OK(Query<IZDProfileCalculator>(clone)->GetSource(&copy));
    EXPECT_EQ(copy->videoCount, 1u);
    // GetSource hands out a copy in task memory, which the caller has to free.
    CoTaskMemFree(copy);
}

TEST(Profile, MergeTakesAllButConstraintsAndEmptyValues)
{
    const RoundProfile p;
    const TestProfile other(0x60000002);
    other.Put("avcenc.0", "video.bitrate", Variant());
    // The two locks are put in opposite states, so a merge that resets them both to one state is
    // noticed. The merge must write despite the locked set and leave both locks as they were.
    Query<IZDLockObject>(p.set)->Lock(TRUE);
    Query<IZDConstraintsLock>(p.set)->Lock(FALSE);

    ASSERT_OK(p.profile->Merge(other.profile));
    EXPECT_EQ(GuidOf(p.profile), GuidOf(other.profile));
    // The limit is still the one from RoundProfile, as constraints are not merged. The bit rate
    // below keeps 1'000'000 because the other profile's value is empty, yet the GUID is taken
    // over.
    EXPECT_EQ(p.Get("constraints.avc", "video.bitrate.max"), 20'000'000u);
    EXPECT_EQ(p.Get("avcenc.0", "video.bitrate"), 1'000'000u);
    EXPECT_OK(Query<IZDLockObject>(p.set)->IsLocked());
    EXPECT_HR(Query<IZDConstraintsLock>(p.set)->IsLocked(), S_FALSE);
}

TEST(Profile, RemovesTwoPassFilesButNotTheirNamesakes)
{
    const TempFolder folder;
    const TestProfile p;
    WriteText(folder / "stats", "x");
    WriteText(folder / "aac", "the user's");
    p.Put("avcenc.0", kTwoPassFileKey, FromPath(folder / "stats"));
    // This key names a folder, which must neither make the call fail nor be removed with its
    // contents.
    p.Put("aacenc.1", kTwoPassFileKey, FromPath(folder.Path()));

    const auto before = std::filesystem::current_path();
    // With the folder as current directory, a bare name such as aac would point to the user's file
    // there. Such a name in a key must not lead to its removal.
    std::filesystem::current_path(folder.Path());
    // EXPECT goes on after a failure; an ASSERT would leave the function before the old directory
    // is restored, and later tests would run in the wrong place.
    EXPECT_OK(p.profile->RemoveTwoPassFiles());
    std::filesystem::current_path(before);
    EXPECT_FALSE(exists(folder / "stats"));
    EXPECT_TRUE(exists(folder / "aac"));
    // After the removal the key holds the plain codec name and no longer a path.
    EXPECT_EQ(GetParamString(p.set, kTwoPassFileKey, "avcenc.0"), L"avc");
}

} // namespace
} // namespace zelto::test

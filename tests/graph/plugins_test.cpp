// Finding plug-ins, listing them in a profile, and encoding with them.

#include "graph/plugins/loader.h"
#include "platform/module.h"
#include "tests/graph/plugin_rig.h"
#include "tests/support/probe.h"
#include "tests/support/tool.h"

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

std::vector<std::string> Names(const PluginList& list)
{
    std::vector<std::string> names;
    for (const PluginRecord& info : list)
        names.push_back(ToUtf8(BstrView(info->name)));
    return names;
}

TEST(PluginLoader, FindsEachPluginOnceAtAnyDepthAndSkipsWhatIsBroken)
{
    const TempFolder folder;
    const fs::path bin = ThisModulePath().parent_path(), deep = folder / "a" / "b";
    fs::create_directories(deep);
    const fs::path faulty = deep / ModuleFileName(L"faulty");
    fs::copy_file(bin / ModuleFileName(L"FaultyPlugin"), faulty);
    // Bears a module's name but cannot be loaded, and must not stop the listing.
    WriteText(folder / ModuleFileName(L"broken"), "no library at all");
    // Extensions count as they are written: these two are copies of a working plug-in, yet
    // "Brightness" is missing from the list below.
    for (const char* shouted : {"x.DLL", "x.SO"})
        fs::copy_file(BrightnessModule(), folder / shouted);

    const PluginList list = BuildPlugInList(folder.Path());
    ASSERT_THAT(Names(list), ElementsAre("sound", "picture"));
    EXPECT_EQ(ToPath(BstrView(list[0]->path)), faulty);
    ASSERT_EQ(list[0]->page_count, 2u);
    EXPECT_EQ(list[0]->pages[1].Data1, 11u);

    for (const wchar_t* twin : {L"one", L"two"})
        fs::copy_file(BrightnessModule(), folder / ModuleFileName(twin));
    // Both copies offer one and the same class, which may be listed once only. Which place it
    // takes is left open.
    EXPECT_THAT(Names(BuildPlugInList(folder.Path())),
                testing::UnorderedElementsAre("sound", "picture", "Brightness"));
}

TEST(PluginLoader, LooksBesideTheModuleUnlessThereIsAFolderForPlugins)
{
    const TempFolder folder;
    // The path alone decides; no file named "module" has to exist.
    EXPECT_EQ(PluginFolderOf(folder / "module"), folder.Path());
    fs::create_directory(folder / "plug-ins");
    EXPECT_EQ(PluginFolderOf(folder / "module"), folder / "plug-ins");
}

// The answer for the module at that path, in the form that the answer takes.
std::optional<fs::path> Resolved(const std::optional<fs::path>& module)
{
    std::error_code error;
    return module ? std::optional(ResolvedPath(*module, error)) : std::nullopt;
}

// For a list of `type`. The module that lists "sound" lists "picture" after it.
std::optional<fs::path> FindIn(const fs::path& folder, const fs::path& module, REFCLSID clsid,
                               ZDPluginType type = ZDPluginAudio)
{
    const auto plugin = FindInstalledPlugin(folder, BuildPlugInList(folder), module, clsid, type);
    if (!plugin)
        return std::nullopt;
    // Without a class the first record of the wanted type counts: {3} for sound, {4} for pictures,
    // as FaultyPlugin numbers them.
    const CLSID named = clsid != GUID_NULL ? clsid : type == ZDPluginAudio ? CLSID{3} : CLSID{4};
    EXPECT_EQ(plugin->clsid, named) << "not the plug-in that the list names";
    return plugin->module;
}

TEST(PluginLoader, GivesAProfilesPluginOnlyFromItsFolder)
{
    const TempFolder folder, elsewhere;
    const fs::path faulty = ThisModulePath().parent_path() / ModuleFileName(L"FaultyPlugin");
    const std::wstring name = ModuleFileName(L"faulty");
    // Both bear the same file name, so only the folder can tell them apart.
    const fs::path inside = folder / "deep" / name, outside = elsewhere / name;
    const fs::path unlisted = folder / ModuleFileName(L"unlisted");
    fs::create_directory(folder / "deep");
    for (const fs::path& copy : {inside, outside, folder / "x.DLL", folder / "x.SO"})
        fs::copy_file(faulty, copy);
    // A library, but no plug-in.
    fs::copy_file(ThisModulePath().parent_path() / ModuleFileName(L"MarkingModule"), unlisted);
    // One of pictures alone.
    const fs::path bright = folder / ModuleFileName(L"bright");
    fs::copy_file(BrightnessModule(), bright);
    const CLSID installed{3}, unknown{99}, none{};
    // With no class the module's path decides: it must lead to a module that was listed, and that
    // module must have a plug-in of the type. With a class the path is only a hint, so even a
    // module from elsewhere or one that does not exist leads to the listed one with that class,
    // while an unknown class finds nothing even for a listed path.
    const struct {
        fs::path module;
        CLSID clsid;
        std::optional<fs::path> found;
        ZDPluginType type = ZDPluginAudio;
    } cases[] = {
        {inside, none, inside},
        {inside, none, inside, ZDPluginVideo},
        {bright, none, std::nullopt},
        {folder / "deep" / ".." / "deep" / name, none, inside},
        {outside, none, std::nullopt},
        {folder / ".." / elsewhere.Path().filename() / name, none, std::nullopt},
        {folder / "x.DLL", none, std::nullopt},
        {folder / "x.SO", none, std::nullopt},
        {folder / "deep", none, std::nullopt},
        {folder / name, none, std::nullopt},
        {unlisted, none, std::nullopt},
        {unlisted, installed, inside},
        {outside, installed, inside},
        {folder / "missing", installed, inside},
        {inside, unknown, std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(FindIn(folder.Path(), entry.module, entry.clsid, entry.type),
                  Resolved(entry.found))
            << entry.module << " " << entry.clsid.Data1 << " type " << entry.type;
}

// Symbolic links, made and removed by the machine's own tools: Wine makes none, and takes one that
// leads to a folder for the folder itself, but follows those that it finds.
class Links {
public:
    Links() = default;
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;
    ~Links()
    {
        // rm takes away the link itself and not what it leads to; -f lets it pass over one that is
        // already gone.
        for (const fs::path& link : m_links)
            RunTool({"rm", "-f", link});
    }

    void Add(const fs::path& target, const fs::path& link)
    {
        ToolOutput({"ln", "-s", target, link});
        m_links.push_back(link);
    }

private:
    std::vector<fs::path> m_links;
};

fs::path MarkOf(const fs::path& module)
{
    fs::path mark = module;
    // += appends to the name without a separator, so "x.so" becomes "x.so.loaded", the name that
    // MarkingModule writes.
    return mark += ".loaded";
}

TEST(PluginLoader, FollowsLinksToWhereTheyLead)
{
    const TempFolder folder, elsewhere;
    // Declared after the folders, so it is destroyed first and the links are gone before the
    // folders are deleted.
    Links links;
    const fs::path faulty = ThisModulePath().parent_path() / ModuleFileName(L"FaultyPlugin");
    const fs::path inside = folder / ModuleFileName(L"in"), outside = elsewhere / "out";
    fs::copy_file(faulty, inside);
    fs::copy_file(faulty, outside);
    // A link from outside that leads into the folder is accepted, since the place it leads to is
    // what counts.
    links.Add(inside, elsewhere / ModuleFileName(L"to-in"));
    const CLSID installed{3}, none{};
    EXPECT_EQ(FindIn(folder.Path(), elsewhere / ModuleFileName(L"to-in"), none), Resolved(inside));

    // The only module that lists the class lies elsewhere.
    fs::remove(inside);
    links.Add(outside, folder / ModuleFileName(L"to-out"));
    links.Add(elsewhere.Path(), folder / "linked");
    EXPECT_EQ(FindIn(folder.Path(), folder / ModuleFileName(L"to-out"), none), std::nullopt);
    // The class does not help either: {3} is in the folder only through the link, and a module
    // behind it is not listed.
    EXPECT_EQ(FindIn(folder.Path(), folder / ModuleFileName(L"to-out"), installed), std::nullopt);
    EXPECT_EQ(FindIn(folder.Path(), folder / "linked" / "out", none), std::nullopt);
}

TEST(PluginLoader, ListingLoadsNoModuleThatALinkLeadsOutsideTo)
{
    const TempFolder folder, elsewhere;
    Links links;
    const fs::path bin = ThisModulePath().parent_path();
    const fs::path stranger = elsewhere / ModuleFileName(L"stranger");
    const fs::path deep = elsewhere / "deep" / ModuleFileName(L"deep");
    fs::create_directory(elsewhere / "deep");
    for (const fs::path& copy : {stranger, deep})
        fs::copy_file(bin / ModuleFileName(L"MarkingModule"), copy);
    // The name is not a module's, so the listing can find this plug-in only through the link
    // "within".
    fs::copy_file(bin / ModuleFileName(L"FaultyPlugin"), folder / "real.bin");
    links.Add(stranger, folder / ModuleFileName(L"link"));
    links.Add(elsewhere / "deep", folder / "linked");
    // A link within the folder is followed.
    links.Add(folder / "real.bin", folder / ModuleFileName(L"within"));

    // A module marks the name that it was loaded by, which may be the link's.
    const auto marks = [&] {
        std::vector<fs::path> found;
        for (const fs::path& home : {folder.Path(), elsewhere.Path()}) {
            // The iterator does not enter linked folders by itself, so a mark in "deep" is found
            // once, under elsewhere.
            for (const auto& entry : fs::recursive_directory_iterator(home)) {
                if (entry.path().extension() == ".loaded")
                    found.push_back(entry.path().lexically_relative(home.parent_path()));
            }
        }
        return found;
    };
    const PluginList list = BuildPlugInList(folder.Path());
    EXPECT_THAT(marks(), testing::IsEmpty()) << "modules outside the folder ran";
    ASSERT_THAT(Names(list), ElementsAre("sound", "picture"));
    // The listed path is the link's own name and not "real.bin".
    EXPECT_EQ(ToPath(BstrView(list[0]->path)), folder / ModuleFileName(L"within"));

    // What the test would have seen, had the modules been loaded.
    EXPECT_TRUE(Library(folder / ModuleFileName(L"link")) && Library(deep));
    EXPECT_GE(marks().size(), 2u);
}

TEST(PluginLoader, LoadsNoModuleThatANameComesToLeadToOnceChecked)
{
    const TempFolder folder, elsewhere;
    Links links;
    const fs::path bin = ThisModulePath().parent_path();
    const fs::path stranger = elsewhere / ModuleFileName(L"stranger");
    const fs::path module = folder / ModuleFileName(L"plugin");
    fs::copy_file(bin / ModuleFileName(L"MarkingModule"), stranger);
    fs::copy_file(bin / ModuleFileName(L"FaultyPlugin"), module);
    std::error_code error;
    // Resolved because the check below compares it with a resolved path; the temporary folder may
    // itself be reached through a link.
    const fs::path home = ResolvedPath(folder.Path(), error);
    // The name leads elsewhere once it has been checked, and before the module is loaded.
    const Library loaded = Library::Checked(module, [&](const fs::path& real) {
        // The answer will be true, as the path that was checked lies in the folder, but by then
        // the name leads to the stranger. What is loaded must therefore be the file that was
        // checked, and not whatever the name gives when looked up again.
        fs::remove(module);
        links.Add(stranger, module);
        return real.parent_path() == home;
    });
    EXPECT_FALSE(loaded) << "a module other than the one checked was loaded";
    EXPECT_FALSE(fs::exists(MarkOf(stranger)) || fs::exists(MarkOf(module)))
        << "the module that the name came to lead to ran";
}

// The tests below run with the example and a plug-in of one's own installed.
TEST(PluginLoader, ListsThePluginsInstalledBesideTheModule)
{
    ComPtr<IZDEnumPlugins> loader;
    ASSERT_OK(CreateObjectInstance(CLSID_ZDPlugInLoader, loader));
    EXPECT_THAT(Names(PluginsOf(loader)), testing::UnorderedElementsAre("Brightness", "Grey"));
}

TEST(PluginProxy, EveryEntryKeepsASettingsObjectOfItsOwn)
{
    PluginRig rig;
    ASSERT_OK(rig.proxy->InsertPlugin(0, rig.brightness.get()));
    // Takes the first place and pushes the earlier entry to the second. The number at the end of
    // the name tells the entries apart and does not follow the position, so "Brightness.1" stands
    // before "Brightness.0".
    ASSERT_OK(rig.proxy->InsertPlugin(0, rig.brightness.get()));
    const Bstr name(L"mine");
    // A plain copy whose strings still belong to the rig's record and to name, so both have to
    // outlive it.
    PluginInfo named = *rig.brightness;
    named.name = name.Get();
    ASSERT_OK(rig.proxy->InsertPlugin(2, &named));
    EXPECT_THAT(Names(PluginsOf(rig.proxy)),
                ElementsAre("video.plugingraph.0.Brightness.1", "video.plugingraph.0.Brightness.0",
                            "mine"));

    ASSERT_OK(rig.proxy->RemovePlugin(1));
    // Two entries are left after the removal, so 1 is the last index.
    EXPECT_HR(rig.proxy->RemovePlugin(2), E_INVALIDARG);
    const PluginList left = PluginsOf(rig.proxy);
    ASSERT_THAT(Names(left), ElementsAre("video.plugingraph.0.Brightness.1", "mine"));
    EXPECT_EQ(left[1]->clsid, kBrightnessClass);
    EXPECT_EQ(left[1]->type, ZDPluginVideo);
    EXPECT_EQ(left[1]->version, 1);
    EXPECT_EQ(BstrView(left[1]->author), L"Zelto Digital");
    EXPECT_EQ(ToPath(BstrView(left[1]->path)), BrightnessModule());
}

TEST(PluginProxy, DropsWhatIsNotInstalledAndRefusesADamagedList)
{
    PluginRig rig;
    // The class is one of the library's own and no plug-in's.
    rig.Set(Format("%s:plugingraph.count=1 plugingraph.name.0=gone plugingraph.clsid.0=%s",
                   kVideoList, CLSID_ZDChapters));
    EXPECT_THAT(PluginsOf(rig.proxy), testing::IsEmpty());
    ULONG count;
    // This is 0x1000'0001; at 16 bytes a class the size comes down to 16 in 32 bits. The entry
    // "gone" is still in the profile, so its page count is still read.
    rig.Set("gone:proppage.count=268435457");
    EXPECT_HR(rig.proxy->CountInstalled(&count), E_INVALIDARG);
    rig.Set("gone:proppage.count=0");

    ASSERT_OK(rig.proxy->InsertPlugin(0, rig.brightness.get()));
    // The insert writes the list anew without the entry that was dropped, so the count is 1 and
    // not 2.
    EXPECT_EQ(GetParamUI4(ParamSetOf(rig.profile), "plugingraph.count", kVideoList), 1u);
    // Only entry 0 has keys behind it; the next one has no class to read, and the list is refused
    // as a whole.
    rig.Set(Format("%s:plugingraph.count=2000000000", kVideoList));
    EXPECT_HR(rig.proxy->CountInstalled(&count), CO_E_CLASSSTRING);
}

ZELTO_GUID(kStrangerClass, 0D6A3F17, 5C2B, 4E80, 9A41, 7F3C2B18E605);

ComPtr<IZDProfile> ThroughFile(IZDProfile* profile, const fs::path& file)
{
    ComPtr<IZDEnumProfiles> saved, opened;
    Require(CreateObjectInstance(CLSID_ZDEnumProfiles, saved));
    Require(saved->Insert(0, profile));
    Require(saved->Save(FromPath(file).c_str()));
    // A second object opens the file, so the profile it gives comes from what was written and not
    // from memory.
    Require(CreateObjectInstance(CLSID_ZDEnumProfiles, opened));
    Require(opened->Open(FromPath(file).c_str()));
    ComPtr<IZDProfile> received;
    Require(opened->Get(0, received.Put()));
    return received;
}

TEST(Plugins, AProfileOrAProfileFileLoadsNoModuleFromElsewhereAndTheEncodeGoesOn)
{
    const TempFolder elsewhere;
    const fs::path stranger = elsewhere / ModuleFileName(L"stranger");
    fs::copy_file(ThisModulePath().parent_path() / ModuleFileName(L"MarkingModule"), stranger);
    const fs::path mark = MarkOf(stranger);
    for (const bool received : {false, true}) {
        const RecordedLog log;
        PluginRig rig;
        rig.Set(Format("%s:plugingraph.count=1 plugingraph.name.0=stranger plugingraph.clsid.0=%s "
                       "resizer.0:video.size.width=64 video.size.height=48",
                       kVideoList, kStrangerClass));
        Require(SetParamString(ParamSetOf(rig.profile), FromPath(stranger), "plugingraph.path.0",
                               kVideoList));
        if (received) {
            rig.profile = ThroughFile(rig.profile, elsewhere / "received.xml");
            // The rig's field is only a pointer, so the builder has to be handed the new profile
            // itself.
            Require(rig.builder->SetProfile(rig.profile));
        }
        ASSERT_OK(rig.Render(rig.Source({Pictures({.count = 5})})));
        ASSERT_OK(rig.graph.RunToCompletion());
        EXPECT_EQ(Probe(rig.file).PacketsOf(0).size(), 5u) << "received: " << received;
        EXPECT_FALSE(fs::exists(mark)) << "received: " << received;
        // The encode goes on without the plug-in, but the log has to name both the entry and its
        // path.
        EXPECT_THAT(log.Text(), testing::HasSubstr("stranger left out"));
        EXPECT_THAT(log.Text(), testing::HasSubstr(ToUtf8(FromPath(stranger))));
    }
    // What the test would have seen, had the module been loaded.
    EXPECT_TRUE(Library(stranger));
    EXPECT_TRUE(fs::exists(mark));
}

// Reads pass through to the set it wraps while each write fails, so a list can be read but not
// changed.
class UnwritableSet final : public ComObject<IZDParamSet> {
public:
    explicit UnwritableSet(IZDParamSet* values) : m_values(values) {}

    STDMETHODIMP GetParam(const char* key, VARIANT* result, const char* object) override
    {
        return m_values->GetParam(key, result, object);
    }
    STDMETHODIMP SetParam(const char*, const VARIANT*, const char*) override
    {
        return E_OUTOFMEMORY;
    }
    STDMETHODIMP Clone(IZDParamSet**, const char*) override { return E_NOTIMPL; }
    STDMETHODIMP Merge(IZDParamSet*, const char*) override { return E_NOTIMPL; }

private:
    const ComPtr<IZDParamSet> m_values;
};

TEST(PluginProxy, ReturnsAFailedWrite)
{
    PluginRig rig;
    ASSERT_OK(rig.proxy->InsertPlugin(0, rig.brightness.get()));
    // Exchanged only after the insert, which needs a set that can be written.
    ASSERT_OK(QueryObjectParamSet(rig.profile)
                  ->SetParamSet(MakeObject<UnwritableSet>(ParamSetOf(rig.profile)), nullptr));
    EXPECT_HR(rig.proxy->RemovePlugin(0), E_OUTOFMEMORY);
    EXPECT_HR(rig.proxy->InsertPlugin(1, rig.brightness.get()), E_OUTOFMEMORY);
    // Read through the same set: neither the failed removal nor the failed insert has left a
    // trace.
    EXPECT_EQ(PluginsOf(rig.proxy).size(), 1u);
}

// One picture of 64 x 48 in yuv420p: 3072 bytes of luma and two colour planes of 768, 4608 in all.
constexpr int kFrames = 5, kLuma = 64 * 48, kFrameBytes = kLuma * 3 / 2;

Stream GreyPictures()
{
    Stream grey = Pictures({.count = kFrames});
    // The capture takes the old function before the new one replaces it. The old one still makes
    // the packet; just the bytes are overwritten, luma and colour alike.
    grey.packet = [packet = grey.packet](int index, const CMediaType& type) {
        Packet flat = packet(index, type);
        std::ranges::fill(flat.data, 100);
        return flat;
    };
    return grey;
}

TEST(Plugins, OneNamedByItsPathAloneIsTheOneListedThere)
{
    const TempFolder elsewhere;
    // Same name and content as the installed module, so only the folder sets it apart.
    const fs::path copy = elsewhere / BrightnessModule().filename();
    fs::copy_file(BrightnessModule(), copy);
    const struct {
        fs::path path;
        const char* clsid; // nullptr for none
        // 100 as in the source if the plug-in was left out, 132 if it ran, since it adds 32 unless
        // told otherwise.
        int luma;
    } cases[] = {
        {BrightnessModule(), nullptr, 132},
        {BrightnessModule(), "{00000000-0000-0000-0000-000000000000}", 132},
        {BrightnessModule().parent_path() / ".." / "plug-ins" / copy.filename(), nullptr, 132},
        {copy, nullptr, 100},
    };
    for (const auto& entry : cases) {
        const RecordedLog log;
        PluginRig rig;
        rig.Set(Format("%s:plugingraph.count=1 plugingraph.name.0=bright "
                       "resizer.0:video.size.width=64 video.size.height=48",
                       kVideoList));
        Require(SetParamString(ParamSetOf(rig.profile), FromPath(entry.path), "plugingraph.path.0",
                               kVideoList));
        if (entry.clsid)
            rig.Set(Format("%s:plugingraph.clsid.0=%s", kVideoList, entry.clsid));
        ASSERT_OK(rig.Render(rig.Source({GreyPictures()}))) << entry.path;
        ASSERT_OK(rig.graph.RunToCompletion());

        const Bytes decoded = Ffmpeg({"-i", rig.file, "-f", "rawvideo", "-pix_fmt", "yuv420p"});
        ASSERT_GE(decoded.size(), size_t{kFrames * kFrameBytes});
        // Counts back from the end to the last picture: 24 rows of 64 and 32 more, 1568 bytes into
        // its 4608, is the middle of the luma.
        EXPECT_NEAR(decoded.end()[24 * 64 + 32 - kFrameBytes], entry.luma, 2) << entry.path;
        // The log and the picture must agree: the message is there in just the case that kept 100.
        EXPECT_EQ(log.Text().find("bright left out") == std::string::npos, entry.luma != 100)
            << entry.path;
    }
}

TEST(Plugins, TheExampleInsertedTwiceShowsInTheFileWithEachOnesSettings)
{
    const Stream grey = GreyPictures();
    PluginRig rig;
    ASSERT_OK(rig.proxy->InsertPlugin(0, rig.brightness.get()));
    ASSERT_OK(rig.proxy->InsertPlugin(1, rig.brightness.get()));
    // Only the second entry gets an offset of its own; the first keeps the default of 32, so the
    // two add up to 52.
    rig.Set("video.plugingraph.0.Brightness.1:brightness.offset=20 "
            "resizer.0:video.size.width=64 video.size.height=48");
    ASSERT_OK(rig.Render(rig.Source({grey})));
    ASSERT_OK(rig.graph.RunToCompletion());

    const Bytes decoded = Ffmpeg({"-i", rig.file, "-f", "rawvideo", "-pix_fmt", "yuv420p"});
    ASSERT_GE(decoded.size(), size_t{kFrames * kFrameBytes});
    const auto last = decoded.end() - kFrameBytes;
    // In the middle, since the resizer may add bars at the edges.
    EXPECT_NEAR(last[24 * 64 + 32], 100 + 32 + 20, 2);
    // Behind the luma lies the first colour plane, 32 wide, so this is its middle. It stays at
    // 100, since the example changes the luma alone.
    EXPECT_NEAR(last[kLuma + 12 * 32 + 16], 100, 2);
}

} // namespace
} // namespace zelto::test

// What a plug-in folder on Linux may hold besides modules: pipes and sockets, which Windows does
// not have among its files.

#include "baseclasses/bstr.h"
#include "baseclasses/scope_guard.h"
#include "graph/plugins/loader.h"
#include "platform/module.h"
#include "platform/text.h"
#include "tests/graph/plugin_rig.h"
#include "tests/support/files.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

void MakeSocket(const fs::path& file)
{
    sockaddr_un address{.sun_family = AF_UNIX};
    // strcpy needs room for the closing null as well, hence less than and not equal.
    ASSERT_LT(file.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, file.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding makes the entry in the file system, and the entry stays there after close, so nobody
    // has to listen.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(listener);
}

TEST(PluginLoader, ListsAroundAPipeASocketAndAFolderThatAreNamedLikeModules)
{
    const TempFolder folder;
    const fs::path plugin = folder / ModuleFileName(L"plugin"),
                   pipe = folder / ModuleFileName(L"pipe");
    fs::copy_file(ThisModulePath().parent_path() / ModuleFileName(L"FaultyPlugin"), plugin);
    fs::create_directory(folder / ModuleFileName(L"folder"));
    // Opening a pipe for reading waits for a writer, which never comes.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    MakeSocket(folder / ModuleFileName(L"socket"));

    const PluginList list = BuildPlugInList(folder.Path());
    // The copy of FaultyPlugin is the one real module here, and two of its four records can be
    // used.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(ToPath(BstrView(list[0]->path)), plugin);
    // The profile names the pipe, but class {3} is listed, so the answer is the module that has
    // it. Opening the pipe on the way would hang the test.
    const auto found = FindInstalledPlugin(folder.Path(), list, pipe, CLSID{3}, ZDPluginAudio);
    ASSERT_TRUE(found);
    EXPECT_TRUE(LeadToOneFile(found->module, plugin));
    EXPECT_FALSE(LoadInstalledPlugin(folder.Path(), pipe)) << "a pipe was loaded as a module";
}

TEST(Plugins, AnEncodeGoesOnBesideAPipeASocketAndAFolderNamedLikeModules)
{
    const fs::path plugins = PluginFolderOf(ThisModulePath());
    // This is the installed folder and not a temporary one, so the names carry the process number
    // to keep runs side by side apart.
    const std::wstring tag = std::to_wstring(getpid());
    const fs::path pipe = plugins / ModuleFileName(L"pipe" + tag);
    const fs::path socket = plugins / ModuleFileName(L"socket" + tag);
    const fs::path folder = plugins / ModuleFileName(L"folder" + tag);
    // Set up before the entries are made, since a failed ASSERT returns from the test at once;
    // removing one that was not made yet is no error.
    const ScopeGuard removed([&] {
        for (const fs::path& entry : {pipe, socket, folder})
            fs::remove(entry);
    });
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    MakeSocket(socket);
    fs::create_directory(folder);

    PluginRig rig;
    ASSERT_OK(rig.proxy->InsertPlugin(0, rig.brightness.get()));
    rig.Set("resizer.0:video.size.width=64 video.size.height=48");
    ASSERT_OK(rig.Render(rig.Source({Pictures({.count = 5})})));
    ASSERT_OK(rig.graph.RunToCompletion());
    EXPECT_EQ(Probe(rig.file).PacketsOf(0).size(), 5u);
}

} // namespace
} // namespace zelto::test

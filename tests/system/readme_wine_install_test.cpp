// Builds the README's example as a Windows host would, with MinGW against an install of this build,
// and encodes with it under Wine, in a prefix of its own where the installed modules are
// registered with regsvr32.

#include "tests/host/clips.h"
#include "tests/system/readme_install.h"

#include <gmock/gmock.h>

#include <span>

namespace zelto::test {
namespace {

// The host around the example: its graph reads an AVI file with the platform's File Source
// (Async.) and AVI Splitter, and the example encodes the splitter's two streams.
//
//     host INPUT.avi OUTPUT.mp4
constexpr char kHost[] = R"(
#include <cstdio>
#include <string>

// The splitter's output pins, in their order.
HRESULT OpenAvi(IGraphBuilder* graph, LPCWSTR file, Ref<IPin> (&pins)[2])
{
    Ref<IBaseFilter> reader, splitter;
    RETURN_IF_FAILED(graph->AddSourceFilter(file, L"Reader", &reader));
    RETURN_IF_FAILED(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&splitter)));
    RETURN_IF_FAILED(graph->AddFilter(splitter, L"Splitter"));
    Ref<IEnumPins> readerPins, inputs, outputs;
    Ref<IPin> output, input;
    RETURN_IF_FAILED(reader->EnumPins(&readerPins));
    RETURN_IF_FAILED(readerPins->Next(1, &output, nullptr));
    RETURN_IF_FAILED(splitter->EnumPins(&inputs));
    RETURN_IF_FAILED(inputs->Next(1, &input, nullptr));
    RETURN_IF_FAILED(graph->ConnectDirect(output, input, nullptr));
    // The outputs exist once the input has connected.
    RETURN_IF_FAILED(splitter->EnumPins(&outputs));
    for (Ref<IPin>& pin : pins) {
        for (PIN_DIRECTION direction = PINDIR_INPUT; direction != PINDIR_OUTPUT;) {
            Ref<IPin> next;
            if (outputs->Next(1, &next, nullptr) != S_OK)
                return VFW_E_NOT_FOUND;
            RETURN_IF_FAILED(next->QueryDirection(&direction));
            if (direction == PINDIR_OUTPUT)
                RETURN_IF_FAILED(next->QueryInterface(IID_PPV_ARGS(&pin)));
        }
    }
    return S_OK;
}

HRESULT EncodeFile(LPCWSTR input, LPCWSTR output)
{
    // Wine's File Writer has no IStream on its pin, which the muxer writes through; the one beside
    // this program has.
    WCHAR program[MAX_PATH];
    const std::wstring path(program, GetModuleFileNameW(nullptr, program, MAX_PATH));
    const std::wstring companion = path.substr(0, path.rfind(L'\\') + 1) + L"ZeltoCompanion.dll";
    RETURN_IF_FAILED(UseClasses(companion, &CLSID_FileWriter, 1));

    Ref<IGraphBuilder> graph;
    Ref<IPin> pins[2];
    RETURN_IF_FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&graph)));
    RETURN_IF_FAILED(OpenAvi(graph, input, pins));
    return Encode(graph, pins[0], pins[1], output);
}

int wmain(int count, wchar_t** arguments)
{
    if (count != 3)
        return 2;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        hr = EncodeFile(arguments[1], arguments[2]);
    std::printf("0x%08lX\n", static_cast<unsigned long>(hr));
    return FAILED(hr) ? 1 : 0;
}
)";

// The README's command for this width, with this build's compiler and every warning, the install
// for its headers and the files of this test for its own.
Command ReadmeBuild(const std::filesystem::path& include, const std::filesystem::path& source,
                    const std::filesystem::path& program)
{
    const std::string compiler = std::filesystem::path(ZELTO_HOST_COMPILER).filename().string();
    const std::vector<std::string> words = ReadmeCommand(compiler);
    if (words.empty())
        throw std::runtime_error("the README gives no command for " + compiler);
    Command command{ZELTO_HOST_COMPILER, "-Wall", "-Wextra", "-Werror"};
    for (const std::string& word : std::span(words).subspan(1)) {
        if (word == "-Izelto/include")
            command.insert(command.end(), {"-I", include});
        else if (word == "host.cpp" || word == "host.exe")
            command.push_back(word == "host.cpp" ? source : program);
        else
            command.push_back(word);
    }
    return command;
}

// The host is built by the README's command for Windows, and lies beside the installed modules,
// which the prefix then has registered. A 32-bit one is large-address-aware, as a 64-bit one is
// anyway.
TEST(Readme, ItsExampleBuildsWithMinGWAgainstTheInstallAndEncodesUnderWine)
{
    const TempFolder folder;
    const std::filesystem::path prefix = folder / "zelto", host = prefix / "bin" / "host.exe";
    InstallThisBuild(prefix);
    WriteText(folder / "host.cpp", ReadmeCode() + kHost);
    const ToolResult built = RunTool(ReadmeBuild(prefix / "include", folder / "host.cpp", host));
    ASSERT_EQ(built.status, 0) << built.errors;
    EXPECT_THAT(ToolOutput({ZELTO_OBJDUMP, "-p", host}), testing::HasSubstr("large address aware"));

    const auto clip = MakeClip(folder / "in.avi",
                               "-f lavfi -i testsrc2=320x240:25 -f lavfi -i sine=440:r=44100 -t 2 "
                               "-c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le -ac 2");
    const auto file = folder / "out.mp4";
    const ToolResult run = RunTool({"sh", ZELTO_FOREIGN_WINE, "--alone", "readme",
                                    sizeof(void*) == 4 ? "win32" : "win64", host, clip, file});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    ExpectTwoSecondsEncoded(file);
}

} // namespace
} // namespace zelto::test

/*
 * Gathers the module's COM classes into one constant table, whose rows pair a name and a CLSID
 * with the function that creates the object. The same array goes out by two paths. The DLL's
 * exports fetch it through ObjectTable to find a class and to register or unregister them all,
 * while the initialiser of kObjectTableIsSet hands it to SetObjectTable as the program or module
 * loads. The second path is dynamic initialisation, so static initialisers in other source files
 * cannot count on it having run.
 */
#include "module/class_table.h"

#include "core/chapters.h"
#include "core/object_table.h"
#include "core/param_set.h"
#include "core/param_set_list.h"
#include "encoders/dmo_wrapper.h"
#include "encoders/encoders.h"
#include "encoders/subtitles/engine.h"
#include "encoders/subtitles/filter.h"
#include "encoders/watermark/filter.h"
#include "graph/adapters/adapters.h"
#include "graph/graph_builder.h"
#include "graph/media_type_adjustment.h"
#include "graph/plugins/loader.h"
#include "graph/plugins/proxy.h"
#include "graph/preview/preview_renderer.h"
#include "graph/sink/renderer.h"
#include "graph/system.h"
#include "graph/video_tee.h"
#include "module/filter_setup.h"
#include "module/root_object.h"
#include "mp4/muxer_filter.h"
#include "profilemodel/enum_profiles.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

// A filter's row ends with its entry in filter_setup.h. The manifest lists each class as well.
constexpr CFactoryTemplate g_Templates[] = {
    {L"Zelto Digital", &CLSID_ZeltoDigital, Create<CZeltoDigital>},
    {L"Zelto Digital Graph Builder", &CLSID_ZDGraphBuilder, CreateGraphBuilder},
    {L"Zelto Digital Renderer", &CLSID_ZDRenderer, Create<CZeltoDigitalRenderer>, &kRendererSetup},
    {L"Zelto Digital AVC Encoder", &CLSID_ZDAVCEncoder, CreateAvcEncoder, &kAvcEncoderSetup},
    {L"Media Type Adjustment", &CLSID_ZDMediaTypeAdj, CreateMediaTypeAdjustment,
     &kMediaTypeAdjSetup},
    {L"Zelto Digital SP/ASP Encoder", &CLSID_ZDMPEG4Encoder, CreateMpeg4Encoder,
     &kMpeg4EncoderSetup},
    {L"Zelto Digital MP4 Muxer", &CLSID_ZDMP4Muxer, Create<CMpeg4Mux>, &kMuxerSetup},
    {L"Subpic engine", &CLSID_ZDSubpic, Create<CSubpic>},
    {L"Subpic Encoder", &CLSID_ZDSubpicEncoder, CreateSubpictureEncoder, &kSubpicEncoderSetup},
    {L"Watermark", &CLSID_ZDWatermark, CreateWatermark, &kWatermarkSetup},
    {L"ParamSet", &CLSID_ZDParamSet, CreateParamSet},
    {L"EnumParamSets", &CLSID_ZDEnumParamSets, Create<CEnumParamSets>},
    {L"FileParamSets", &CLSID_ZDFileParamSets, Create<CFileParamSets>},
    {L"StreamParamSets", &CLSID_ZDStreamParamSets, Create<CStreamParamSets>},
    {L"EnumProfiles", &CLSID_ZDEnumProfiles, Create<CEnumProfiles>},
    {L"Chapters", &CLSID_ZDChapters, Create<CChapters>},
    {L"VideoTee", &CLSID_ZDVideoTee, CreateVideoTee, &kVideoTeeSetup},
    {L"Zelto Digital DMO Wrapper", &CLSID_ZDDMOWrapper, CreateDmoWrapper, &kDmoWrapperSetup},
    {L"PLUGIN_LOADER", &CLSID_ZDPlugInLoader, CreatePluginLoader},
    {L"PLUGIN_PROXY", &CLSID_ZDPlugInProxy, CreatePluginProxy},
    {L"PreviewRenderer", &CLSID_ZDPreviewRenderer, CreatePreviewRenderer, &kPreviewRendererSetup},
    {L"AudioEncProxy", &CLSID_ZDAudioEncProxy, Create<CAudioEncProxy>},
    {L"FlvMuxerProxy", &CLSID_ZDFlvMuxerProxy, Create<CFlvMuxerProxy>},
    {L"Zelto Digital MJPG Encoder", &CLSID_ZDMJPGEncoder, CreateMjpegEncoder, &kMjpegEncoderSetup},
    {L"AviMuxProxy", &CLSID_ZDAviMuxProxy, Create<CAviMuxProxy>},
    {L"System", &CLSID_ZDSystem, CreateSystem},
    {L"nVidia AVC Encoder", &CLSID_ZDNVAVCEncoder, CreateNvidiaEncoder, &kAvcEncoderSetup},
    {L"ResizerProxy", &CLSID_ZDResizerProxy, Create<CResizerProxy>},
    {L"ColorspaceProxy", &CLSID_ZDColorspaceProxy, Create<CColorspaceProxy>},
    {L"SoundProcProxy", &CLSID_ZDSoundProcProxy, Create<CSoundProcProxy>},
    {L"FrameRateProxy", &CLSID_ZDFrameRateProxy, Create<CFrameRateProxy>},
    {L"DeinterlaceProxy", &CLSID_ZDDeinterlaceProxy, Create<CDeinterlaceProxy>},
    {L"ATIAVCEncProxy", &CLSID_ZDATIAVCEncProxy, CreateAtiEncoderAdapter},
    {L"ZeAviMuxProxy", &CLSID_ZDZeAviMuxProxy, Create<CZeAviMuxProxy>},
    {L"Intel AVC Encoder", &CLSID_ZDIntelAVCEncoder, CreateIntelEncoder, &kAvcEncoderSetup},
    {L"AvcEncMftWrapperSysHandler", &CLSID_ZDAvcEncMftWrapperSysHandler, CreateMftProbe},
};

} // namespace

// Gives a view of the table and copies nothing. The array is constexpr with static storage, so the
// span is good for as long as the module is loaded and can be taken even during static
// initialisation, before SetObjectTable has been called. Its length comes from the array itself: a
// row added above reaches DllGetClassObject, DllRegisterServer and DllUnregisterServer with no
// count to update. Rows may share a setup entry, as the three that name kAvcEncoderSetup do, but
// each needs a CLSID of its own to be told apart.
std::span<const CFactoryTemplate> ObjectTable()
{
    return g_Templates;
}

// The linker is told to keep this symbol, so that it runs in programs that name nothing else here.
extern "C" const bool kObjectTableIsSet = (SetObjectTable(g_Templates), true);

} // namespace zelto

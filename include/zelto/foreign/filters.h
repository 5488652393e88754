// The interfaces through which the adapters configure the filters of other products.
// ZeltoCompanion supplies them all.
//
// A filter is configured while stopped, after its input has connected and before its output does.
#pragma once

#include <zelto/foreign/classes.h>

#include <dshow.h>

// What a host gives CoRegisterClassObject to use the companion without registering it.
inline const CLSID kCompanionClasses[] = {CLSID_ForeignColorspace,     CLSID_ForeignResizer,
                                          CLSID_ForeignDeinterlacer,   CLSID_ForeignFrameRate,
                                          CLSID_ForeignSoundProcessor, CLSID_ForeignAudioEncoder,
                                          CLSID_ForeignFlvMuxer,       CLSID_ForeignAviMuxer,
                                          CLSID_ForeignMatroskaMuxer,  CLSID_FileWriter};

// Holds the place of a method that no adapter calls. IUnknown has slots 0 to 2.
#define ZELTO_UNUSED_SLOT(n)                                                                       \
    virtual HRESULT STDMETHODCALLTYPE Slot##n()                                                    \
    {                                                                                              \
        return E_NOTIMPL;                                                                          \
    }
#define ZELTO_FOREIGN_METHOD virtual HRESULT STDMETHODCALLTYPE

ZELTO_INTERFACE_ID(IColorConverter, C50D7E90, 6771, 4184, B6B2, 1342ECD675FD);
struct IColorConverter : IUnknown {
    ZELTO_FOREIGN_METHOD Reset() = 0;
    ZELTO_FOREIGN_METHOD SetYV12Only(BOOL only) = 0;
};

ZELTO_INTERFACE_ID(IResizer, A2EEFBFB, CB52, 4376, B625, B51D8EA0BDAC);
struct IResizer : IUnknown {
    // The aspect is the whole frame's. Placement 0 keeps the picture's shape between black bars.
    ZELTO_FOREIGN_METHOD SetOutput(DWORD width, DWORD height, DWORD aspectX, DWORD aspectY,
                                   int method, int placement) = 0;
};

// For a resizer that holds its settings back until told.
ZELTO_INTERFACE_ID(IResizerCommit, 51AB648C, EC17, 4272, 82C6, 3EED4D2EF36A);
struct IResizerCommit : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    ZELTO_FOREIGN_METHOD Commit() = 0;
};

ZELTO_INTERFACE_ID(IFrameRateConverter, D89C8A20, 258F, 43BB, 8DEA, BD145EEDFDD2);
struct IFrameRateConverter : IUnknown {
    ZELTO_FOREIGN_METHOD SetFrameTime(REFERENCE_TIME time) = 0;
    ZELTO_UNUSED_SLOT(4)
    ZELTO_FOREIGN_METHOD SetMethod(int method) = 0;
    ZELTO_UNUSED_SLOT(6)
    ZELTO_FOREIGN_METHOD SetEnabled(BOOL enabled) = 0;
};

ZELTO_INTERFACE_ID(IDeinterlacer, F9D58CCC, FE63, 4306, 9B99, 5C44CC7BB8B1);
struct IDeinterlacer : IUnknown {
    ZELTO_FOREIGN_METHOD SetEnabled(BOOL enabled) = 0;
    ZELTO_UNUSED_SLOT(4)
    ZELTO_FOREIGN_METHOD SetMethod(int method) = 0;
    ZELTO_UNUSED_SLOT(6)
    ZELTO_FOREIGN_METHOD SetFlags(DWORD mask, DWORD flags) = 0;
    ZELTO_UNUSED_SLOT(8)
    ZELTO_FOREIGN_METHOD SetHighQuality(BOOL high) = 0;
};

enum class SoundSampleFormat : int { Int16 = 1, UInt8 = 2, Int24 = 4, Int32 = 5, Float32 = 6 };

// What is not set stays as the input has it.
ZELTO_INTERFACE_ID(ISoundProcessor, CACFDC19, EF23, 4621, 8FF8, EAD80DD465DC);
struct ISoundProcessor : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    ZELTO_UNUSED_SLOT(4)
    ZELTO_UNUSED_SLOT(5)
    ZELTO_FOREIGN_METHOD SetGain(float gain) = 0;
    ZELTO_UNUSED_SLOT(7)
    ZELTO_UNUSED_SLOT(8)
    ZELTO_UNUSED_SLOT(9)
    ZELTO_UNUSED_SLOT(10)
    ZELTO_FOREIGN_METHOD SetSamplingRate(DWORD rate) = 0;
    ZELTO_UNUSED_SLOT(12)
    ZELTO_FOREIGN_METHOD SetSampleFormat(SoundSampleFormat format) = 0;
};

ZELTO_INTERFACE_ID(ISoundResampler, 8D32BBB4, BB61, 4AE0, 90AE, 1436890FF92B);
struct ISoundResampler : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    ZELTO_UNUSED_SLOT(4)
    ZELTO_UNUSED_SLOT(5)
    // 0 is normal, 3 high.
    ZELTO_FOREIGN_METHOD SetResamplingQuality(int quality) = 0;
};

ZELTO_INTERFACE_ID(ISoundMixer, E54E02D7, A077, 4E32, 8740, 61D584C40AA8);
struct ISoundMixer : IUnknown {
    ZELTO_FOREIGN_METHOD SetChannelMask(int zero, DWORD speakers) = 0;
    ZELTO_FOREIGN_METHOD SetUpmixMode(int zero, int mode) = 0;
    ZELTO_FOREIGN_METHOD SetDownmixMode(int zero, int mode) = 0;
};

// For a sound processor whose stages are off until switched on.
ZELTO_INTERFACE_ID(ISoundStages, BFCA598D, A7F9, 406F, 83FB, D4F03F6047A1);
struct ISoundStages : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    ZELTO_FOREIGN_METHOD EnableFirstStage(BOOL enable) = 0;
    ZELTO_UNUSED_SLOT(5)
    ZELTO_FOREIGN_METHOD EnableSecondStage(BOOL enable) = 0;
    ZELTO_UNUSED_SLOT(7)
    ZELTO_FOREIGN_METHOD EnableThirdStage(BOOL enable) = 0;
};

enum class AudioCodec : int {
    AacHe = 1,
    AacLc = 2,
    AacPs = 3,
    AmrNb = 5,
    AmrWb = 6,
    Mp2 = 8,
    Mp3 = 9
};
enum class AudioRateMode : int { Constant, Average, ByQuality };
enum class AudioPass : int { Only, First, Second };

ZELTO_INTERFACE_ID(IAudioEncoder, 42EB866A, 0FB0, 44C9, B77D, 628FE4276FD7);
struct IAudioEncoder : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    ZELTO_FOREIGN_METHOD SetCodec(AudioCodec codec) = 0;
    ZELTO_UNUSED_SLOT(5)
    ZELTO_FOREIGN_METHOD SetBitRate(DWORD bitsPerSecond) = 0;
    ZELTO_UNUSED_SLOT(7)
    // 0 is bare frames.
    ZELTO_FOREIGN_METHOD SetTransport(int transport) = 0;
    ZELTO_UNUSED_SLOT(9)
    ZELTO_UNUSED_SLOT(10)
    ZELTO_UNUSED_SLOT(11)
    ZELTO_FOREIGN_METHOD SetRateMode(AudioRateMode mode) = 0;
    ZELTO_UNUSED_SLOT(13)
    ZELTO_FOREIGN_METHOD SetQuality(float quality) = 0;
    ZELTO_UNUSED_SLOT(15)
    ZELTO_FOREIGN_METHOD SetPass(AudioPass pass) = 0;
    ZELTO_UNUSED_SLOT(17)
    ZELTO_FOREIGN_METHOD SetTwoPassFile(LPCWSTR path) = 0;
};

ZELTO_INTERFACE_ID(IAudioEncoderOutput, D0AA25A1, 94E7, 4FEE, 81E4, 5ED19FF313A7);
struct IAudioEncoderOutput : IUnknown {
    ZELTO_FOREIGN_METHOD SetSampleFormatting(int formatting) = 0;
    ZELTO_UNUSED_SLOT(4)
    ZELTO_FOREIGN_METHOD SetEndOfStreamFormatting(int formatting) = 0;
    ZELTO_UNUSED_SLOT(6)
    ZELTO_FOREIGN_METHOD SetUnitSize(DWORD size) = 0;
};

// The muxers are configured before anything connects.
ZELTO_INTERFACE_ID(IFlvMuxer, 5C48769E, 839F, 4D50, 96BC, D6B5007703C6);
struct IFlvMuxer : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    // Whether a stream that is ahead waits for the others.
    ZELTO_FOREIGN_METHOD SetSync(BOOL sync) = 0;
};

ZELTO_INTERFACE_ID(IZeAviMux, 06FF557B, 67AA, 4315, 9E97, 454CA61F3DCD);
struct IZeAviMux : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    ZELTO_FOREIGN_METHOD SetIndexKind(int kind) = 0;
    ZELTO_UNUSED_SLOT(5)
    ZELTO_UNUSED_SLOT(6)
    ZELTO_UNUSED_SLOT(7)
    ZELTO_UNUSED_SLOT(8)
    ZELTO_UNUSED_SLOT(9)
    ZELTO_FOREIGN_METHOD SetTimingMode(int mode) = 0;
};

ZELTO_INTERFACE_ID(IZeAviInterleaving, 234C802A, FA6A, 4719, B538, 49888534F69B);
struct IZeAviInterleaving : IUnknown {
    ZELTO_UNUSED_SLOT(3)
    // With 0, no stream waits for another.
    ZELTO_FOREIGN_METHOD SetInterleaving(int mode) = 0;
    ZELTO_UNUSED_SLOT(5)
    ZELTO_FOREIGN_METHOD SetInterleavingPeriod(DWORD milliseconds) = 0;
};

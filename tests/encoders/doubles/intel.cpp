// Stands in for the Intel Media SDK. It reads a surface only when it lets go of it, and fills a
// bitstream only when that is waited for, so a filter that is too early with either shows.

#include "tests/encoders/doubles/coder.h"

#include <mfx/mfxvideo.h>

#include <optional>
#include <thread>

using namespace zelto::test;

// One object per session. The script counts those alive, so a test can notice a session that was
// not closed.
struct _mfxSession {
    _mfxSession() { ++script->instances; }
    ~_mfxSession() { --script->instances; }

    // With busyCalls at 2, two calls are busy and the third gets through. Encoding and waiting
    // share the counter. At 0 nothing is ever busy and the counter stands still.
    bool IsBusy() { return script->busyCalls > 0 && ++calls % (script->busyCalls + 1) != 0; }

    // Splits an NV12 surface into three planes without padding. There must be a locked surface and
    // an initialised coder.
    void CodeOldest()
    {
        mfxFrameSurface1& surface = *locked.front();
        Coder::Bytes y, chroma[2];
        for (int row = 0; row < surface.Info.CropH; ++row) {
            for (int x = 0; x < surface.Info.CropW; ++x) {
                y.push_back(surface.Data.Y[row * surface.Data.Pitch + x]);
                // There is one chroma row for two luma rows, with Cb in the even columns and Cr in
                // the odd ones. At row 4 and x 3 this reads column 3 of chroma row 2, a Cr value.
                if (row % 2 == 0)
                    chroma[x % 2].push_back(surface.Data.UV[row / 2 * surface.Data.Pitch + x]);
            }
        }
        coder->Add(y.data(), chroma[0].data(), chroma[1].data(), surface.Data.TimeStamp);
        // Released only after the pixels were read. A filter that reuses a surface while it is
        // locked therefore spoils the coded picture.
        --surface.Data.Locked;
        locked.pop_front();
    }

    // As a byte stream, with the parameter sets before each IDR picture.
    void Write(const Coder::Unit& unit, mfxBitstream& bitstream)
    {
        // Four bytes of length, as in the unit itself, so one loop can convert both.
        Coder::Bytes bytes = unit.key ? coder->ParameterSets(4) : Coder::Bytes{};
        bytes.insert(bytes.end(), unit.data.begin(), unit.data.end());
        for (std::size_t at = 0; at < bytes.size();) {
            // The top length byte is skipped, since units stay far below 16 MB. The bytes 0 0 1 5
            // mean 261, and the next length is then 265 bytes further on.
            const std::size_t length = bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
            // The start code is as long as the length it replaces, so nothing has to move. The
            // length must have been read before.
            std::ranges::copy(std::array<BYTE, 4>{0, 0, 0, 1}, &bytes[at]);
            at += 4 + length;
        }
        std::ranges::copy(bytes, bitstream.Data);
        bitstream.DataLength = static_cast<mfxU32>(bytes.size());
        bitstream.TimeStamp = unit.time;
        bitstream.FrameType = unit.key ? MFX_FRAMETYPE_I | MFX_FRAMETYPE_IDR : MFX_FRAMETYPE_P;
        ++written;
    }

    // Empty until MFXVideoENCODE_Init() has accepted the parameters.
    std::optional<Coder> coder;
    // Surfaces owned by the caller, oldest first. Each has had its lock count raised once.
    std::deque<mfxFrameSurface1*> locked;
    int calls = 0;
    mfxU32 written = 0;
};

// Warnings are positive and still give a session; errors are negative and leave it null.
ZELTO_EXPORT mfxStatus MFXInit(mfxIMPL implementation, mfxVersion*, mfxSession* session)
{
    script->implementation = implementation;
    const auto status = mfxStatus(script->Outcome(__func__));
    *session = status >= MFX_ERR_NONE ? new _mfxSession : nullptr;
    return status;
}

ZELTO_EXPORT mfxStatus MFXClose(mfxSession session)
{
    delete session;
    return MFX_ERR_NONE;
}

ZELTO_EXPORT mfxStatus MFXVideoENCODE_Init(mfxSession session, mfxVideoParam* parameters)
{
    // Recorded before the checks, so a test can also look at parameters that were refused. The
    // reference is to the script's copy.
    const mfxInfoMFX& codec = script->codec = parameters->mfx;
    const mfxFrameInfo& frame = codec.FrameInfo;
    // The number of extension buffers is compared before the first one is looked at.
    if (codec.CodecId != MFX_CODEC_AVC || frame.FourCC != MFX_FOURCC_NV12 ||
        parameters->IOPattern != MFX_IOPATTERN_IN_SYSTEM_MEMORY || parameters->NumExtParam != 1 ||
        parameters->ExtParam[0]->BufferId != MFX_EXTBUFF_CODING_OPTION)
        return MFX_ERR_INVALID_VIDEO_PARAM;
    script->options = *reinterpret_cast<const mfxExtCodingOption*>(parameters->ExtParam[0]);
    // GopRefDist is the distance between reference pictures, so a value of 3 means two B frames in
    // between.
    session->coder.emplace(Coder::Format{frame.CropW, frame.CropH, int(frame.FrameRateExtN),
                                         int(frame.FrameRateExtD), codec.GopRefDist - 1,
                                         codec.GopPicSize});
    return mfxStatus(script->Outcome(__func__));
}

ZELTO_EXPORT mfxStatus MFXVideoENCODE_Close(mfxSession session)
{
    // Surfaces still waiting are unlocked without being coded.
    for (mfxFrameSurface1* surface : session->locked)
        --surface->Data.Locked;
    return MFX_ERR_NONE;
}

// Takes a surface, or null to drain, and announces at most one finished unit per call. The unit
// stays queued until MFXVideoCORE_SyncOperation() writes it.
ZELTO_EXPORT mfxStatus MFXVideoENCODE_EncodeFrameAsync(mfxSession session, mfxEncodeCtrl*,
                                                       mfxFrameSurface1* surface,
                                                       mfxBitstream* bitstream,
                                                       mfxSyncPoint* syncPoint)
{
    if (const int status = script->Outcome(__func__))
        return mfxStatus(status);
    // Returned before the surface is locked or queued, so the caller can repeat the call with the
    // same arguments.
    if (session->IsBusy())
        return MFX_WRN_DEVICE_BUSY;
    if (surface) {
        script->pictureStructure = surface->Info.PicStruct;
        ++surface->Data.Locked;
        session->locked.push_back(surface);
    }
    // With a delay of 2, the third surface causes the first to be coded. A null surface empties
    // the queue whatever the delay.
    while (session->locked.size() > (surface ? script->delay : 0))
        session->CodeOldest();
    // Comes after the loop, since the coder must have every picture before it is flushed.
    if (!surface)
        session->coder->Flush();
    if (session->coder->units.empty())
        return MFX_ERR_MORE_DATA;
    *syncPoint = reinterpret_cast<mfxSyncPoint>(bitstream);
    return MFX_ERR_NONE;
}

ZELTO_EXPORT mfxStatus MFXVideoCORE_SyncOperation(mfxSession session, mfxSyncPoint syncPoint,
                                                  mfxU32 milliseconds)
{
    // Set before the scripted outcome, so a wait that fails is noted too.
    script->awaited = true;
    if (const int status = script->Outcome(__func__))
        return mfxStatus(status);
    // Uses up the caller's whole timeout before reporting that the work is still going on.
    if (script->hangs)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    if (script->hangs || session->IsBusy())
        return MFX_WRN_IN_EXECUTION;
    // The sync point is the bitstream's own address, handed out by the encode call. The bitstream
    // is not written before this moment.
    session->Write(session->coder->units.front(), *reinterpret_cast<mfxBitstream*>(syncPoint));
    session->coder->units.pop_front();
    return MFX_ERR_NONE;
}

ZELTO_EXPORT mfxStatus MFXVideoENCODE_GetEncodeStat(mfxSession session, mfxEncodeStat* statistics)
{
    // Counts the units written to bitstreams, not the pictures taken in.
    statistics->NumFrame = session->written;
    return MFX_ERR_NONE;
}

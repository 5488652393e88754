// The base classes that need no graph.

#include "baseclasses/class_factory.h"
#include "baseclasses/persist_stream.h"
#include "baseclasses/variant.h"
#include "tests/baseclasses/test_filters.h"
#include "tests/support/graph_rig.h"

#include <future>

namespace zelto::test {
namespace {

// The factory table holds one class that can be built and one whose constructor fails.
// CanUnloadNow answers for the whole module, so the S_OK at the end also requires that nothing
// made earlier is still alive.
TEST(ClassFactory, KeepsTheModuleLoadedAndReportsFailures)
{
    struct Unfit : ComObject<IAMFilterMiscFlags> {
        // Throws while the object is being made, so that CreateInstance has an exception to turn
        // into its result. The test expects the same code, E_ACCESSDENIED, back from it.
        explicit Unfit(IUnknown*) { throw HError{E_ACCESSDENIED}; }
        STDMETHODIMP_(ULONG) GetMiscFlags() override { return 0; }
    };
    const CLSID good{1}, unfit{2}, unknown{3};
    const CFactoryTemplate classes[] = {{L"", &good, Create<Inverter>},
                                        {L"", &unfit, Create<Unfit>}};
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> object;
    const auto open = [&](REFCLSID clsid, REFIID iid = IID_IClassFactory) {
        return GetClassObject(classes, clsid, iid, factory.PutVoid());
    };
    EXPECT_HR(open(unknown), CLASS_E_CLASSNOTAVAILABLE);
    // The interface asked for is judged before the class: an unknown class with a wrong interface
    // gives E_NOINTERFACE, not CLASS_E_CLASSNOTAVAILABLE.
    EXPECT_HR(open(unknown, IID_IPin), E_NOINTERFACE);
    ASSERT_OK(open(unfit));
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), E_ACCESSDENIED);

    ASSERT_OK(open(good));
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IPin, object.PutVoid()), E_NOINTERFACE);
    // With an outer object, COM lets a caller ask for IUnknown only, so a request for IBaseFilter
    // must fail.
    EXPECT_HR(factory->CreateInstance(factory, IID_IBaseFilter, object.PutVoid()), E_NOINTERFACE);
    ASSERT_OK(factory->CreateInstance(nullptr, IID_IPersist, object.PutVoid()));
    factory.Reset();
    ComPtr<IPin> pin;
    ASSERT_OK(Query<IBaseFilter>(object)->FindPin(L"Out", pin.Put()));
    // From here the pin is the only reference left, since the factory went earlier and the
    // filter's own pointer goes now.
    object.Reset();
    EXPECT_HR(CanUnloadNow(), S_FALSE) << "a pin keeps its filter";
    pin.Reset();

    // TRUE has to come first. With the factory released, the lock alone keeps the module loaded;
    // the second round takes the lock away again and leaves the count as it was.
    for (const BOOL lock : {TRUE, FALSE}) {
        ASSERT_OK(open(good));
        ASSERT_OK(factory->LockServer(lock));
        factory.Reset();
        EXPECT_HR(CanUnloadNow(), lock ? S_FALSE : S_OK);
    }
}

TEST(Enumerator, WalksASnapshotThatResetRenews)
{
    const auto source = MakeObject<TestSource>(Tone(), Tone());
    ComPtr<IEnumPins> pins, clone;
    ASSERT_OK(source->EnumPins(pins.Put()));
    // The third pin arrives after the enumerator was made, so `pins` and its clone go on seeing
    // two until Reset.
    source->AddStream<TestSourcePin>(Tone());
    ASSERT_OK(pins->Skip(1));
    ASSERT_OK(pins->Clone(clone.Put()));

    IPin* found[2];
    ULONG count = 0;
    // Without a place for the count, a caller could not tell how many pins it got, so asking for
    // two is refused. The refusal must not move the position, as the next call still finds the
    // second pin.
    EXPECT_HR(clone->Next(2, found, nullptr), E_INVALIDARG);
    // The clone took over position 1 of a snapshot of two, so one pin is left and the answer is
    // S_FALSE.
    ASSERT_HR(clone->Next(2, found, &count), S_FALSE);
    ASSERT_EQ(count, 1u);
    // Next hands over a reference with each pin; Adopt takes it without adding another, so it is
    // released here.
    EXPECT_EQ(ComPtr<IPin>::Adopt(found[0]).Get(), &source->Pin(1));

    EXPECT_HR(pins->Skip(2), S_FALSE);
    ASSERT_OK(pins->Reset());
    EXPECT_OK(pins->Skip(3));
}

TEST(MediaType, OwnsItsFormatAndNeverReadsPastIt)
{
    const CMediaType original = Pictures().types[0];
    CMediaType copy = original;
    // Writes into the copy's format block. If the two types shared that block, they would still
    // compare equal below.
    FormatAs<VIDEOINFOHEADER>(copy, FORMAT_VideoInfo)->bmiHeader.biWidth = 2;
    EXPECT_NE(copy, original);
    EXPECT_FALSE(FormatAs<WAVEFORMATEX>(copy, FORMAT_WaveFormatEx));

    // The span lies inside the block that is being replaced, so its bytes must be read before the
    // old block is freed. The result is one byte too short for a VIDEOINFOHEADER, and FormatAs has
    // to refuse it.
    copy.SetFormatBytes(FORMAT_VideoInfo, FormatBytes(copy).subspan(1));
    EXPECT_FALSE(FormatAs<VIDEOINFOHEADER>(copy, FORMAT_VideoInfo));
    // The length says 88 but the pointer is null; the pointer decides.
    EXPECT_TRUE(FormatBytes(CMediaType(AM_MEDIA_TYPE{.cbFormat = 88})).empty());
}

TEST(Variant, CopiesOwnTheirText)
{
    Variant text(L"42");
    Variant copy = text;
    ASSERT_OK(text.ChangeType(VT_I4));
    EXPECT_EQ(text.lVal, 42);
    EXPECT_EQ(BstrView(copy.bstrVal), L"42");
    copy = Variant(L"many");
    // A conversion that fails must leave both the type and the text as they were.
    EXPECT_HR(copy.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(BstrView(copy.bstrVal), L"many");
}

// Sets the sizes before Commit, because the allocator refuses to commit without them and refuses
// to change them afterwards.
ComPtr<IMemAllocator> Committed(const ALLOCATOR_PROPERTIES& properties)
{
    const auto allocator = MakeObject<CMemAllocator>();
    Require(RequireBuffers(allocator, properties));
    Require(allocator->Commit());
    return allocator;
}

HRESULT Take(IMemAllocator* allocator, ComPtr<IMediaSample>& sample, DWORD flags = 0)
{
    return allocator->GetBuffer(sample.Put(), nullptr, nullptr, flags);
}

TEST(Allocator, HandsOutAlignedBuffersThatStartAfresh)
{
    const auto allocator = Committed({.cBuffers = 1, .cbBuffer = 4, .cbAlign = 256, .cbPrefix = 3});
    ComPtr<IMediaSample> sample, second;
    ASSERT_OK(Take(allocator, sample));
    // The prefix begins on the boundary and the data follows it, hence 3 past a multiple of 256
    // and not 0.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(SampleBuffer(sample).data()) % 256, 3u);
    EXPECT_HR(Take(allocator, second, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    EXPECT_HR(WritePacket({Bytes(5)}, sample), VFW_E_BUFFER_OVERFLOW);
    ASSERT_OK(WritePacket({Bytes(2), 1, 2, true, true, 4, Tone().types[0]}, sample));

    // `sample` still holds the only buffer, so this returns only because Put() lets go of it
    // before GetBuffer looks for a free one. The times, flags, type and short length written above
    // must be gone: the length is 4 again.
    ASSERT_OK(Take(allocator, sample));
    std::ranges::fill(SampleBuffer(sample), 0);
    EXPECT_EQ(ReadPacket(sample), (Packet{.data = Bytes(4), .sync = false}));
}

TEST(Allocator, RefusesWhatItCannotDo)
{
    const auto fresh = MakeObject<CMemAllocator>();
    EXPECT_HR(fresh->Commit(), VFW_E_SIZENOTSET);
    // The third number is the alignment, and 3 is not a power of two.
    EXPECT_HR(RequireBuffers(fresh, {1, 1, 3}), VFW_E_BADALIGN);
    EXPECT_HR(RequireBuffers(fresh, {1, -1}), E_INVALIDARG);
    EXPECT_HR(RequireBuffers(Committed({1, 1}), {2, 2}), VFW_E_ALREADY_COMMITTED);
}

TEST(Allocator, DecommitEndsWaitsAndSparesSamplesThatAreOut)
{
    auto allocator = Committed({1, 16});
    ComPtr<IMediaSample> held, wanted;
    ASSERT_OK(Take(allocator, held));
    // The only buffer is out, so this call blocks in GetBuffer. `wanted` belongs to the other
    // thread until get() returns.
    auto waiter = std::async(std::launch::async, [&] { return Take(allocator, wanted); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    ASSERT_OK(allocator->Decommit());
    EXPECT_HR(waiter.get(), VFW_E_NOT_COMMITTED);
    // `held` still lies in the old memory, so the sizes cannot change yet, even though the
    // allocator is decommitted.
    EXPECT_HR(RequireBuffers(allocator, {2, 32}), VFW_E_BUFFERS_OUTSTANDING);

    ASSERT_OK(allocator->Commit());
    EXPECT_HR(Take(allocator, wanted, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    // The held sample must keep its memory alive after the last outside reference to the allocator
    // is gone.
    allocator.Reset();
    EXPECT_OK(SetSampleData(held, Bytes(16)));
}

TEST(SourceSeeking, TakesEveryKindOfPosition)
{
    const auto source = MakeObject<TestSource>(Tone());
    // Sets both positions and reads back what the pin made of them, reusing the arguments for the
    // answer. Each call builds on the positions that the one before it left.
    const auto move = [&](LONGLONG start, DWORD startFlags, LONGLONG stop, DWORD stopFlags) {
        Require(source->Pin().SetPositions(&start, startFlags, &stop, stopFlags));
        Require(source->Pin().GetPositions(&start, &stop));
        return std::pair<int, int>(start, stop);
    };
    constexpr DWORD kTo = AM_SEEKING_AbsolutePositioning, kBy = AM_SEEKING_RelativePositioning;
    EXPECT_EQ(move(10, kTo, 50, kTo), std::pair(10, 50));
    // Each relative value counts from its own old position: 10 + 5 = 15 and 50 - 5 = 45.
    EXPECT_EQ(move(5, kBy, -5, kBy), std::pair(15, 45));
    // Flags of 0 leave the start alone, so 99 is ignored. An incremental stop counts from the
    // start: 15 + 7 = 22.
    EXPECT_EQ(move(99, 0, 7, AM_SEEKING_IncrementalPositioning), std::pair(15, 22));
    EXPECT_HR(source->Pin().SetPositions(nullptr, kTo, nullptr, 0), E_POINTER);
}

class Setting : public ComObject<CPersistStream> {
public:
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }

    // Two bytes, which is one UTF-16 character, so the tests can write the value as a letter.
    std::byte value[2]{};

private:
    DWORD GetSoftwareVersion() override { return 12; }
    ULONG SizeMax() override { return sizeof value; }
    HRESULT WriteToStream(IStream* stream) override { return WriteExactly(stream, value); }
    HRESULT ReadFromStream(IStream* stream) override { return ReadExactly(stream, value); }
};

ComPtr<IStream> StreamOf(std::u16string_view text)
{
    ComPtr<IStream> stream;
    Require(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    Require(WriteExactly(stream, std::as_bytes(std::span(text))));
    // Writing leaves the position at the end, and Load reads from wherever the stream stands.
    Require(stream->Seek({}, STREAM_SEEK_SET, nullptr));
    return stream;
}

TEST(PersistStream, KeepsTheSettingsBehindTheVersionInUtf16)
{
    const auto setting = Query<IPersistStream>(MakeObject<Setting>());
    // The version is complete but the two bytes of the value are missing, so the read must fail
    // instead of leaving half a setting.
    EXPECT_HR(setting->Load(StreamOf(u"00000000012 ")), E_FAIL);
    // As long as a valid stream, 13 characters, so it is the text and not the length that makes
    // this fail.
    EXPECT_HR(setting->Load(StreamOf(u"not a number!")), E_FAIL);
    ASSERT_OK(setting->Load(StreamOf(u"00000000001 Z")));

    const auto stream = StreamOf(u"");
    ASSERT_OK(setting->Save(stream, TRUE));
    ULARGE_INTEGER size;
    ASSERT_OK(setting->GetSizeMax(&size));
    // The size is in bytes: 12 characters of version and one of value make 26, which is 13
    // characters.
    std::u16string saved(size.QuadPart / 2, u'\0');
    ASSERT_OK(stream->Seek({}, STREAM_SEEK_SET, nullptr));
    ASSERT_OK(ReadExactly(stream, std::as_writable_bytes(std::span(saved))));
    // The version saved is the 12 of the class, not the 1 that was loaded with the value.
    EXPECT_EQ(saved, u"00000000012 Z");
}

} // namespace
} // namespace zelto::test

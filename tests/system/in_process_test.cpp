// Encodes that share one process: on 32 bits, also its address space.

#include "host/failure.h"
#include "tests/system/in_process.h"

#include <future>

namespace zelto::test {
namespace {

class AtOnce : public InProcess {
protected:
    void ExpectFourWholeFiles(double seconds)
    {
        std::vector<std::future<std::filesystem::path>> encodes;
        for (int number = 0; number < 4; ++number)
            encodes.push_back(std::async(std::launch::async, [=, this] { return Encode(number); }));
        for (auto& encode : encodes) {
            std::filesystem::path output;
            try {
                output = encode.get();
            } catch (const host::Failure& failure) {
                ADD_FAILURE() << failure.reason << ": 0x" << std::hex
                              << static_cast<unsigned long>(failure.hr);
                continue;
            }
            EXPECT_NEAR(Probe(output).format.Real("duration"), seconds, 0.1);
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
};

TEST_F(AtOnce, FourEncodesGiveFourWholeFiles)
{
    input = MakeClip(folder / "in.nut", kPictures + kSound + "-t 3 -c:v rawvideo -c:a pcm_s16le");
    ExpectFourWholeFiles(3);
}

// Each takes hundreds of megabytes, which a 32-bit process must find for all four.
TEST_F(AtOnce, FourEncodesOfHdPicturesFitInOneProcess)
{
    input = MakeClip(folder / "in.nut", "-f lavfi -i testsrc2=1920x1080:25 " + kSound +
                                            "-t 2 -c:v rawvideo -c:a pcm_s16le");
    profiles.fill("60000006"); // HDTV AVC
    ExpectFourWholeFiles(2);
}

} // namespace
} // namespace zelto::test

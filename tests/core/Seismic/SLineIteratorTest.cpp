#include "Seismic/SLineIterator.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

TEST(SLineIteratorExport, CopiesTracesAndSetsOneWord)
{
    for (const bool big : {true, false}) {
        TempDir dir;
        SegyFixture f;
        f.bigEndian = big;
        f.traces = 10;
        f.samplesWord = 8;
        f.header = [big](int t, std::vector<unsigned char>& h) {
            SegyFixture w;
            w.bigEndian = big;
            w.put32(h, 232, 1000 + t);
        };
        const std::string in = (dir / "in.sgy").string();
        const std::string out = (dir / "out.sgy").string();
        f.write(in);
        const std::map<long, float> values = {{1, 12.5f}, {4, -3.0f}, {9, 12.5f}};
        const auto got = capture([&] { SLineIterator::exportSegy(in, "", out, "Value", 232, 4, true, values); });
        EXPECT_EQ(got.reports, 0);
        EXPECT_TRUE(got.printed("saving 0/10... gathered 4 traces")) << got.out;
        EXPECT_TRUE(got.printed("saving 8/10... gathered 2 traces"));

        Bytes want = f.bytes();
        const Bytes word = big ? Bytes{0x41, 0x48, 0x00, 0x00} : Bytes{0x00, 0x00, 0x48, 0x41};
        for (int t : {1, 9})
            std::copy(word.begin(), word.end(), want.begin() + long(f.firstTrace() + t * f.bytesPerTrace() + 232));
        const float minus3 = -3.0f;
        uint32_t bits;
        std::memcpy(&bits, &minus3, 4);
        f.put32(want, size_t(f.firstTrace() + 4 * f.bytesPerTrace() + 232), int32_t(bits));
        EXPECT_TRUE(readBytes(out) == want) << (big ? "big-endian" : "little-endian");

        // Read back through a map with the IEEE entry.
        auto segy = Segy::instance();
        segy->setFileName(out);
        auto map = SegyDictionary::instance();
        map->add("Trace", "Value", 232, 4, 4, 1, 0);
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, false, true, 0, 10, false), 10);
        const int32_t slot = gather->m_dictionary->index_if_exists("Trace", "Value");
        ASSERT_GE(slot, 0);
        EXPECT_EQ(gather->getTrace(1, false)->getHeader_Double(slot), 12.5);
        EXPECT_EQ(gather->getTrace(4, false)->getHeader_Double(slot), -3.0);
    }
}

TEST(SLineIteratorExport, Refusals)
{
    TempDir dir;
    SegyFixture f;
    f.traces = 3;
    const std::string in = (dir / "in.sgy").string();
    f.write(in);
    std::filesystem::create_symlink(in, dir / "link.sgy");
    const Bytes before = readBytes(in);
    struct Case {
        const char* name;
        std::string out;
        int offset;
        int block;
    };
    const Case cases[] = {
        {"same file", in, 232, 4},
        {"link to the input", (dir / "link.sgy").string(), 232, 4},
        {"offset 237", (dir / "a.sgy").string(), 237, 4},
        {"offset -1", (dir / "b.sgy").string(), -1, 4},
        {"block 0", (dir / "c.sgy").string(), 232, 0},
    };
    for (const auto& c : cases) {
        const bool existed = std::filesystem::exists(c.out);
        const auto got = capture([&] { SLineIterator::exportSegy(in, "", c.out, "Value", c.offset, c.block, false, {{0, 1.0f}}); });
        EXPECT_EQ(got.reports, 1) << c.name;
        EXPECT_EQ(std::filesystem::exists(c.out), existed) << c.name;
        EXPECT_TRUE(readBytes(in) == before) << c.name;
    }
    const char* thrown = nullptr;
    capture([&] {
        try {
            SLineIterator::exportSegy((dir / "missing.sgy").string(), "", (dir / "d.sgy").string(), "V", 0, 1, false, {});
        } catch (const char* text) {
            thrown = text;
        }
    });
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(thrown, "m_segy->fileOkay() == false");
}

/*
 * Writes small synthetic trace files, opens them with BrenlowCompressed and compares the decoded
 * samples with the bytes that went in. The constructor reads the header and sets m_opened; a file
 * it refuses gives a report, and load_data then returns false. Each successful load_data replaces
 * the shared m_samples, so values must be checked before the next load. Traces are served from a
 * block held in memory, whose bounds the last test follows.
 */
#include "Seismic/BrenlowCompressed.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "BrenlowFiles.h"
#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;


TEST(BrenlowCompressed, BothHeaderOrdersDecodeTheStoredBytes)
{
    TempDir dir;
    for (const bool big : {false, true}) {
        const std::string path = dir.str() + (big ? "/big.bin" : "/little.bin");
        Bytes file = brenlowFile(3, big);
        file.resize(file.size() + 10, 0); // a partial trace is not counted
        writeBytes(path, file);
        // The same four magic bytes appear in opposite order, which is how the two header byte
        // orders differ at the start of the file.
        ASSERT_EQ(Bytes(file.begin(), file.begin() + 4),
                  big ? Bytes({0x00, 0x06, 0x68, 0xB8}) : Bytes({0xB8, 0x68, 0x06, 0x00}));
        std::unique_ptr<BrenlowCompressed> reader;
        const auto c = capture([&] { reader = std::make_unique<BrenlowCompressed>(path); });
        EXPECT_EQ(c.reports, 0);
        EXPECT_TRUE(c.printed("   -->   m_traceCount 3"));
        ASSERT_TRUE(reader->m_opened);
        EXPECT_EQ(reader->m_bytesPerTrace, 52);
        // The 32 samples are 4 windows of 8, matching the w * 8 + k index used below.
        EXPECT_EQ(reader->m_samplesPerTrace, 32);
        EXPECT_FLOAT_EQ(reader->m_sampleInterval, 2.0f);
        EXPECT_EQ(reader->m_traceCount, 3);
        for (int64_t t = 0; t < 3; ++t) {
            ASSERT_TRUE(reader->load_data(t));
            for (int w = 0; w < 4; ++w)
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(reader->m_samples->m_data[w * 8 + k], static_cast<float>(sampleByte(t, w, k)));
        }
        EXPECT_FALSE(reader->load_data(-1));
        EXPECT_FALSE(reader->load_data(3));
        // A refused index must leave the samples alone: trace 2, the last good load, is still
        // there.
        EXPECT_EQ(reader->m_samples->m_data[0], static_cast<float>(sampleByte(2, 0, 0)));
    }
}

TEST(BrenlowCompressed, ExtremeBytesAndScales)
{
    TempDir dir;
    // Pairs a header scale with the expected multiplier. For positive scales it is 125 / scale, so
    // 250 gives 0.5 and -128 decodes to -64; zero and negative scales give 1e-20.
    struct Case {
        float scale;
        float factor;
    } cases[] = {{125.0f, 1.0f}, {-3.0f, 1e-20f}, {0.0f, 1e-20f}, {250.0f, 0.5f}};
    for (const auto& c : cases) {
        Bytes file = brenlowFile(1, false, c.scale);
        // The first sample of the first trace is 8 bytes past the 100-byte header. Samples are
        // signed, so 0x80 must not decode as +128.
        file[100 + 8] = 0x80; // -128
        file[100 + 9] = 0x7F; // 127
        writeBytes(dir.str() + "/f.bin", file);
        BrenlowCompressed reader(dir.str() + "/f.bin");
        ASSERT_TRUE(reader.load_data(0));
        EXPECT_FLOAT_EQ(reader.m_samples->m_data[0], -128.0f * c.factor) << c.scale;
        EXPECT_FLOAT_EQ(reader.m_samples->m_data[1], 127.0f * c.factor) << c.scale;
    }
}

TEST(BrenlowCompressed, RefusedFiles)
{
    TempDir dir;
    const std::string path = dir.str() + "/f.bin";
    Bytes shortFile = brenlowFile(0, false);
    // One byte less than the header needs.
    shortFile.resize(99);
    Bytes foreign = brenlowFile(1, false);
    foreign[0] = 0;
    struct Case {
        std::string name;
        Bytes bytes;
        bool write;
        std::string message;
    } cases[] = {
        {"missing", {}, false, "Bad file " + path},
        {"empty", {}, true, "Bad file " + path},
        {"short", shortFile, true, "File too short " + path},
        {"magic", foreign, true, "Bad file magic"},
        {"version", brenlowFile(1, false, 125.0f, 1001), true, "Bad version"},
        {"no windows", brenlowFile(1, true, 125.0f, 1000, 0), true, ""},
        {"negative windows", brenlowFile(1, false, 125.0f, 1000, -1), true, ""},
    };
    for (const auto& c : cases) {
        // Clears the file of the previous case, without which the missing case could find one.
        std::filesystem::remove(path);
        if (c.write)
            writeBytes(path, c.bytes);
        std::unique_ptr<BrenlowCompressed> reader;
        const auto captured = capture([&] { reader = std::make_unique<BrenlowCompressed>(path); });
        EXPECT_EQ(captured.reports, 1) << c.name;
        // An empty message means the wording is not checked, only that there was exactly one
        // report.
        if (!c.message.empty()) {
            EXPECT_TRUE(captured.has(c.message)) << c.name << captured.out;
        }
        EXPECT_FALSE(reader->m_opened) << c.name;
        EXPECT_FALSE(reader->load_data(0)) << c.name;
    }

    // A header without traces is a valid file: it opens, but has nothing to load.
    writeBytes(path, brenlowFile(0, false));
    BrenlowCompressed empty(path);
    EXPECT_TRUE(empty.m_opened);
    EXPECT_EQ(empty.m_traceCount, 0);
    EXPECT_FALSE(empty.load_data(0));
}

TEST(BrenlowCompressed, BlocksOfTenThousandTraces)
{
    TempDir dir;
    const std::string path = dir.str() + "/f.bin";
    writeBytes(path, brenlowFile(25000, false));
    BrenlowCompressed reader(path);
    ASSERT_TRUE(reader.load_data(24000));
    // A block of 10000 starting at trace 24000 would pass the end, so it is moved back to 25000 -
    // 10000 = 15000 and stays full.
    EXPECT_EQ(reader.m_blockFirst, 15000);
    EXPECT_EQ(reader.m_blockLast, 24999);
    EXPECT_EQ(reader.m_samples->m_data[3], static_cast<float>(sampleByte(24000, 0, 3)));
    ASSERT_TRUE(reader.load_data(5));
    EXPECT_EQ(reader.m_blockFirst, 5);
    EXPECT_EQ(reader.m_blockLast, 10004);
    ASSERT_TRUE(reader.load_data(10004));
    // Trace 10004 is the last one in the held block, so the bounds must not move.
    EXPECT_EQ(reader.m_blockFirst, 5);
    EXPECT_EQ(reader.m_samples->m_data[31], static_cast<float>(sampleByte(10004, 3, 7)));

    const std::string small = dir.str() + "/small.bin";
    writeBytes(small, brenlowFile(300, true));
    BrenlowCompressed few(small);
    ASSERT_TRUE(few.load_data(150));
    // With fewer traces than a block holds, the block is the whole file.
    EXPECT_EQ(few.m_blockFirst, 0);
    EXPECT_EQ(few.m_blockLast, 299);

    // The file cut short behind the reader's back: the block read fails, and is tried again once
    // the file is whole.
    const Bytes whole = readBytes(path);
    // Keeps the header and 12000 traces. Trace 20000 is outside the held block, 5 to 10004, so
    // loading it has to go back to the shortened file.
    writeBytes(path, Bytes(whole.begin(), whole.begin() + 100 + 52 * 12000));
    const auto c = capture([&] { EXPECT_FALSE(reader.load_data(20000)); });
    EXPECT_GE(c.reports, 1);
    writeBytes(path, whole);
    // The failed read must not leave its block marked as held, or this call would return stale
    // samples instead of reading again.
    ASSERT_TRUE(reader.load_data(20000));
    EXPECT_EQ(reader.m_samples->m_data[0], static_cast<float>(sampleByte(20000, 0, 0)));
}

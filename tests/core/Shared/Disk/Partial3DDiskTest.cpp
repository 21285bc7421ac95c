/*
 * Exports a patterned volume to a temporary folder and reads parts of it back through
 * Partial3D_Disk, comparing windows, planes and column flags with the volume still in memory. The
 * first fixture uses a 120 x 120 x 4 volume cut into chunks of 50, and its tests also replace,
 * shorten or remove files in the folder to pin down what the reader returns and reports. The
 * second fixture uses a 7 x 5 x 6 volume and holds each plane read against a second reader that
 * parses the same file from a whole-file buffer. Both rely on SetUp having written the folder
 * before a test constructs its reader.
 */
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Volume = std::shared_ptr<Partial3D_Float>;

// Encodes the position in the value, so a sample taken from the wrong place shows up: (3, 7, 1)
// gives 3007.25. Steps of 0.25 at these sizes are exact in a float, which lets the tests compare
// with plain equality.
float sampleAt(int i, int j, int k)
{
    return static_cast<float>(i * 1000 + j) + 0.25f * static_cast<float>(k);
}

Volume patterned(int n1, int n2, int n3)
{
    auto v = Partial3D_Float::instance(n1, n2, n3);
    std::vector<float> c(static_cast<size_t>(n3));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            // Leaves out one column in five, so every test meets both present and absent columns:
            // (1, 3) gives 10 and is skipped, (0, 1) gives 3 and is inserted.
            if ((i + 3 * j) % 5 == 0)
                continue;
            for (int k = 0; k < n3; ++k)
                c[k] = sampleAt(i, j, k);
            v->insert(i, j, c.data());
        }
    return v;
}

// The block holds exactly the original's columns inside the window.
void expectWindow(const Volume& block, const Volume& original, int i0, int i1, int j0, int j1)
{
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size1(), original->size1());
    ASSERT_EQ(block->size2(), original->size2());
    ASSERT_EQ(block->size3(), original->size3());
    // The block keeps the full volume's sizes and records its window separately, with both ends
    // inclusive and already clamped to the volume.
    EXPECT_TRUE(block->m_block);
    EXPECT_EQ(block->m_block_i0, i0);
    EXPECT_EQ(block->m_block_i1, i1);
    EXPECT_EQ(block->m_block_j0, j0);
    EXPECT_EQ(block->m_block_j1, j1);
    for (int i = 0; i < original->size1(); ++i)
        for (int j = 0; j < original->size2(); ++j) {
            const bool inside = i >= i0 && i <= i1 && j >= j0 && j <= j1;
            ASSERT_EQ(block->valid(i, j), inside && original->valid(i, j)) << i << " " << j;
            if (block->valid(i, j)) {
                // Compares the sample at k = 3 alone, so the original needs at least four samples
                // per column.
                ASSERT_EQ(block->get(i, j, 3), original->get(i, j, 3));
            }
        }
}

class Partial3DDisk : public testing::Test {
protected:
    void SetUp() override
    {
        m_volume = patterned(120, 120, 4);
        m_folder = (m_dir / "vol").string();
        // A chunk size of 50 splits each axis of 120 into three: 0 to 49, 50 to 99 and 100 to 119.
        // The last chunk is therefore a short one.
        capture([&] { m_volume->export_to_disk(m_folder, 50); });
    }

    TempDir m_dir;
    std::string m_folder;
    Volume m_volume;
};

TEST_F(Partial3DDisk, ChunksOfAWindow)
{
    Partial3D_Disk disk(m_folder);
    EXPECT_EQ(disk.m_length1, 120);
    EXPECT_EQ(disk.m_length2, 120);
    EXPECT_EQ(disk.m_length3, 4);
    EXPECT_EQ(disk.m_chunk, 50);

    expectWindow(disk.chunk(0, 119, 0, 119), m_volume, 0, 119, 0, 119);
    // A window reaching past the volume is clamped rather than refused: -10 to 500 becomes 0 to
    // 119.
    expectWindow(disk.chunk(-10, 500, -10, 500), m_volume, 0, 119, 0, 119);
    // A window with equal first and last row gives null, and so does one that lies wholly outside
    // the volume.
    EXPECT_EQ(disk.chunk(5, 5, 0, 10), nullptr);
    EXPECT_EQ(disk.chunk(0, 10, 200, 300), nullptr);

    // Only the chunk the window overlaps is read.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (a != 1 || b != 0)
                std::filesystem::remove(m_folder + "/chunk_" + std::to_string(a) + "_" + std::to_string(b));
    Volume part;
    // The window's rows 60 to 70 fall in chunk 1 (50 to 99) and its columns 0 to 10 in chunk 0, so
    // chunk_1_0 is the one file left in place. Touching any of the other eight would be expected
    // to show as a report or a missing column.
    EXPECT_EQ(capture([&] { part = disk.chunk(60, 70, 0, 10); }).reports, 0);
    expectWindow(part, m_volume, 60, 70, 0, 10);
}

TEST_F(Partial3DDisk, ChunkFileOfOtherSizesIsSkipped)
{
    // A readable volume of 10 x 10 columns takes the place of a chunk that covers 50 x 50, so it
    // is the sizes that rule it out, not damage.
    auto other = Partial3D_Float::instance(10, 10, 4);
    const float c[4] = {1, 2, 3, 4};
    other->insert(0, 1, c);
    other->save(m_folder + "/chunk_0_0");
    Partial3D_Disk disk(m_folder);
    Volume whole;
    const auto out = capture([&] { whole = disk.chunk(0, 119, 0, 119); });
    EXPECT_EQ(out.reports, 1);
    // Column (0, 1) is present both in the exported volume and in the replacement, so its absence
    // shows that the replacement was not used. Columns (60, 1) and (0, 51) come from neighbouring
    // chunks and must survive the skipped one.
    EXPECT_FALSE(whole->valid(0, 1));
    EXPECT_EQ(whole->valid(60, 1), m_volume->valid(60, 1));
    EXPECT_TRUE(whole->valid(0, 51));
}

TEST_F(Partial3DDisk, Planes)
{
    Partial3D_Disk disk(m_folder);
    auto flags = std::make_shared<Array_Bool_1D>(120);
    // plane_1 clamps its index: -3 reads row 0 here, and 125 reads row 119 below. plane_3 refuses
    // an index out of range instead, as the cases further down show.
    auto first = disk.plane_1(-3, flags);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_length1, 120);
    EXPECT_EQ(first->m_length2, 4);
    for (int j = 0; j < 120; ++j) {
        EXPECT_EQ(flags->get(j), m_volume->valid(0, j));
        // An absent column reads as zeros in the plane; only the flags tell it apart from a column
        // of real zeros.
        EXPECT_EQ(first->m_data[j][2], m_volume->valid(0, j) ? sampleAt(0, j, 2) : 0.0f);
    }
    auto last = disk.plane_1(125, flags);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->m_data[1][0], m_volume->valid(119, 1) ? sampleAt(119, 1, 0) : 0.0f);
    EXPECT_EQ(flags->get(1), m_volume->valid(119, 1));

    auto second = disk.plane_2(7, flags);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_data[3][1], m_volume->valid(3, 7) ? sampleAt(3, 7, 1) : 0.0f);

    auto mask = Array_Bool_2D::instance(120, 120);
    auto third = disk.plane_3(3, mask);
    auto wantPlane = Array_Float_2D::instance(120, 120);
    auto wantMask = Array_Bool_2D::instance(120, 120);
    // The volume in memory extracts the same plane, giving a reference for every cell and every
    // flag.
    m_volume->extractPlane3(3, wantPlane, wantMask, 0);
    ASSERT_TRUE(third);
    for (int i = 0; i < 120; ++i)
        for (int j = 0; j < 120; ++j) {
            ASSERT_EQ(third->m_data[i][j], wantPlane->m_data[i][j]);
            ASSERT_EQ(mask->get(i, j), wantMask->get(i, j));
        }

    struct Case {
        const char* name;
        std::function<bool()> step; // true when the result was null
    };
    auto untouched = Array_Bool_2D::instance(120, 120);
    // Column (0, 0) is absent from the volume and (0, 1) is present, so a refused call that still
    // filled the flags would turn both values over. The checks after the loop look for exactly
    // that; the first entry of longFlags serves the same way.
    untouched->put(0, 0, true);
    auto longFlags = std::make_shared<Array_Bool_1D>(130);
    longFlags->put(0, true);
    const std::vector<Case> cases = {
        {"k past the end", [&] { return disk.plane_3(4, untouched) == nullptr; }},
        {"k negative", [&] { return disk.plane_3(-1, untouched) == nullptr; }},
        {"flags too long", [&] { return disk.plane_2(0, longFlags) == nullptr; }},
        {"no flags", [&] { return disk.plane_1(0, nullptr) == nullptr; }},
        {"flags of other shape", [&] { return disk.plane_3(0, Array_Bool_2D::instance(120, 119)) == nullptr; }},
    };
    for (const auto& c : cases) {
        bool isNull = false;
        const auto out = capture([&] { isNull = c.step(); });
        EXPECT_TRUE(isNull) << c.name;
        // Each refusal gives null with exactly one message. The flags must fit exactly: 130
        // entries for an axis of 120 are refused although there is room enough.
        EXPECT_EQ(out.messages(), std::vector<std::string>{"Bad params"}) << c.name;
    }
    EXPECT_TRUE(untouched->get(0, 0));
    EXPECT_FALSE(untouched->get(0, 1));
    EXPECT_TRUE(longFlags->get(0));

    // A missing or truncated plane file gives null.
    std::filesystem::remove(m_folder + "/index3_1");
    EXPECT_EQ(disk.plane_3(1, mask), nullptr);
    const Bytes plane = readBytes(m_folder + "/index2_4");
    // A plane of 120 x 4 floats has 1920 bytes of cells after a 12-byte head, so 200 bytes end
    // inside the cells. The second cut starts again from the saved bytes and takes off just the
    // last 30.
    writeBytes(m_folder + "/index2_4", Bytes(plane.begin(), plane.begin() + 200));
    EXPECT_EQ(disk.plane_2(4, flags), nullptr);
    writeBytes(m_folder + "/index2_4", Bytes(plane.begin(), plane.end() - 30));
    EXPECT_EQ(disk.plane_2(4, flags), nullptr);
}

TEST_F(Partial3DDisk, DamagedDescriptions)
{
    const std::string path = m_folder + "/Description.file";
    const Bytes good = readBytes(path);
    struct Case {
        const char* name;
        // Byte offset of the four-byte field that the case overwrites in the description.
        size_t position;
        int32_t value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"magic", 0, 53535627, "bad magic"},
        {"version", 4, 1001, "Bad version"},
        {"chunk size", 8, 0, "bad magic"},
        {"size", 16, -1, "bad magic"},
        {"map magic", 24, 543788, "bad magic"},
        {"map rows", 28, 119, "bad magic"},
    };
    for (const auto& c : cases) {
        // Starts from the undamaged bytes each time, so a case carries one fault and its message
        // can be tied to that field.
        Bytes damaged = good;
        std::memcpy(damaged.data() + c.position, &c.value, 4);
        writeBytes(path, damaged);
        std::shared_ptr<Partial3D_Disk> disk;
        const auto out = capture([&] { disk = std::make_shared<Partial3D_Disk>(m_folder); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{c.message}) << c.name;
        // The constructor reports the fault but still yields an object, one with zero sizes. Every
        // window on it must then give null, including one that would need clamping.
        EXPECT_EQ(disk->m_length1, 0) << c.name;
        EXPECT_EQ(disk->chunk(0, 119, 0, 119), nullptr) << c.name;
        EXPECT_EQ(disk->chunk(-10, 500, -10, 500), nullptr) << c.name;
    }
    std::filesystem::remove(path);
    std::shared_ptr<Partial3D_Disk> disk;
    const auto out = capture([&] { disk = std::make_shared<Partial3D_Disk>(m_folder); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad magic"});
    EXPECT_EQ(disk->chunk(0, 119, 0, 119), nullptr);
}

// ---- plane files read straight into the grid ------------------------------------------------------

// A plane as the folder reader read it through the file layer's whole-file buffer: kept here as
// the reference the direct read must match.
std::shared_ptr<Array_Float_2D> bufferedPlane(const std::string& path, int32_t n1, int32_t n2)
{
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(path);
    const uint64_t cells = static_cast<uint64_t>(n1) * static_cast<uint64_t>(n2) * sizeof(float);
    const uint64_t left = record_bytesLeftAt(*buffer, 0);
    // The 16 bytes are the magic, the two sizes and the version that follows the cells. Testing
    // left < 16 first keeps the unsigned subtraction from wrapping, and both length tests come
    // before any field is read. For 7 x 5 the cells take 140 bytes, so at least 156 are needed and
    // the version lies at byte 152.
    if (left < 16 || left - 16 < cells || buffer->getInt32(0) != Array_Float_2D::Magic || buffer->getInt32(4) != n1
        || buffer->getInt32(8) != n2 || buffer->getInt32(12 + cells) != Array_Base::BaseVersion)
        return nullptr;
    buffer->m_position = 0;
    const uint64_t end = buffer->m_arrayLength;
    auto plane = Array_Float_2D::instance(buffer);
    // This text is part of the reference: asBuffered compares the messages of both readers, so
    // changing it here alone makes the comparison fail.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, "Shared/partial3d_disk");
    return plane;
}

// What differs between two grids (cells bit for bit, the base part): empty when nothing does.
std::string planeDifference(const std::shared_ptr<Array_Float_2D>& got, const std::shared_ptr<Array_Float_2D>& want)
{
    if (!got || !want)
        return (got == nullptr) == (want == nullptr) ? "" : "one is null";
    // Sizes must agree before the rows are compared, because the loop below uses the lengths of
    // one grid to read both.
    if (got->m_length1 != want->m_length1 || got->m_length2 != want->m_length2)
        return "sizes";
    for (int32_t i = 0; i < got->m_length1; ++i)
        if (std::memcmp(got->m_data[i], want->m_data[i], sizeof(float) * static_cast<size_t>(got->m_length2)) != 0)
            return "row " + std::to_string(i);
    if (got->m_name != want->m_name || got->m_note != want->m_note || got->m_tag != want->m_tag
        || got->m_labels != want->m_labels)
        return "base part";
    // The stale mark is compared before min() and max() are called on either grid.
    if (got->m_rangeStale != want->m_rangeStale || got->min() != want->min() || got->max() != want->max())
        return "range";
    return "";
}

class PlaneFiles : public testing::Test {
protected:
    // Three different sizes, so that swapped axes cannot pass unnoticed as they could in a volume
    // with equal sides.
    static constexpr int kN1 = 7, kN2 = 5, kN3 = 6;

    void SetUp() override
    {
        m_volume = patterned(kN1, kN2, kN3);
        m_folder = (m_dir / "vol").string();
        capture([&] { m_volume->export_to_disk(m_folder, 3); });
    }

    // What differs between plane_3(k) and the buffered read of its file (the grids, the
    // messages, the flags): empty when nothing does.
    std::string asBuffered(Partial3D_Disk& disk, int k)
    {
        auto flags = Array_Bool_2D::instance(kN1, kN2);
        std::shared_ptr<Array_Float_2D> got, want;
        const auto gotOut = capture([&] { got = disk.plane_3(k, flags); });
        const auto wantOut = capture(
            [&] { want = bufferedPlane(m_folder + "/index3_" + std::to_string(k), kN1, kN2); });
        std::string difference = planeDifference(got, want);
        if (gotOut.messages() != wantOut.messages())
            difference += " messages";
        for (int i = 0; i < kN1; ++i)
            for (int j = 0; j < kN2; ++j)
                if (flags->get(i, j) != m_volume->valid(i, j))
                    return difference + " flags";
        return difference;
    }

    TempDir m_dir;
    std::string m_folder;
    Volume m_volume;
};

TEST_F(PlaneFiles, ReadAsTheBufferedReaderReadsThem)
{
    Partial3D_Disk disk(m_folder);
    // Planes kept and released in turn, so that rows handed back are read into again.
    std::vector<std::shared_ptr<Array_Float_2D>> kept;
    auto flags = Array_Bool_2D::instance(kN1, kN2);
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < kN3; ++k) {
            // Even and odd planes alternate between being kept and clearing the list, and the
            // parity flips with each pass. Plane 5 of pass 1 and plane 0 of pass 2 are thus held
            // together before plane 1 releases both.
            EXPECT_EQ(asBuffered(disk, k), "") << "plane " << k;
            if ((k + pass) % 2 == 0)
                kept.push_back(disk.plane_3(k, flags));
            else
                kept.clear();
            // Rows of another length come and go between them.
            auto flags1 = Array_Bool_1D::instance(kN2);
            EXPECT_EQ(planeDifference(disk.plane_1(k, flags1),
                                      bufferedPlane(m_folder + "/index1_" + std::to_string(k), kN2, kN3)),
                      "")
                << "plane 1 " << k;
        }
    // A plane outlives its reader.
    std::shared_ptr<Array_Float_2D> left;
    {
        Partial3D_Disk other(m_folder);
        left = other.plane_3(2, flags);
    }
    EXPECT_EQ(planeDifference(left, bufferedPlane(m_folder + "/index3_2", kN1, kN2)), "") << "after the reader";
}

TEST_F(PlaneFiles, DamagedAndCutFilesAsTheBufferedReader)
{
    // A plane with a name, a note, a tag and labels, for a base block worth damaging.
    auto plane = Array_Float_2D::instance(kN1, kN2);
    for (int i = 0; i < kN1; ++i)
        for (int j = 0; j < kN2; ++j)
            plane->m_data[i][j] = sampleAt(i, j, 9);
    plane->m_name = "depth";
    plane->m_note = "slice";
    plane->m_tag = 7;
    plane->m_labels = {"x", "y", "velocity"};
    // These bytes are the undamaged record from which the sweep derives its cases.
    const Bytes good = recordOf(*plane);
    const std::string path = m_folder + "/index3_4";
    Partial3D_Disk disk(m_folder);
    writeBytes(path, good);
    EXPECT_EQ(asBuffered(disk, 4), "") << "labelled";

    // Every cut and every damaged byte, each case in a sweep child (the reports add up).
    const auto result = sweepRecord(
        good,
        [&](const Bytes& input, int64_t) {
            // One reader serves all the cases while the file changes beneath it, so plane_3 has to
            // take the file's present content at each call.
            writeBytes(path, input);
            return asBuffered(disk, 4);
        },
        {});
    EXPECT_TRUE(result.faults.empty()) << faultList(result);
    // An empty fault list would also come from a sweep that ran nothing; this demands more cases
    // than the record has bytes.
    EXPECT_GT(result.cases, good.size());

    // Longer than the record, and gone.
    writeBytes(path, concat(good, Bytes(40, 3)));
    EXPECT_EQ(asBuffered(disk, 4), "") << "longer";
    std::filesystem::remove(path);
    EXPECT_EQ(asBuffered(disk, 4), "") << "missing";
    // The file had to be removed first, since a directory cannot be created over an existing file.
    std::filesystem::create_directory(path);
    EXPECT_EQ(asBuffered(disk, 4), "") << "a folder";
}

} // namespace

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Base.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Capture.h"
#include "FileContents.h"
#include "FlushSpy.h"
#include "RecordBytes.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Volume = std::shared_ptr<Partial3D_Float>;

// Only a concrete volume can be destroyed; a shared pointer converted to the interface still
// destroys the whole volume.
static_assert(!std::is_destructible_v<Partial3D_Base>);
static_assert(std::has_virtual_destructor_v<Partial3D_Float>);

float sampleAt(int i, int j, int k)
{
    return static_cast<float>(i * 1000 + j) + 0.125f * static_cast<float>(k);
}

// Columns (i, j) valid unless (i + 2 j) is a multiple of 7.
Volume patterned(int n1, int n2, int n3)
{
    auto v = Partial3D_Float::instance(n1, n2, n3);
    std::vector<float> c(static_cast<size_t>(n3));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            if ((i + 2 * j) % 7 == 0)
                continue;
            for (int k = 0; k < n3; ++k)
                c[k] = sampleAt(i, j, k);
            v->insert(i, j, c.data());
        }
    return v;
}

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::shared_ptr<Buffer> fileBuffer(const std::filesystem::path& path)
{
    const auto bytes = readBytes(path.string());
    auto b = std::make_shared<Buffer>(bytes.data(), bytes.size());
    b->m_position = 0;
    return b;
}

Bytes prefix(const Bytes& b, size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size())));
}

TEST(Partial3DExport, FolderOfOneHundredByOneHundredTwenty)
{
    TempDir dir;
    const auto folder = dir / "vol";
    auto v = patterned(100, 120, 10);
    const auto out = capture([&] { v->export_to_disk(folder.string(), 50); });
    EXPECT_EQ(out.reports, 0);

    std::set<std::string> expected = {"Description.file"};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b)
            expected.insert("chunk_" + std::to_string(a) + "_" + std::to_string(b));
    for (int i = 0; i < 100; ++i)
        expected.insert("index1_" + std::to_string(i));
    for (int j = 0; j < 120; ++j)
        expected.insert("index2_" + std::to_string(j));
    for (int k = 0; k < 10; ++k)
        expected.insert("index3_" + std::to_string(k));
    EXPECT_EQ(namesIn(folder), expected);

    const Bytes description = readBytes((folder / "Description.file").string());
    EXPECT_EQ(description.size(), 24064u);
    const Bytes head = {0x8a, 0xe3, 0x30, 0x03, 0xe8, 0x03, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00,
                        0x64, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00,
                        0x2d, 0x4c, 0x08, 0x00, 0x64, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00};
    EXPECT_EQ(prefix(description, head.size()), head);
    auto mapBuffer = fileBuffer(folder / "Description.file");
    mapBuffer->m_position = 24;
    Array_Bool_2D map(mapBuffer);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 120; ++j)
            ASSERT_EQ(map.get(i, j), v->valid(i, j)) << i << " " << j;

    const Bytes plane = readBytes((folder / "index1_0").string());
    EXPECT_EQ(plane.size(), 4840u);
    EXPECT_EQ(prefix(plane, 12), Bytes({0xf2, 0xf4, 0x52, 0x00, 0x78, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00}));

    // The last chunk of the second row reaches beyond the volume: those columns are absent.
    Partial3D_Float chunk(fileBuffer(folder / "chunk_1_2"));
    ASSERT_EQ(chunk.size1(), 50);
    ASSERT_EQ(chunk.size2(), 50);
    ASSERT_EQ(chunk.size3(), 10);
    for (int p = 0; p < 50; ++p)
        for (int q = 0; q < 50; ++q) {
            const bool want = q < 20 && v->valid(50 + p, 100 + q);
            ASSERT_EQ(chunk.valid(p, q), want) << p << " " << q;
            if (want) {
                ASSERT_EQ(chunk.get(p, q, 9), sampleAt(50 + p, 100 + q, 9));
            }
        }

    // Planes: absent columns read 0; the third-axis planes equal what extractPlane3 gives.
    Array_Float_2D first(fileBuffer(folder / "index1_3"));
    ASSERT_EQ(first.m_length1, 120);
    ASSERT_EQ(first.m_length2, 10);
    EXPECT_FALSE(v->valid(3, 2));
    EXPECT_EQ(first.m_data[2][5], 0.0f);
    EXPECT_EQ(first.m_data[1][5], sampleAt(3, 1, 5));
    Array_Float_2D second(fileBuffer(folder / "index2_7"));
    ASSERT_EQ(second.m_length1, 100);
    EXPECT_EQ(second.m_data[4][3], sampleAt(4, 7, 3));
    auto expectedPlane = Array_Float_2D::instance(100, 120);
    auto expectedMask = Array_Bool_2D::instance(100, 120);
    v->extractPlane3(6, expectedPlane, expectedMask, 0);
    Array_Float_2D third(fileBuffer(folder / "index3_6"));
    ASSERT_EQ(third.m_length1, 100);
    ASSERT_EQ(third.m_length2, 120);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 120; ++j)
            ASSERT_EQ(third.m_data[i][j], expectedPlane->m_data[i][j]);

    const std::vector<std::string> labels = {"Partial3D_Float::export_to_disk chunk", "Partial3D_Float::export_to_disk 1",
                                             "Partial3D_Float::export_to_disk 2", "Partial3D_Float::export_to_disk 3"};
    size_t at = 0;
    for (const auto& label : labels) {
        const size_t found = out.out.find(label + ", millisec = ", at);
        ASSERT_NE(found, std::string::npos) << label;
        at = found + label.size();
    }
}

TEST(Partial3DExport, EdgeCases)
{
    TempDir dir;

    // No valid column: a false mask, chunks of no columns, planes of zeros.
    auto empty = Partial3D_Float::instance(3, 4, 2);
    empty->export_to_disk((dir / "empty").string(), 50);
    auto description = fileBuffer(dir / "empty" / "Description.file");
    description->m_position = 24;
    Array_Bool_2D map(description);
    EXPECT_EQ(map.percentTrue(), 0.0);
    const Bytes chunk = readBytes((dir / "empty" / "chunk_0_0").string());
    Bytes header;
    for (int32_t x : {288651, 1001, 50, 50, 2, 0})
        put<int32_t>(header, x);
    EXPECT_EQ(prefix(chunk, 24), header);
    Array_Float_2D plane(fileBuffer(dir / "empty" / "index3_1"));
    EXPECT_EQ(plane.m_length1, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(plane.m_data[i][j], 0.0f);

    // A folder whose parent is missing gets nothing, silently.
    const auto nowhere = dir / "missing" / "vol";
    EXPECT_EQ(capture([&] { empty->export_to_disk(nowhere.string(), 50); }).reports, 0);
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // Chunks of no columns are refused before anything is written.
    const auto refused = capture([&] { empty->export_to_disk((dir / "zero").string(), 0); });
    EXPECT_EQ(refused.messages(), std::vector<std::string>{"bad chunk size"});
    EXPECT_FALSE(std::filesystem::exists(dir / "zero"));

    // A volume narrower than ten columns still gets its first- and second-axis planes.
    auto small = patterned(4, 6, 3);
    small->export_to_disk((dir / "small").string(), 50);
    Array_Float_2D p1(fileBuffer(dir / "small" / "index1_1"));
    ASSERT_EQ(p1.m_length1, 6);
    ASSERT_EQ(p1.m_length2, 3);
    EXPECT_EQ(p1.m_data[2][1], sampleAt(1, 2, 1));
    EXPECT_EQ(p1.m_data[3][1], 0.0f); // (1, 3) is absent
    Array_Float_2D p2(fileBuffer(dir / "small" / "index2_5"));
    ASSERT_EQ(p2.m_length1, 4);
    EXPECT_EQ(p2.m_data[2][2], sampleAt(2, 5, 2));
    EXPECT_EQ(namesIn(dir / "small").count("chunk_0_0"), 1u);
    EXPECT_EQ(namesIn(dir / "small").size(), 1u + 1u + 4u + 6u + 3u);
}

// ---------------------------------------------------------------------------------------------
// Plane caches of the interface

TEST(Partial3DBase, PlaneCachesAreMadeOnceAndRefilled)
{
    std::shared_ptr<Partial3D_Base> v = patterned(4, 6, 3);
    EXPECT_FALSE(v->plane3_prep(-1));
    EXPECT_FALSE(v->plane3_prep(3));
    EXPECT_EQ(v->m_plane3, nullptr);
    EXPECT_EQ(v->m_plane3_valid, nullptr);
    EXPECT_FALSE(v->m_block);

    ASSERT_TRUE(v->plane3_prep(0));
    auto plane = v->m_plane3;
    auto flags = v->m_plane3_valid;
    ASSERT_EQ(plane->m_length1, 4);
    ASSERT_EQ(plane->m_length2, 6);
    EXPECT_EQ(plane->m_data[1][1], sampleAt(1, 1, 0));
    EXPECT_TRUE(flags->get(1, 1));
    EXPECT_FALSE(flags->get(0, 0));
    ASSERT_TRUE(v->plane3_prep(2));
    EXPECT_EQ(v->m_plane3, plane);
    EXPECT_EQ(v->m_plane3_valid, flags);
    EXPECT_EQ(plane->m_data[1][1], sampleAt(1, 1, 2));

    ASSERT_TRUE(v->plane1_prep(2));
    EXPECT_EQ(v->m_plane1->m_length1, 6);
    EXPECT_EQ(v->m_plane1->m_length2, 3);
    EXPECT_EQ(v->m_plane1->m_data[1][2], sampleAt(2, 1, 2));
    EXPECT_TRUE(v->m_plane1_valid->get(1));
    EXPECT_FALSE(v->m_plane1_valid->get(6));
    EXPECT_FALSE(v->plane1_prep(4));

    ASSERT_TRUE(v->plane2_prep(5));
    EXPECT_EQ(v->m_plane2->m_length1, 4);
    EXPECT_EQ(v->m_plane2->m_data[0][1], sampleAt(0, 5, 1));
    EXPECT_FALSE(v->plane2_prep(6));
    ASSERT_TRUE(v->plane2_prep(0));
    EXPECT_FALSE(v->m_plane2_valid->get(0));
    EXPECT_TRUE(v->m_plane2_valid->get(1));
    EXPECT_EQ(v->m_plane2->m_data[0][1], 0.0f);

    std::shared_ptr<Partial3D_Base> none = Partial3D_Float::instance(2, 3, 2);
    ASSERT_TRUE(none->plane3_prep(1));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(none->m_plane3->m_data[i][j], 0.0f);
            EXPECT_FALSE(none->m_plane3_valid->get(i, j));
        }
}

} // namespace

// The folder is one save: every new file reaches the disk whole before any of them takes its
// name, and the folder is flushed once, after the last rename, holding every name and no
// temporary file. Re-exporting over an old folder replaces each of its files the same way.
TEST(Partial3DExport, EveryFileFlushedBeforeTheRenamesAndTheFolderOnce)
{
    TempDir dir;
    const std::string folder = (dir / "vol").string();
    for (int round = 0; round < 2; ++round) {
        auto v = patterned(7, 9, 5);
        if (round == 1)
            v->insert(0, 0, std::vector<float>(5, -3.5f).data());
        std::map<std::string, ino_t> before;
        if (round == 1)
            for (const auto& e : std::filesystem::directory_iterator(folder))
                before[e.path().filename().string()] = inodeOf(e.path().string());
        FlushSpy spy;
        EXPECT_EQ(capture([&] { v->export_to_disk(folder, 3); }).reports, 0);
        const std::set<std::string> names = namesIn(folder);
        // Description, 3 × 3 chunks, 7 + 9 + 5 planes.
        ASSERT_EQ(names.size(), 1u + 9u + 7u + 9u + 5u);

        ASSERT_EQ(spy.count(FlushSpy::What::Folder), 1);
        ASSERT_EQ(spy.count(FlushSpy::What::File), static_cast<int>(names.size()));
        const auto& last = spy.m_flushes.back();
        EXPECT_EQ(last.what, FlushSpy::What::Folder);
        EXPECT_EQ(last.path, folder);
        std::set<std::string> atFolderFlush;
        for (const auto& [name, inode] : last.folder)
            atFolderFlush.insert(name);
        EXPECT_EQ(atFolderFlush, names);

        std::set<std::string> flushedContents;
        for (size_t f = 0; f + 1 < spy.m_flushes.size(); ++f) {
            const auto& flush = spy.m_flushes[f];
            const std::string temporary = flush.path.substr(flush.path.rfind('/') + 1);
            EXPECT_EQ(names.count(temporary), 0u) << temporary;
            // No target has its new file yet: each name still holds the old inode, or none.
            for (const auto& [name, inode] : flush.folder) {
                if (!names.count(name))
                    continue;
                ASSERT_TRUE(before.count(name)) << name << " renamed before flush " << f;
                EXPECT_EQ(inode, before.at(name)) << name << " replaced before flush " << f;
            }
            // The file flushed is whole: its bytes are those some target ends with.
            flushedContents.insert(std::string(flush.bytes.begin(), flush.bytes.end()));
        }
        for (const auto& name : names) {
            const auto bytes = readBytes(folder + "/" + name);
            EXPECT_EQ(flushedContents.count(std::string(bytes.begin(), bytes.end())), 1u) << name;
            EXPECT_EQ(last.folder.at(name), inodeOf(folder + "/" + name));
        }
    }
    // The second export's column (0, 0) is in its chunk and its planes.
    Array_Float_2D plane(fileBuffer(std::filesystem::path(folder) / "index3_4"));
    EXPECT_EQ(plane.m_data[0][0], -3.5f);
}

// A disk that fills part way through an export of 237 files: the export says so once and tries no
// more files, where one report per refused file passed the count that ends the program.
TEST(Partial3DExport, ADiskThatFillsPartWayIsSaidOnceAndTheRestIsNotTried)
{
    SmallDisk disk(2 * 1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.fillLeaving(64 * 1024));
    const std::string folder = disk.str() + "/vol";
    auto v = patterned(100, 120, 10);
    const auto out = capture([&] { v->export_to_disk(folder, 50); });
    EXPECT_EQ(out.reports, 1) << out.out;
    EXPECT_NE(out.out.find("ERROR WRITING TO FILE"), std::string::npos) << out.out;
    // Nothing half-written is left beside the files: no temporary of the export stays.
    for (const std::string& name : namesIn(folder))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

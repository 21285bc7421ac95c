// Reading the model's grid file: the rows go straight from the file into the grids. Grids of
// every shape (more rows than one system call takes, rows longer than the reader's window, labels
// longer than it) read back cell for cell, with their labels, without a report and without a
// copy of the whole file; a cut or damaged file is read by the buffer reader, which reports it.

#include "ModelFixture.h"

#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

QuandorFileSystem& qfs() { return QuandorFileSystem::singleton(); }

// Calls the file layer's statistics have under a label.
int64_t callsOf(const std::string& label)
{
    std::lock_guard<std::mutex> lock(qfs().m_statisticsMutex);
    const auto it = qfs().m_statistics.find(label);
    return it == qfs().m_statistics.end() ? 0 : it->second->m_calls;
}

float cell(int k, int i, int j)
{
    return 0.25f * static_cast<float>(k * 7919 + i * 31 - j * 7) + 1e-3f * static_cast<float>(j % 5);
}

struct Shape {
    const char* name;
    int32_t n1, n2;
    std::vector<std::string> labels;
};

// Grids of the shapes that part the reader's paths, filled with cell(k, i, j).
std::vector<Shape> shapes()
{
    return {
        {"Tall", 2600, 3, {}},                                       // rows over three calls
        {"Wide", 2, 40000, {"w"}},                                   // a row longer than the window
        {"Labelled", 30, 40, {std::string(50000, 'a'), std::string(30000, 'b'), ""}}, // labels past it
        {"One", 1, 1, {}},
        {"Square", 300, 300, {"x", "y"}},
    };
}

void fill(Model_Base& model)
{
    int k = 0;
    for (const Shape& s : shapes()) {
        auto g = Array_Float_2D::instance(s.n1, s.n2);
        for (int i = 0; i < s.n1; ++i)
            for (int j = 0; j < s.n2; ++j)
                g->m_data[i][j] = cell(k, i, j);
        g->m_name = std::string(s.name) + " grid";
        g->m_note = "note " + std::to_string(k);
        g->m_tag = 10 + k;
        g->m_labels = s.labels;
        model.m_grids[s.name] = g;
        ++k;
    }
}

// Empty when the model holds the shapes' grids as fill made them.
std::string sameGrids(Model_Base& model)
{
    int k = 0;
    for (const Shape& s : shapes()) {
        const auto it = model.m_grids.find(s.name);
        if (it == model.m_grids.end() || !it->second)
            return std::string(s.name) + " missing";
        const Array_Float_2D& g = *it->second;
        if (g.m_length1 != s.n1 || g.m_length2 != s.n2)
            return std::string(s.name) + " has sizes " + std::to_string(g.m_length1) + " x " + std::to_string(g.m_length2);
        for (int i = 0; i < s.n1; ++i)
            for (int j = 0; j < s.n2; ++j)
                if (g.m_data[i][j] != cell(k, i, j))
                    return std::string(s.name) + " differs at " + std::to_string(i) + ", " + std::to_string(j);
        if (g.m_name != std::string(s.name) + " grid" || g.m_note != "note " + std::to_string(k) || g.m_tag != 10 + k
            || g.m_labels != s.labels)
            return std::string(s.name) + " lost its labels";
        ++k;
    }
    return {};
}

} // namespace

TEST(GridFileRead, EveryShapeReadsBackCellForCellStraightFromTheFile)
{
    TempDir dir;
    auto model = newModel(dir);
    fill(*model);
    const size_t count = model->m_grids.size();
    model->grid_save();

    const int64_t direct = callsOf("file_read_with");
    const int64_t whole = callsOf("buffer_read_file");
    const Captured c = capture([&] { model->grid_read(); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(model->m_grids.size(), count);
    EXPECT_EQ(sameGrids(*model), "");
    // Read by descriptor, never whole into a buffer first.
    EXPECT_EQ(callsOf("file_read_with"), direct + 1);
    EXPECT_EQ(callsOf("buffer_read_file"), whole);

    // A model opened from the folder reads the same.
    std::shared_ptr<Model_Base> opened;
    capture([&] { opened = std::make_shared<Model_Base>(model->m_path, nullptr, nullptr); });
    EXPECT_EQ(sameGrids(*opened), "");
    EXPECT_EQ(opened->m_grids.size(), count);
}

TEST(GridFileRead, ACutFileIsReadByTheBufferReaderAndReported)
{
    TempDir dir;
    auto model = newModel(dir);
    fill(*model);
    model->grid_save();
    const std::string path = model->m_path + "/grids.data";
    const Bytes whole = readBytes(path);
    // Inside the rows of "Square", which begin after some 90 kB (the grids go in name order,
    // "Labelled" before it).
    ASSERT_GT(whole.size(), 500000u);
    const Bytes cut(whole.begin(), whole.begin() + 200000);
    writeBytes(path, cut);
    const int64_t buffered = callsOf("buffer_read_file");
    const Captured c = capture([&] { model->grid_read(); });
    EXPECT_GE(c.reports, 1) << "a cut file read without a report";
    EXPECT_EQ(callsOf("buffer_read_file"), buffered + 1);
    // The grids before the cut are kept, as the buffer reader keeps them.
    ASSERT_TRUE(model->m_grids.count("Labelled"));
    EXPECT_EQ(model->m_grids["Labelled"]->m_labels.size(), 3u);
}

namespace {

namespace fs = std::filesystem;

// A folder holding a grid file of a few small grids with labels, made once per process.
const fs::path& gridFolder()
{
    static TempDir dir;
    static const fs::path folder = [] {
        auto model = newModel(dir);
        model->m_grids.clear();
        for (int k = 0; k < 3; ++k) {
            auto g = Array_Float_2D::instance(4 + k, 3);
            for (int i = 0; i < g->m_length1; ++i)
                for (int j = 0; j < g->m_length2; ++j)
                    g->m_data[i][j] = cell(k, i, j);
            g->m_labels = {"L" + std::to_string(k)};
            model->m_grids["G" + std::to_string(k)] = g;
        }
        model->grid_save();
        const fs::path f = dir / "grids";
        fs::create_directory(f);
        fs::copy_file(model->m_path + "/grids.data", f / "grids.data");
        return f;
    }();
    return folder;
}

// The record's own length in the padded file: the head, then per grid its name, array head,
// cells and base block (version, name, note, tag, label count, the one label).
uint64_t gridRecordLength()
{
    uint64_t n = 8;
    for (int k = 0; k < 3; ++k)
        n += (8 + 2) + 12 + 4 * static_cast<uint64_t>(4 + k) * 3 + 4 + 8 + 8 + 4 + 4 + (8 + 2);
    return n;
}

FolderRead readGrids(const fs::path& folder)
{
    Model_Base model;
    model.m_path = folder.string();
    model.m_hasFolder = true;
    model.grid_read();
    FolderRead r;
    r.refused = model.m_grids.size() != 3;
    // The intact file gives the grids exactly.
    if (readBytes((folder / "grids.data").string()) == readBytes((gridFolder() / "grids.data").string())) {
        for (int k = 0; k < 3; ++k) {
            const auto it = model.m_grids.find("G" + std::to_string(k));
            if (it == model.m_grids.end() || it->second->m_length1 != 4 + k || it->second->m_length2 != 3
                || it->second->m_labels != std::vector<std::string>{"L" + std::to_string(k)})
                r.fault = "the intact file lost grid G" + std::to_string(k);
            else
                for (int i = 0; i < 4 + k; ++i)
                    for (int j = 0; j < 3; ++j)
                        if (it->second->m_data[i][j] != cell(k, i, j))
                            r.fault = "the intact file changed a cell of G" + std::to_string(k);
        }
    }
    return r;
}

} // namespace

class DamagedGridFileSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedGridFileSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(ModelGrids, DamagedGridFileSweep,
                         testing::Values(SweepRow{"GridsFile", [] {
                             return folderFileKind(gridFolder(), "grids.data", readGrids, gridRecordLength());
                         }}),
                         sweepRowName);

// A model of the older layout, every volume in "volumes.data", is converted to one file per volume
// at its opening, as one set. When that conversion is refused (a full disk), the model keeps its
// volumes all the same: the next save makes the conversion with it, and no opening takes a
// per-volume folder that holds only what one save wrote for the model.

#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "FileContents.h"
#include "GravityFixture.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
using GravityTest::allCells;
using GravityTest::cells;
using GravityTest::field;
using GravityTest::maskForImport;
using QuandorTest::capture;

namespace {

namespace fsys = std::filesystem;

// The volumes as a new model's folder holds them, read from their files.
struct Geometry {
    std::vector<float> height, centre;
};

Geometry storedGeometry(const std::string& folder)
{
    auto& files = QuandorFileSystem::singleton();
    return {cells(Array_Float_3D(files.buffer_read_file(folder + "/Volumes/PrismHeight"))),
            cells(Array_Float_3D(files.buffer_read_file(folder + "/Volumes/PrismCenterZ")))};
}

// The model's folder put in the older layout: its volumes (with a density of 2 everywhere) in the
// one file, no per-volume folder.
void toOlderLayout(const ModelFixture& f)
{
    auto old = Buffer::instance(1000);
    f.model->volume_serialize(old);
    ASSERT_TRUE(QuandorFileSystem::singleton().buffer_save_replace(f.path + "/volumes.data", old, true));
    fsys::remove_all(f.path + "/Volumes");
}

// The import a window makes into "Density", as one set on a draft; the values it saved.
std::vector<float> importDensity(GravityModel& model)
{
    auto draft = model.draft();
    draft->save_setBegin();
    draft->history_add("Import ASCII file", true, true);
    capture([&] { draft->import(field(model, 6), "Density"); });
    draft->volume_save("Density");
    draft->history_save();
    std::string reason;
    const bool saved = draft->save_setCommit(reason);
    EXPECT_TRUE(saved) << reason;
    if (saved)
        model.install(*draft);
    return cells(*draft->volume_get("Density"));
}

} // namespace

// The conversion at the opening refused, by a disk that fills up or by a flush the system
// refuses; the room comes back and an import into "Density" is saved. The next opening holds the
// prism geometry of the older file and the imported density, and so does the folder.
TEST(GravityOlderVolumes, AConversionRefusedAtTheOpeningIsMadeWithTheNextSave)
{
    struct Case {
        const char* name;
        bool fullDisk;
    };
    for (const Case c : {Case{"a full disk", true}, Case{"a refused flush", false}}) {
        SCOPED_TRACE(c.name);
        // A disk of its own, with room for the model and little more.
        std::unique_ptr<QuandorTest::SmallDisk> disk;
        if (c.fullDisk) {
            disk = std::make_unique<QuandorTest::SmallDisk>(2 * 1024 * 1024);
            if (!disk->ok()) {
                std::cout << "full-disk case skipped: " << disk->why() << std::endl;
                continue;
            }
        }
        ModelFixture f(ModelSetup(), disk ? disk->str() : std::string());
        maskForImport(*f.model);
        capture([&] { f.model->grid_save(); });
        const Geometry geometry = storedGeometry(f.path);
        ASSERT_GT(geometry.height.front(), 1.0f);
        toOlderLayout(f);

        auto& files = QuandorFileSystem::singleton();
        std::shared_ptr<GravityModel> opened;
        if (c.fullDisk) {
            ASSERT_TRUE(disk->fillLeaving(4096));
            opened = f.reopen();
            disk->freeSpace();
        } else {
            files.m_replaceFlush = [](QuandorFileSystem::ReplaceFlush, int32_t) {
                errno = ENOSPC;
                return -1;
            };
            opened = f.reopen();
            files.m_replaceFlush = nullptr;
        }
        ASSERT_TRUE(opened);
        ASSERT_FALSE(fsys::exists(f.path + "/Volumes")) << "the conversion was not refused";
        // The object holds the older file's volumes.
        EXPECT_EQ(cells(*opened->volume_get("PrismHeight")), geometry.height);

        const std::vector<float> imported = importDensity(*opened);
        ASSERT_FALSE(allCells(*opened->volume_get("Density"), 2.0f));

        const auto next = f.reopen();
        ASSERT_TRUE(next);
        EXPECT_EQ(cells(*next->volume_get("PrismHeight")), geometry.height) << "the prism heights were lost";
        EXPECT_EQ(cells(*next->volume_get("PrismCenterZ")), geometry.centre);
        EXPECT_EQ(cells(*next->volume_get("Density")), imported);
        // The folder is in the per-volume layout, whole.
        const Geometry stored = storedGeometry(f.path);
        EXPECT_EQ(stored.height, geometry.height);
        EXPECT_EQ(stored.centre, geometry.centre);
    }
}

// A per-volume folder beside the older file that holds only a density, as a save made while the
// older file was not converted left it: the opening reads the prism geometry from the older file
// (and the density from the folder, the later save), and puts it in the folder.
TEST(GravityOlderVolumes, AnOpeningTakesAPerVolumeFolderOnlyWhole)
{
    ModelFixture f;
    const Geometry geometry = storedGeometry(f.path);
    toOlderLayout(f);
    auto later = std::make_shared<Array_Float_3D>(12, 12, 20);
    later->clear(3.0f);
    auto record = Buffer::instance(1000);
    later->serialize(record);
    fsys::create_directories(f.path + "/Volumes");
    ASSERT_TRUE(QuandorFileSystem::singleton().buffer_save_replace(f.path + "/Volumes/Density", record, true));

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        const auto m = f.reopen();
        ASSERT_TRUE(m);
        EXPECT_EQ(cells(*m->volume_get("PrismHeight")), geometry.height);
        EXPECT_EQ(cells(*m->volume_get("PrismCenterZ")), geometry.centre);
        EXPECT_TRUE(allCells(*m->volume_get("Density"), 3.0f));
        ASSERT_TRUE(fsys::exists(f.path + "/Volumes/PrismHeight"));
        EXPECT_EQ(storedGeometry(f.path).height, geometry.height);
        // Read whole from the folder itself from then on.
        if (opening == 1)
            fsys::remove(f.path + "/volumes.data");
    }
}

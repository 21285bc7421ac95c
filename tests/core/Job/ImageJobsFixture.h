#pragma once

// The image project of the imaging job tests: a temporary data root with project "P" (a small
// bin grid), a loopback event reader, the header-word map of the gather import and the options
// the image windows send.

#include "Imaging/Project_Image.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "../Imaging/ImagingFixtures.h"
#include "JobTestSupport.h"
#include "TestSupport.h"

#include <memory>
#include <string>

struct ImageJobsFixture {
    QuandorTest::TempDir root;
    QuandorTest::EventReader reader;
    ImagingTest::GridSpec grid;
    std::shared_ptr<Velmora::Project_Image> project;
    std::string mapPath;

    explicit ImageJobsFixture(const ImagingTest::GridSpec& g = ImagingTest::GridSpec(),
                              const std::string& units = "Meters")
        : grid(g)
    {
        project = ImagingTest::makeProject(root.str(), "P", grid, units);
        mapPath = writeImportMap("");
    }

    // The import's map: inline, crossline, angle (bytes 41-44) and azimuth (bytes 45-48), less
    // the entry named by `missing`.
    std::string writeImportMap(const std::string& missing)
    {
        auto map = Velmora::SegyDictionary::instance();
        const struct {
            const char* column;
            int byte;
        } words[] = {{"Inline", 188}, {"Crossline", 192}, {"Angle", 40}, {"Azimuth", 44}};
        for (const auto& w : words)
            if (missing != w.column)
                map->add("Trace", w.column, w.byte, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
        const std::string path = root.str() + "/map" + missing + ".csv";
        map->saveCSV(path);
        return path;
    }

    // The nine keys of the "Import gathers" dialog.
    std::shared_ptr<Velmora::DataStore> importOptions(const std::string& name, const std::string& segy,
                                                      const std::string& map)
    {
        auto options = Velmora::DataStore::instance();
        options->value_put("ClassName", "Image_Gather_Import_Segy");
        options->value_put("Image_Name", "P");
        options->value_put("Name", name);
        options->value_put("QuandorPath", root.str());
        options->value_put("VolumeType", "Depth");
        options->value_put("Sample0", "0");
        options->value_put("SampleInterval", "4");
        options->value_put("DictionaryFileName", map);
        options->value_put("SegyFileName", segy);
        return options;
    }
};

// Writes the traces with segyio and imports them as gather set `name` through the runner.
inline void importGathers(ImageJobsFixture& f, const std::string& name, int ns,
                          const std::vector<ImagingTest::TraceSpec>& traces)
{
    const std::string segy = f.root.str() + "/" + name + ".sgy";
    ImagingTest::writeSegy(segy, ns, traces);
    const QuandorTest::RunnerResult run = QuandorTest::runRunner(f.importOptions(name, segy, f.mapPath), f.reader);
    ASSERT_EQ(run.status, 0) << run.out;
}

// Writes a stack folder as the new-stack job does (grid, store, "Stack" in disk form) around the
// given volume, whose first two sizes must match the fixture's grid.
inline void writeStack(ImageJobsFixture& f, const std::string& name,
                       const std::shared_ptr<Velmora::Partial3D_Float>& volume)
{
    auto& files = Velmora::QuandorFileSystem::singleton();
    const std::string folder = f.project->stack_path(name);
    files.path_create(folder + "/Arrays");
    f.project->m_grid->save(folder + "/grid.bin");
    auto store = Velmora::DataStore::instance();
    store->value_put("Units", "Depth");
    store->value_putDouble("Sample0", 100);
    store->value_putDouble("SampleInterval", 2);
    store->value_putInt32("IOM_StorageMethod", 1);
    store->value_putInt32("ArrayLengthI", volume->size1());
    store->value_putInt32("ArrayLengthC", volume->size2());
    store->value_putInt32("ArrayLengthZ", volume->size3());
    files.dataStore_save(folder + "/store.bin", store);
    volume->export_to_disk(folder + "/Arrays/Stack", 50);
}

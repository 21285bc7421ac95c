#pragma once

// What the imaging job benchmarks share: an image project of a given bin grid in the bench
// folder, stacks written in disk form, and a job run in this process as a helper that sends no
// status.

#include "Imaging/Project_Image.h"
#include "Job/Job_Base.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace QuandorBench {

// Project "P" under root with inlines and crosslines numbered from 1, bins of 25 m.
inline std::shared_ptr<Velmora::Project_Image> imageProject(const std::string& root, int inlines, int crosslines)
{
    const std::string corners = root + "/corners.csv";
    std::filesystem::create_directories(root);
    {
        std::ofstream out(corners);
        const double x1 = 1000 + 25.0 * (inlines - 1), y1 = 2000 + 25.0 * (crosslines - 1);
        out << "1,1,1000,2000\n" << inlines << ",1," << x1 << ",2000\n1," << crosslines << ",1000," << y1 << "\n"
            << inlines << "," << crosslines << "," << x1 << "," << y1 << "\n";
    }
    Velmora::Grid3D grid;
    grid.importCSV(corners, true);
    grid.exportCSV(Velmora::DPM::image_path(root, "P") + "/grid.csv", true);
    auto project = Velmora::Project_Image::instance(root, "P");
    project->units_put("Meters");
    return project;
}

// A file of gathers made with segyio (bench/imagegatherimport_peer.py: bins × fold traces of the
// given samples, sorted by inline and crossline) and the header-word map of the gather import
// beside it; false when the file could not be made.
inline bool gatherFile(const std::string& path, const std::string& dictionary, int bins, int fold, int samples,
                       const char* who)
{
    std::string out;
    std::error_code gone;
    std::filesystem::remove(path, gone);
    runForOutput({"/usr/bin/python3", peerScript("imagegatherimport_peer.py"), "make", path, std::to_string(bins),
                  std::to_string(fold), std::to_string(samples)},
                 who, out);
    // A maker that stopped part way leaves a short file: only a whole one counts.
    const auto whole = 3600 + uint64_t(bins) * uint64_t(fold) * (240 + 4 * uint64_t(samples));
    auto map = Velmora::SegyDictionary::instance();
    map->add("Trace", "Inline", 188, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->add("Trace", "Crossline", 192, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->add("Trace", "Angle", 40, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->add("Trace", "Azimuth", 44, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->saveCSV(dictionary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size != whole) {
        std::fprintf(stderr, "%s: %s is not the whole file segyio should have made\n", who, path.c_str());
        return false;
    }
    return true;
}

// A stack folder as the new-stack job writes it around the volume.
inline void writeStackFolder(const std::shared_ptr<Velmora::Project_Image>& project, const std::string& name,
                             const std::shared_ptr<Velmora::Partial3D_Float>& volume)
{
    auto& files = Velmora::QuandorFileSystem::singleton();
    const std::string folder = project->stack_path(name);
    files.path_create(folder + "/Arrays");
    project->m_grid->save(folder + "/grid.bin");
    auto store = Velmora::DataStore::instance();
    store->value_put("Units", "Depth");
    store->value_putDouble("Sample0", 0);
    store->value_putDouble("SampleInterval", 4);
    store->value_putInt32("IOM_StorageMethod", 1);
    store->value_putInt32("ArrayLengthI", volume->size1());
    store->value_putInt32("ArrayLengthC", volume->size2());
    store->value_putInt32("ArrayLengthZ", volume->size3());
    files.dataStore_save(folder + "/store.bin", store);
    volume->export_to_disk(folder + "/Arrays/Stack", 50);
}

// A plane wave of dips (a, b) samples per index step: the same broad-band signal in every trace.
inline std::shared_ptr<Velmora::Partial3D_Float> planeWaveVolume(int ni, int nc, int nz, double a, double b)
{
    auto v = Velmora::Partial3D_Float::instance(ni, nc, nz);
    std::vector<float> column(static_cast<size_t>(nz));
    for (int i = 0; i < ni; ++i)
        for (int k = 0; k < nc; ++k) {
            for (int s = 0; s < nz; ++s) {
                const double x = s - a * i - b * k;
                column[size_t(s)] = float(std::sin(x * 0.37) + 0.6 * std::sin(x * 0.86 + 1.0));
            }
            v->insert(i, k, column.data());
        }
    return v;
}

// Runs the job in this process without datagrams; its seconds.
template <class JobType>
double runJob(const std::shared_ptr<Velmora::DataStore>& options)
{
    JobType job(true);
    QuietStdout quiet;
    job.prep_thread(options);
    const double seconds = secondsOf([&] { job.run(); });
    // A failed job's time is no figure.
    return job.status_IsFailed() ? -1 : seconds;
}

} // namespace QuandorBench

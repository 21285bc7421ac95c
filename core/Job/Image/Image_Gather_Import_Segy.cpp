/*
 * Checks the name, the header-word map and the SEG-Y file, then scans the trace headers in blocks
 * and turns each run of traces with equal inline and crossline into a table row. The state of the
 * run lives outside the block loop, so rows do not depend on where a block ends. Grid, table and
 * description go into a build folder, and gather_install is asked to put it in place only after
 * the writes and the flush have reported no failure.
 */
#include "Job/Image/Image_Gather_Import_Segy.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/ImagingPrint.h"
#include "Imaging/Project_Image.h"
#include "Job/Image/ImageJob_Common.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/date_time_update.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kLabel = "Image_Gather_Import_Segy::run()";
}

Image_Gather_Import_Segy::Image_Gather_Import_Segy(bool flag)
    : Job_Base(flag)
{
}

Image_Gather_Import_Segy::~Image_Gather_Import_Segy() = default;

std::string Image_Gather_Import_Segy::processDescription()
{
    return "Import segy";
}

void Image_Gather_Import_Segy::run()
{
    const std::string root = m_options->value_get("QuandorPath", "");
    const std::string imageName = m_options->value_get("Image_Name", "");
    const std::string name = m_options->value_get("Name", "");
    const std::string mapFile = m_options->value_get("DictionaryFileName", "");
    const std::string segyFile = m_options->value_get("SegyFileName", "");

    // Checked before anything is opened, because the name becomes the set's folder.
    if (!QuandorFileSystem::name_valid(name)) {
        imageJob_refuse(*this, kLabel, "The gather name \"" + name + "\" cannot be a folder name");
        return;
    }
    auto map = SegyDictionary::instance();
    map->readCSV(mapFile);
    // All four columns are demanded here, though the scan below looks up only the inline and
    // crossline of them; a map without angle or azimuth is refused before the SEG-Y file is
    // opened.
    for (const char* column : {"Inline", "Crossline", "Angle", "Azimuth"}) {
        if (!map->exists("Trace", column)) {
            imageJob_refuse(*this, kLabel,
                            std::string("The header-word map does not define (Trace, ") + column + ")");
            return;
        }
    }
    auto segy = Segy::instance();
    segy->setFileName(segyFile);
    if (!segy->fileOkay() || segy->m_fileName.empty()) {
        imageJob_refuse(*this, kLabel, "The SEG-Y file \"" + segyFile + "\" cannot be read");
        return;
    }
    auto project = Project_Image::instance(root, imageName);

    status_SetJob("Image gather import");
    // The gathers point into the whole traces; the user learns that the end of the file is missing.
    if (segy->cutTraceBytes() > 0) {
        imaging_print(kLabel, " ", segy->cutTraceReport());
        status_AddComment(segy->cutTraceReport());
    }
    status_Current("Scan segy");

    // The set is built under a hidden name beside its place and put there whole: a kill or a
    // failed write meanwhile leaves the set that stood there, or none, never one that lists as
    // whole; what a killed run left goes at the next opening of the project.
    const auto sets = project->gather_list();
    // Taken before the build and used only for the wording of a refusal, which then adds that the
    // set already standing there is kept.
    const bool replacing = std::find(sets.begin(), sets.end(), name) != sets.end();
    const auto refuse = [&](const std::string& why) {
        imageJob_refuse(*this, kLabel,
                        "The gather set " + name + " was not imported: " + why +
                            (replacing ? "; the gather set " + name + " that stood there is kept" : std::string()));
    };
    std::string why;
    const std::string folder = project->gather_build(name, why);
    if (folder.empty()) {
        refuse(why);
        return;
    }
    // For failures once the build folder exists: it removes the folder first, then reports.
    // Earlier exits refuse directly, as there is nothing to remove.
    const auto fail = [&](const std::string& reason) {
        QuandorFileSystem::singleton().path_removeAll(folder);
        refuse(reason);
    };
    auto& files = QuandorFileSystem::singleton();
    // Cleared ahead of the first save, so that the text read after the flush speaks of this set's
    // writes and not of earlier ones.
    QuandorFileSystem::writeFailure_clear();
    project->m_grid->clone()->save(folder + "/grid.bin");

    // The extra keys go into a clone of the options, which becomes the set's store.
    auto description = m_options->clone();
    description->value_put("DateCreated", date_time_update());
    description->printContents("ds", true);

    auto table = Table::instance("Lookup");
    const auto colInline = size_t(table->column_index("Inline", DataType::Int64));
    const auto colCrossline = size_t(table->column_index("Crossline", DataType::Int64));
    const auto colFold = size_t(table->column_index("Fold", DataType::Int64));
    const auto colIndex = size_t(table->column_index("IndexInFile", DataType::Int64));

    const int64_t total = segy->traceCount();
    int64_t read = 0;
    int32_t previousInline = -9999999;
    int32_t previousCrossline = -9999999;
    int64_t previousRow = -1;
    int64_t previousFirst = 0;
    int64_t lastIndex = 0;
    auto gather = Gather::instance();
    // A file without traces skips the loop, so the division by total is not reached, and the set
    // is stored with a BinCount of 0.
    for (int64_t b = 0; b < total; b += BlockTraces) {
        status_Percent(double(b) * 100.0 / double(total));
        gather->clearTraces();
        // The samples are never used: reading headers only gives the same table.
        read += segy->sequentialEnsemble(gather, map, false, true, b, BlockTraces, false);
        const int32_t slotInline = gather->m_dictionary->index("Trace", "Inline", DataType::Int32);
        const int32_t slotCrossline = gather->m_dictionary->index("Trace", "Crossline", DataType::Int32);
        const int32_t slotIndex = gather->m_dictionary->index("Trace", "IndexInFile", DataType::Int32);
        const int count = gather->traceCount();
        for (int t = 0; t < count; ++t) {
            auto trace = gather->getTrace(t, false);
            const int32_t il = trace->getHeader_Int32(slotInline);
            const int32_t xl = trace->getHeader_Int32(slotCrossline);
            const int64_t idx = trace->getHeader_Int32(slotIndex);
            lastIndex = idx;
            // Only a change of either number opens a row. A bin that returns later in the file,
            // after another one, gets a second row.
            if (il == previousInline && xl == previousCrossline)
                continue;
            // A run's length is known only when the next one begins. With traces 0–2 in one bin
            // and 3–6 in the next, index 3 closes the first row with fold 3 − 0 = 3, and the end
            // of the scan closes the second with 6 + 1 − 3 = 4.
            if (previousRow >= 0)
                table->putInt64(size_t(previousRow), colFold, idx - previousFirst);
            previousRow = table->row_add();
            table->putInt64(size_t(previousRow), colInline, il);
            table->putInt64(size_t(previousRow), colCrossline, xl);
            table->putInt64(size_t(previousRow), colIndex, idx);
            previousInline = il;
            previousCrossline = xl;
            previousFirst = idx;
        }
        imaging_print("Image_Gather_Import_Segy::run() ", " tracesRead ", read, " of ", total, " bin_count ",
                      table->row_count());
    }
    // The last row counts all of its traces like every other row.
    if (previousRow >= 0)
        table->putInt64(size_t(previousRow), colFold, lastIndex + 1 - previousFirst);

    files.table_save(folder + "/table.bin", table);
    description->value_put("Image_DataSource", "Single SEGY");
    description->value_putInt64("BinCount", int64_t(table->row_count()));
    // The store is written last: a set is listed by it.
    files.dataStore_save(folder + "/store.bin", description);
    // A write or a flush that failed names its file and why.
    const bool flushed = files.folder_flushAll(folder);
    why = QuandorFileSystem::writeFailure_text();
    if (why.empty() && !flushed)
        why = "cannot flush the set's files to the disk";
    // The install is tried only when no write or flush failed; it is handed why for a reason of
    // its own, which fail() then reports.
    if (!why.empty() || !project->gather_install(name, folder, why)) {
        fail(why);
        return;
    }
}

} // namespace Velmora

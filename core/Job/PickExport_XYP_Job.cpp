/*
 * Exports the picks of one merge as text, a line per trace that has a usable pick. run() opens the
 * merge, takes the hold on its trace tables and only then opens the output file; it then walks the
 * shot or station table row by row, gathers the traces of each and prints them. Each early return
 * has set a failed status first, and the hold lasts until run() returns.
 */
#include "Job/PickExport_XYP_Job.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/PickExportFrame.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <cstdio>
#include <iostream>

namespace Velmora {

PickExport_XYP_Job::PickExport_XYP_Job(bool flag)
    : Job_Base(flag)
{
}

PickExport_XYP_Job::~PickExport_XYP_Job() = default;

std::string PickExport_XYP_Job::processDescription()
{
    return "Export picks";
}

void PickExport_XYP_Job::run()
{
    m_options->printContents("", true);
    status_SetJob("Pick export");
    const std::string delimit = m_options->value_get("Delimit", "Comma");
    auto refuse = [this](const std::string& reason) {
        std::cout << "PickExport_XYP_Job::run() " << reason << std::endl;
        status_Fail(reason);
    };
    auto merge = merge_fromOptions(m_options, refuse);
    if (!merge)
        return;
    // Held before the file is opened: an export that cannot read every dataset leaves it as it was.
    const auto held = PickExportFrame::holdTables(*merge, refuse);
    if (!held)
        return;
    const std::string path = m_options->value_get("File", "");
    // An empty path skips fopen and ends in the same failure as a path that cannot be opened.
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (!file) {
        std::cout << "PickExport_XYP_Job::run() FAIL:  " << path << std::endl;
        status_Fail("The pick file (\"File\") cannot be opened for writing: " + path);
        return;
    }
    // Coordinates keep one decimal and the pick two, so a pick of 12.346 is written as 12.35.
    const char* format = delimit == "Space" ? "%0.1f %0.1f %0.1f %0.1f %0.2f\n" : "%0.1f,%0.1f,%0.1f,%0.1f,%0.2f\n";
    const std::string pickName = m_options->value_get("pickName", "");
    const std::string side = PickExportFrame::side(merge);
    auto table = PickExportFrame::sourceTable(merge, side);
    const int64_t cid = table->column_index(side + "ID", DataType::Int32);
    auto gather = Gather::instance();
    const uint64_t rows = table->row_count();
    int64_t written = 0;
    for (uint64_t i = 0; i < rows; ++i) {
        // Progress goes out every 50 rows: with 200 rows, row 50 reports 25 percent. An empty
        // table never enters the loop, so nothing is divided by zero.
        if (i % 50 == 0)
            status_Percent(double(i) * 100.0 / double(rows));
        gather->clearTraces();
        merge->gather(gather, table->getInt64(i, size_t(cid)), false, side);
        auto& d = *gather->m_dictionary;
        const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
        const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
        const int32_t sp = d.index("Trace", pickName, DataType::Float64);
        for (int t = 0; t < gather->traceCount(); ++t) {
            auto trace = gather->getTrace(t, false);
            const double pick = trace->getHeader_Double(sp);
            // Stricter than holdsPick(): besides -9999, 0 and NaN this leaves out real times up to
            // and including 5, so 5.0 is skipped and 5.01 written.
            if (pick > 5) {
                std::fprintf(file, format, trace->getHeader_Double(sx), trace->getHeader_Double(sy),
                             trace->getHeader_Double(rx), trace->getHeader_Double(ry), pick);
                ++written;
            }
        }
    }
    // Buffered text may reach the disk only at the close, so a full disk can first show here.
    if (std::fclose(file) != 0) {
        status_Fail("The pick file could not be written completely: " + path);
        return;
    }
    // An empty file alone would not tell an empty version from a failed export.
    std::string said = "Picks written: " + std::to_string(written) + " to " + path;
    // No picks is still a finished export, with the reason added to its comment.
    if (written == 0)
        said += " (the version \"" + pickName + "\" holds no pick later than 5 ms)";
    std::cout << "PickExport_XYP_Job::run() " << said << std::endl;
    status_AddComment(said);
    status_Finished();
}

} // namespace Velmora

/*
 * Writes a text file with one line per accepted source row, followed by the lines of that row's
 * traces. run() first settles everything that can refuse the job (merge, pick tables, file) and
 * only then walks the source table. For each row it reads the gather, looks up the header indexes
 * of the opposite side and of the pick column, and prints. The polygon, when in use, is applied to
 * both sides. Closing the file is part of the success test, and the closing comment reports how
 * many lines carried a pick.
 */
#include "Job/Gli3DExport_Job.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/PickExportFrame.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include <cstdio>
#include <iostream>

namespace Velmora {

Gli3DExport_Job::Gli3DExport_Job(bool flag)
    : Job_Base(flag)
{
}

Gli3DExport_Job::~Gli3DExport_Job() = default;

std::string Gli3DExport_Job::processDescription()
{
    return "Export GLI3D";
}

void Gli3DExport_Job::run()
{
    m_options->printContents("Gli3DExport_Job::run() ", true);
    // Shared by the merge lookup, the table holding and the file checks, so they report failure in
    // the same way. It does not end run(); each use is followed by a return.
    auto refuse = [this](const std::string& reason) {
        std::cout << "Gli3DExport_Job::run() " << reason << std::endl;
        status_Fail(reason);
    };
    auto merge = merge_fromOptions(m_options, refuse);
    if (!merge)
        return;
    const std::string pickName = m_options->value_get("pickName", "Pick_User");
    auto polygon = PickExportFrame::polygon(merge);
    // Both conditions are needed: fewer than 3 points enclose no area, and without the "poly"
    // option the polygon is ignored.
    const bool usePolygon = polygon->size() >= 3 && m_options->value_getBool("poly", false);

    // Held before the file is opened: an export that cannot read every dataset leaves it as it was.
    const auto held = PickExportFrame::holdTables(*merge, refuse);
    if (!held)
        return;
    const std::string path = m_options->value_get("file", "");
    // An empty path is not passed to fopen and ends in the same refusal as a failed open. Mode "w"
    // empties an existing file.
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (!file) {
        refuse("The GLI3D file (\"file\") cannot be opened for writing: " + path);
        return;
    }

    const std::string side = PickExportFrame::side(merge);
    // The rows and shot lines come from one side of the survey, the trace lines from the opposite
    // one, so the same loop serves either arrangement.
    const std::string other = PickExportFrame::otherSide(side);
    auto table = PickExportFrame::sourceTable(merge, side);
    const int64_t cid = table->column_index(side + "ID", DataType::Int32);
    const int64_t ck = table->column_index("Killed", DataType::Int32);
    // The order of this array is the order of the numbers on a shot line: easting, northing,
    // elevation, depth, uphole. The first two entries also serve the polygon test, so they must
    // stay in front.
    const int64_t cells[5] = {table->column_index("Easting", DataType::Float64), table->column_index("Northing", DataType::Float64),
                              table->column_index("Elevation", DataType::Float64), table->column_index("Depth", DataType::Float64),
                              table->column_index("Uphole", DataType::Float64)};
    const int64_t ce = cells[0], cn = cells[1];
    auto gather = Gather::instance();
    const uint64_t rows = table->row_count();
    int64_t shots = 0, traces = 0, withPick = 0;
    for (uint64_t i = 0; i < rows; ++i) {
        if (i % 100 == 0)
            std::cout << "Gli3DExport_Job::run()  " << " r " << i << " of " << rows << std::endl;
        // A killed row, or one outside the polygon, is dropped before its gather is read, so its
        // traces do not appear either.
        if (table->getInt32(i, size_t(ck)) != 0)
            continue;
        if (usePolygon && !polygon->contains(table->getDouble(i, size_t(ce)), table->getDouble(i, size_t(cn))))
            continue;
        const int64_t id = table->getInt64(i, size_t(cid));
        // The gather object is reused from row to row; without clearing, the traces of the
        // previous source could be written again under this one.
        gather->clearTraces();
        merge->gather(gather, id, false, side);
        std::string line = "shot " + std::to_string(id);
        for (int64_t c : cells)
            line += " " + table->getString(i, size_t(c));
        std::fprintf(file, "%s\n", line.c_str());
        ++shots;

        auto& d = *gather->m_dictionary;
        // The indexes are taken after the gather is read, and again for each row, because they
        // belong to the dictionary this gather holds.
        const int32_t sid = d.index(other, other + "ID", DataType::Int64);
        const int32_t sx = d.index(other, "Easting", DataType::Float64);
        const int32_t sy = d.index(other, "Northing", DataType::Float64);
        const int32_t sz = d.index(other, "Elevation", DataType::Float64);
        const int32_t sp = d.index("Trace", pickName, DataType::Float64);
        for (int t = 0; t < gather->traceCount(); ++t) {
            auto trace = gather->getTrace(t, false);
            // These are the coordinates of the trace's other end, so with the polygon on, source
            // and trace point must both lie inside. A source whose traces all fall outside keeps
            // its shot line with nothing under it.
            const double x = trace->getHeader_Double(sx), y = trace->getHeader_Double(sy);
            if (usePolygon && !polygon->contains(x, y))
                continue;
            // "%f" as the shot line: the stream's 6 significant digits moved stations by metres.
            const double pick = trace->getHeader_Double(sp);
            // The fields are the ID of the other side, x, y, elevation and pick. The pick is
            // printed even when holdsPick() rejects its value, so a reader has to recognise
            // unpicked traces by that value.
            std::fprintf(file, "trace %ld %f %f %f %f\n", long(trace->getHeader_Int64(sid)), x, y,
                         trace->getHeader_Double(sz), pick);
            ++traces;
            withPick += PickExportFrame::holdsPick(pick) ? 1 : 0;
        }
    }
    // Output is buffered, so a full disk may show only when the rest is flushed here. The job then
    // fails, and the partly written file is not removed.
    if (std::fclose(file) != 0) {
        refuse("The GLI3D file could not be written completely: " + path);
        return;
    }
    // Every trace has a line, picked or not: the count of picks tells an empty version.
    const std::string said = "Trace lines written: " + std::to_string(traces) + " under " + std::to_string(shots)
        + " shot lines to " + path + ", " + std::to_string(withPick) + " of them with a pick of \"" + pickName + "\"";
    std::cout << "Gli3DExport_Job::run() " << said << std::endl;
    status_AddComment(said);
}

} // namespace Velmora

/*
 * Exports a merge's gathers to one SEG-Y file, going through the IDs of the order table. Each
 * gather is read into a reused object, optionally reduced by the polygon, and passed to an
 * exporter that is made when the first traces turn up. That first gather fixes the sample count
 * and interval of the file. Gathers of another length are counted, and the job then ends as failed
 * even though the matching ones were appended. The pick tables are held from before the first read
 * until run() returns.
 */
#include "Job/ExportSegy.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Job/PickExportFrame.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <iostream>

namespace Velmora {

ExportSegy::ExportSegy(bool flag)
    : Job_Base(flag)
{
}

ExportSegy::~ExportSegy() = default;

std::string ExportSegy::processDescription()
{
    return "Export SEGY";
}

// Does not stop the run by itself. Most callers return right after it; the last one uses it to
// mark an export that finished with gathers left out.
void ExportSegy::refuse(const std::string& reason)
{
    std::cout << "ExportSegy::run() " << reason << std::endl;
    status_SetMap(Job_Strings::Result, Job_Strings::Failed);
    status_AddComment(reason);
}

void ExportSegy::run()
{
    status_SetJob("Export SEGY file");
    m_merge = merge_fromOptions(m_options, [this](const std::string& reason) { refuse(reason); });
    if (!m_merge)
        return;

    auto polygon = m_merge->polygon_temp_get();
    // The three switches stay false unless the polygon has at least 3 points, since fewer enclose
    // no area. The options are then not even read and the whole gathers are exported.
    bool shotInside = false, stationInside = false, cmpInside = false;
    if (polygon && polygon->size() >= 3) {
        shotInside = m_options->value_getBool("chk_poly_shot_inside", false);
        stationInside = m_options->value_getBool("chk_poly_station_inside", false);
        cmpInside = m_options->value_getBool("chk_poly_cmp_inside", false);
    }

    // Without these two the old reading used the text "Error" as a path: refuse instead.
    if (!m_options->value_exists("fsout") || !m_options->value_exists("fsdict")) {
        refuse("The options name no output file (\"fsout\") or no header-word map (\"fsdict\")");
        return;
    }
    const std::string output = m_options->value_get("fsout", "Error");
    auto dictionary = SegyDictionary::instance();
    dictionary->readCSV(m_options->value_get("fsdict", "Error"));

    // Any primary order other than "Station" is exported by shot.
    const bool stationOrder = m_merge->m_orderPrimary == "Station";
    const std::string orderName = stationOrder ? "Station" : "Shot";
    // A missing ID column counts as zero gathers, so the loop is skipped and the job ends with the
    // message that there are no traces.
    auto idArray = m_merge->geometry_OrderTable()->array_int32_get(orderName + "ID");
    const int64_t count = idArray ? static_cast<int64_t>(idArray->length()) : 0;

    std::shared_ptr<SegyExporter> exporter;
    auto gather = Gather::instance();
    int64_t skipped = 0;
    std::string firstSkipped;
    // Every gather's picks (in the trace headers) of one state, taken before the file is made.
    const auto held = PickExportFrame::holdTables(*m_merge, [this](const std::string& reason) { refuse(reason); });
    if (!held)
        return;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t id = idArray->m_data[i];
        // One gather object serves the whole loop, so the traces of the previous ID must go before
        // the next read.
        gather->clearTraces();
        m_merge->gather(gather, id, true, orderName);
        auto result = gather;
        if (shotInside || stationInside || cmpInside)
            result = gather->clone_polygon(polygon, shotInside, stationInside, cmpInside);
        if (result && result->traceCount() > 0) {
            // The first trace speaks for the whole gather here; a trace without a sample array
            // counts as length 0.
            auto first = result->getTrace(0, false);
            const int32_t samples = first->m_samples ? static_cast<int32_t>(first->m_samples->length()) : 0;
            // Made only when there are traces to write, so an empty selection creates no exporter.
            // Its sample count comes from this gather, which therefore always passes the length
            // test below.
            if (!exporter) {
                exporter = SegyExporter::instance(dictionary, output, samples, first->m_sampleInterval, {});
                if (!exporter->ready()) {
                    refuse("The SEG-Y file cannot be written: " + output);
                    return;
                }
            }
            // The file keeps the sample count of its first gather; a gather of another count
            // is left out by the writer, so count it and say so.
            if (samples != exporter->m_samplesPerTrace) {
                // Only the first mismatch is printed and remembered by ID. If the file has 1000
                // samples, a gather of 1500 is counted here and not appended.
                if (skipped == 0) {
                    firstSkipped = std::to_string(id);
                    std::cout << "ExportSegy::run() gather " << id << " has " << samples
                              << " samples, the file " << exporter->m_samplesPerTrace << ": left out" << std::endl;
                }
                ++skipped;
            } else {
                exporter->appendEnsemble(result);
            }
        }
        if (i % 5 == 0)
            status_Percent(static_cast<double>(i) * 100.0 / static_cast<double>(count));
    }

    if (!exporter) {
        refuse("No traces to export: no file written");
        return;
    }
    // Copied out because the exporter is released on the next line, while the message below still
    // needs the number.
    const int32_t fileSamples = exporter->m_samplesPerTrace;
    exporter.reset();
    dictionary.reset();
    if (skipped > 0)
        refuse(std::to_string(skipped) + " gather(s) left out for a sample count other than the file's "
               + std::to_string(fileSamples) + ", first " + orderName + " ID " + firstSkipped);
}

} // namespace Velmora

/*
 * Reads the options, opens the stack and prepares one set of workers that is reused for all blobs.
 * For each pair of an inline and a crossline blob it reads a chunk, gives each worker a clone and
 * a band of rows, runs the workers and copies their traces into whole-volume results held in
 * memory. The volumes reach the stack only after the last blob, so an unreadable chunk leaves the
 * stack as it was.
 */
#include "Job/Image/StackCorrAnalysis.h"

#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/ImagingPrint.h"
#include "Imaging/Project_Image.h"
#include "Job/Image/ImageJob_Common.h"
#include "Job/Image/Image_Blob_Index.h"
#include "Job/Image/StackCorrAnalysis_Thread.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kLabel = "StackCorrAnalysis::run()";
}

StackCorrAnalysis::StackCorrAnalysis(bool flag)
    : Job_Base(flag)
{
}

StackCorrAnalysis::~StackCorrAnalysis() = default;

std::string StackCorrAnalysis::processDescription()
{
    return "Stack correlation analysis";
}

const std::vector<std::string>& StackCorrAnalysis::suffixes()
{
    // Matched by position with the outputs and results arrays in run(), so a reordering here must
    // be made there too.
    static const std::vector<std::string> names = {"DipCorr", "MaxCorr", "DipAz_SS", "DipR_SS", "DipI_SS", "DipC_SS"};
    return names;
}

void StackCorrAnalysis::run()
{
    const std::string root = m_options->value_get("QuandorPath", "");
    const std::string imageName = m_options->value_get("Image_Name", "");
    const std::string stackName = m_options->value_get("Stack_Name", "");
    m_radius = m_options->value_getInt32_Range("leRadius", 1, 1, 20);
    m_window = m_options->value_getInt32_Range("leWindow", 21, 3, 500);
    m_maxShift = m_options->value_getInt32_Range("leMaxShift", 1, 0, 20);
    // The shift widens the window, which is then made odd around its centre sample: the defaults
    // give 21 + 1 = 22, half 11 and window 23; the smallest, 3 with shift 0, gives half 2 and
    // window 5.
    m_window += m_maxShift;
    m_radius = 1;
    const std::string analysisName = m_options->value_get("leAnalysisName", "");
    m_halfWindow = std::max(2, m_window / 2);
    m_window = 2 * m_halfWindow + 1;

    status_SetJob("Stack corr analysis");

    std::vector<std::string> names;
    for (const auto& suffix : suffixes()) {
        names.push_back(analysisName + "_" + suffix);
        // All the result names are tested before the stack is read, so a bad one cannot surface
        // after a long analysis.
        if (!QuandorFileSystem::name_valid(names.back())) {
            imageJob_refuse(*this, kLabel, "The analysis name \"" + analysisName + "\" cannot name a volume");
            return;
        }
    }
    if (!QuandorFileSystem::name_valid(stackName)) {
        imageJob_refuse(*this, kLabel, "The stack name \"" + stackName + "\" cannot be a folder name");
        return;
    }
    auto project = Project_Image::instance(root, imageName);
    auto stack = project->stack(stackName);
    if (!stack) {
        imageJob_refuse(*this, kLabel, "The image project has no stack \"" + stackName + "\"");
        return;
    }
    auto disk = stack->data_disk("Stack");
    if (!disk) {
        imageJob_refuse(*this, kLabel, "The stack \"" + stackName + "\" has no array \"Stack\"");
        return;
    }
    m_ni = disk->m_length1;
    m_nc = disk->m_length2;
    m_nz = disk->m_length3;
    // Image_Blob_Index makes no blob for an axis of one index; the blob loops would then do
    // nothing and unfilled volumes would be stored.
    if (m_ni < 2 || m_nc < 2 || m_nz < 1) {
        imageJob_refuse(*this, kLabel, "The stack \"" + stackName + "\" has fewer than two inline or crossline indices");
        return;
    }

    // One fewer than the thread limit but at least two, and never more than there are inlines: a
    // limit of 8 gives 7 workers, or 5 for a stack of 5 inlines.
    m_workerCount = std::min(m_ni, std::max(2, Tools_System::maxThreads() - 1));
    workers.clear();
    auto quiet = DataStore::instance();
    for (int32_t t = 0; t < m_workerCount; ++t) {
        auto w = std::make_unique<StackCorrAnalysis_Thread>(false);
        // A helper of this job: it sends no status, now or when released.
        w->prep_thread(quiet);
        w->m_worker = t;
        w->m_project = project;
        w->m_stack = stack;
        w->m_radius = m_radius;
        w->m_window = m_window;
        w->m_maxShift = m_maxShift;
        w->m_halfWindow = m_halfWindow;
        w->m_ni = m_ni;
        w->m_nc = m_nc;
        w->m_nz = m_nz;
        w->m_blobLength = m_blobLength;
        workers.push_back(std::move(w));
    }

    // The overlap equals the radius, so the neighbours of a trace at an inner edge of an analysis
    // range still lie in the same chunk.
    const Image_Blob_Index blobs1(m_ni, m_radius, m_blobLength);
    const Image_Blob_Index blobs2(m_nc, m_radius, m_blobLength);
    m_blobCount1 = blobs1.m_blobCount;
    m_blobCount2 = blobs2.m_blobCount;
    ElapsedTimer timer;
    status_SetJob("Stack corr analysis");
    std::vector<std::shared_ptr<Partial3D_Float>> results;
    for (size_t r = 0; r < suffixes().size(); ++r)
        results.push_back(Partial3D_Float::instance(m_ni, m_nc, m_nz));

    const int32_t total = m_blobCount1 * m_blobCount2;
    for (int32_t u = 0; u < m_blobCount1; ++u)
        for (int32_t v = 0; v < m_blobCount2; ++v) {
            const auto U = size_t(u), V = size_t(v);
            auto chunk = disk->chunk(blobs1.blob_min[U], blobs1.blob_max[U], blobs2.blob_min[V], blobs2.blob_max[V]);
            if (!chunk) {
                workers.clear();
                imageJob_refuse(*this, kLabel, "A part of the array \"Stack\" cannot be read; nothing was stored");
                return;
            }
            const int32_t n = u * m_blobCount2 + v;
            const double percent = double(n) * 100.0 / double(total);
            imaging_print("StackCorrAnalysis::run() ", " blob_number ", n, " total_blobs ", total, " percent ", percent,
                          " memory =  ", chunk->memory(), " time read = ", timer.time_milli(false));
            status_Percent(percent);

            // The quotient plus one covers the rows whatever the remainder. For rows 0–198 and 7
            // workers the share is 199 / 7 + 1 = 29: worker 0 has 0–28 and worker 6 has 174–202,
            // which analysis() lowers to 198. The last workers may begin past the end and then
            // have no rows.
            const int32_t share =
                (blobs1.max_analysis_index[U] - blobs1.min_analysis_index[U] + 1) / m_workerCount + 1;
            for (int32_t t = 0; t < m_workerCount; ++t) {
                auto& w = *workers[size_t(t)];
                w.m_blobFirst1 = blobs1.blob_min[U];
                w.m_blobLast1 = blobs1.blob_max[U];
                w.m_analysisFirst1 = blobs1.min_analysis_index[U];
                w.m_analysisLast1 = blobs1.max_analysis_index[U];
                w.m_blobFirst2 = blobs2.blob_min[V];
                w.m_blobLast2 = blobs2.blob_max[V];
                w.m_analysisFirst2 = blobs2.min_analysis_index[V];
                w.m_analysisLast2 = blobs2.max_analysis_index[V];
                w.MinThreadAnalysisIndex1 = blobs1.min_analysis_index[U] + t * share;
                w.MaxThreadAnalysisIndex1 = w.MinThreadAnalysisIndex1 + share - 1;
                w.m_input = chunk->clone();
                imaging_print("StackCorrAnalysis::run() ", " t ", t, " workers[t]->MinThreadAnalysisIndex1 ",
                              w.MinThreadAnalysisIndex1, " workers[t]->MaxThreadAnalysisIndex1 ",
                              w.MaxThreadAnalysisIndex1);
            }
            // The clones are handed out, so the job lets go of its chunk before the workers create
            // their outputs.
            chunk.reset();
            const auto count = static_cast<int32_t>(workers.size());
            // One call per worker. The merge reads and then releases the workers' volumes, so it
            // must not start before the last analysis() has ended.
            BoundedRunner::run(count, count, [&](int32_t k) { workers[static_cast<size_t>(k)]->analysis(); });
            imaging_print("StackCorrAnalysis::run() ", " -------------- time analysis = ", timer.time_milli(true));

            for (auto& w : workers) {
                const std::shared_ptr<Partial3D_Float> outputs[] = {w->m_dipCorr, w->m_maxCorr, w->m_dipAz,
                                                                    w->m_dipR,    w->m_dipI,    w->m_dipC};
                // Relies on the upper row as analysis() lowered it. The outputs begin as clones of
                // the whole chunk, overlap included, so only the analysis ranges may be copied;
                // the overlap holds no results.
                for (int32_t i = w->MinThreadAnalysisIndex1; i <= w->MaxThreadAnalysisIndex1; ++i)
                    for (int32_t j = blobs2.min_analysis_index[V]; j <= blobs2.max_analysis_index[V]; ++j)
                        for (size_t r = 0; r < results.size(); ++r)
                            if (outputs[r] && outputs[r]->valid(i, j))
                                results[r]->insert(i, j, outputs[r]->get(i, j));
                // The blob copies are not needed once merged.
                w->m_input.reset();
                w->m_maxCorr.reset();
                w->m_dipCorr.reset();
                w->m_dipR.reset();
                w->m_dipAz.reset();
                w->m_dipI.reset();
                w->m_dipC.reset();
            }
        }
    workers.clear();

    for (size_t r = 0; r < results.size(); ++r)
        stack->data_disk_add(names[r], results[r]);
}

} // namespace Velmora

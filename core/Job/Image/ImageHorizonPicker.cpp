/*
 * Selects amplitude peaks on a stack trace by trace and saves them as one picks file in the stack
 * folder. run() checks the options, opens the stack and its three dip arrays, and has prepare()
 * size the buffers before preliminary_picks_peak() walks the blobs. That walk loads one trace and
 * its neighbours into member buffers, and preliminary_picks_peak_trace() reads them from there, so
 * the buffers and m_current always belong to the trace at m_i, m_j. Results gather in m_result and
 * are written only after the whole walk succeeds.
 */
#include "Job/Image/ImageHorizonPicker.h"

#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/ImagingPrint.h"
#include "Imaging/Project_Image.h"
#include "Job/Image/ImageJob_Common.h"
#include "Job/Image/Image_Blob_Index.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kLabel = "ImageHorizonPicker::run()";
constexpr int32_t BlobLength = 111;
} // namespace

ImageHorizonPicker::ImageHorizonPicker(bool flag)
    : Job_Base(flag)
{
}

ImageHorizonPicker::~ImageHorizonPicker() = default;

std::string ImageHorizonPicker::processDescription()
{
    return "Stack horizon picker";
}

// Must run before the walk, because the trace loader extracts straight into these buffers without
// resizing them. A negative n is treated as zero, and the map of neighbours gets one buffer for
// each offset except the centre.
void ImageHorizonPicker::prepare(int32_t p, int32_t n)
{
    m_patch = p;
    m_nz = n;
    m_neighbourCount = (2 * p + 1) * (2 * p + 1) - 1;
    // Up to 2p neighbours may disagree. For p = 1 there are 8 neighbours and 6 must agree; for p =
    // 2 there are 24 and 20 must agree.
    m_minAgree = m_neighbourCount - 2 * p;
    const auto size = size_t(std::max(n, 0));
    for (auto* trace : {&m_stackTrace, &m_dipI, &m_dipC, &m_dipCorr})
        trace->assign(size, 0.0f);
    // Kept at one sample or more, so an empty stack still gets an array; the peak search returns
    // early for such short traces.
    m_peakTrace = Array_Float_1D::instance(std::max<uint64_t>(size, 1));
    m_offsets.clear();
    m_neighbours.clear();
    for (int32_t di = -p; di <= p; ++di)
        for (int32_t dj = -p; dj <= p; ++dj) {
            if (di == 0 && dj == 0)
                continue;
            m_offsets.emplace_back(di, dj);
            m_neighbours[{di, dj}].assign(size, 0.0f);
        }
}

void ImageHorizonPicker::run()
{
    const std::string root = m_options->value_get("QuandorPath", "");
    const std::string imageName = m_options->value_get("Image_Name", "");
    const std::string stackName = m_options->value_get("Stack_Name", "");
    const std::string prefix = m_options->value_get("cmbPrefix", "");
    status_SetJob("Horizon picker");
    status_Current("Loading stacks");

    if (!QuandorFileSystem::name_valid(stackName)) {
        imageJob_refuse(*this, kLabel, "The stack name \"" + stackName + "\" cannot be a folder name");
        return;
    }
    // The order matters further down, where index 0 is opened as the correlation and 1 and 2 as
    // the inline and crossline dips.
    const std::string names[] = {prefix + "_DipCorr", prefix + "_DipI_SS", prefix + "_DipC_SS"};
    for (const auto& name : names)
        if (!QuandorFileSystem::name_valid(name)) {
            imageJob_refuse(*this, kLabel, "The analysis prefix \"" + prefix + "\" cannot name an array");
            return;
        }
    m_project = Project_Image::instance(root, imageName);
    m_stack = m_project->stack(stackName);
    if (!m_stack) {
        imageJob_refuse(*this, kLabel, "The image project has no stack \"" + stackName + "\"");
        return;
    }
    auto& store = *m_stack->m_store;
    m_interval = static_cast<float>(store.value_getDouble("SampleInterval", 0));
    m_origin = static_cast<float>(store.value_getDouble("Sample0", 0));
    // A store without a "Units" entry counts as depth, so its origin is negated too. Sample0 = 100
    // then gives m_origin = -100.
    if (store.value_get("Units", "Depth") == "Depth")
        m_origin = -m_origin;
    const Grid3D& grid = *m_stack->m_grid;
    m_ni = grid.m_inlineMax - grid.m_inlineMin + 1;
    m_nc = grid.m_crosslineMax - grid.m_crosslineMin + 1;
    const int32_t nz = store.value_getInt32_Range("ArrayLengthZ", 0, 0, 1 << 30);

    const int32_t p = m_options->value_getInt32_Range("lePatch", 1, 1, 20);
    m_minRatio = static_cast<float>(m_options->value_getDouble_Range("leMinMax", 0.05, 0.001, 0.9));
    m_pickPeaks = m_options->value_getBool("chkPickPeaks", true);
    m_pickPeaks = m_options->value_getBool("chkPickTroughs", false) || m_pickPeaks;
    m_minDipCorr = static_cast<float>(m_options->value_getDouble_Range("leMinDipCorr", 0.5, 0.1, 0.99));
    prepare(p, nz);

    const auto open = [&](const std::string& name) -> std::shared_ptr<Partial3D_Disk> {
        auto disk = m_stack->array_exists(name) ? m_stack->data_disk(name) : nullptr;
        if (!disk)
            imageJob_refuse(*this, kLabel,
                            "The stack \"" + stackName + "\" has no array \"" + name + "\"; no picks were written");
        return disk;
    };
    // The chain stops at the first array that cannot be opened, so the job receives a single
    // refusal reason and no picking starts.
    if (!(m_stackDisk = open("Stack")) || !(m_dipCorrDisk = open(names[0])) || !(m_dipIDisk = open(names[1])) ||
        !(m_dipCDisk = open(names[2])))
        return;

    status_Current("Preliminary picks");
    m_totalPicks = 0;
    if (!preliminary_picks_peak())
        return;

    // The layout is the trace count followed by each trace's picks, in ascending order of inline
    // index and then crossline index, as the map keeps its keys.
    auto buffer = Buffer::instance(10);
    buffer->putInt32(static_cast<int32_t>(m_result.size()));
    for (const auto& [key, picks] : m_result)
        picks->serialize(buffer);
    if (!QuandorFileSystem::singleton().buffer_save_replace(m_stack->m_folder + "/picks_prelim_peak", buffer, false))
        imageJob_refuse(*this, kLabel, "The picks file of the stack \"" + stackName + "\" could not be written");
}

// Reads the same index window from all four volumes, so that one pair m_i, m_j addresses the same
// trace in each. A chunk that cannot be read ends the pass with false, and run() then leaves
// without saving what was picked so far.
bool ImageHorizonPicker::preliminary_picks_peak()
{
    const int32_t p = m_patch;
    const Image_Blob_Index blobs1(m_ni, p, BlobLength);
    const Image_Blob_Index blobs2(m_nc, p, BlobLength);
    const int32_t total = blobs1.m_blobCount * blobs2.m_blobCount;
    int32_t k = 0;
    for (size_t u = 0; u < size_t(blobs1.m_blobCount); ++u)
        for (size_t v = 0; v < size_t(blobs2.m_blobCount); ++v) {
            ++k;
            const int32_t i0 = blobs1.blob_min[u], i1 = blobs1.blob_max[u];
            const int32_t j0 = blobs2.blob_min[v], j1 = blobs2.blob_max[v];
            auto stack = m_stackDisk->chunk(i0, i1, j0, j1);
            auto dipCorr = m_dipCorrDisk->chunk(i0, i1, j0, j1);
            auto dipI = m_dipIDisk->chunk(i0, i1, j0, j1);
            auto dipC = m_dipCDisk->chunk(i0, i1, j0, j1);
            if (!stack || !dipCorr || !dipI || !dipC) {
                imageJob_refuse(*this, kLabel, "A part of the stack's arrays cannot be read; no picks were written");
                return false;
            }
            imaging_print("ImageHorizonPicker::run() ", " blob_number ", k, " total_blobs ", total, " percent ",
                          k * 100.0 / total, " memory =  ", stack->memory(), " TotalPrelimPicks =  ", m_totalPicks);
            for (m_i = blobs1.min_analysis_index[u]; m_i <= blobs1.max_analysis_index[u]; ++m_i)
                for (m_j = blobs2.min_analysis_index[v]; m_j <= blobs2.max_analysis_index[v]; ++m_j) {
                    // The stack must be valid over the whole patch because every neighbour is
                    // extracted below. The dips are needed only at the centre trace.
                    if (!stack->valid_radius(m_i, m_j, p, p) || !dipC->valid(m_i, m_j) || !dipI->valid(m_i, m_j) ||
                        !dipCorr->valid_radius(m_i, m_j, p, p))
                        continue;
                    stack->extract(m_i, m_j, m_stackTrace.data());
                    dipC->extract(m_i, m_j, m_dipC.data());
                    dipI->extract(m_i, m_j, m_dipI.data());
                    dipCorr->extract(m_i, m_j, m_dipCorr.data());
                    for (auto& [offset, trace] : m_neighbours)
                        stack->extract(m_i + offset.first, m_j + offset.second, trace.data());
                    m_current = std::make_shared<Image_Trace_Picks>(m_i, m_j);
                    // Stored before the search, so a trace that passed the validity test appears
                    // in the file even when it yields no pick.
                    m_result[{m_i, m_j}] = m_current;
                    preliminary_picks_peak_trace();
                }
        }
    return true;
}

// Tests run from cheap to costly: correlation and strength first, then the peak shape, and last
// the neighbours, which need one interpolation per offset.
void ImageHorizonPicker::preliminary_picks_peak_trace()
{
    const int32_t n = m_nz;
    if (n <= 2)
        return;
    // The largest sample and the peak bound over the trace's own n samples.
    float largest = -1e20f;
    for (int32_t s = 0; s < n; ++s)
        largest = std::max(largest, m_stackTrace[size_t(s)]);
    // With a ratio of 0.05 and a largest sample of 200, only samples above 10 go on. If no sample
    // is positive, the threshold is not below the largest sample and the trace gives no picks.
    const float threshold = m_minRatio * largest;
    Array_Float_1D& trace = *m_peakTrace;
    std::copy_n(m_stackTrace.data(), n, trace.m_data);
    for (m_s = 1; m_s <= n - 2; ++m_s) {
        const auto s = size_t(m_s);
        // Written as negated comparisons so that a NaN correlation or amplitude is skipped as
        // well.
        if (!(m_dipCorr[s] > m_minDipCorr) || !(m_stackTrace[s] > threshold))
            continue;
        // Sample n - 2 is left out here, so with n = 10 only samples 1 to 7 can become picks.
        if (m_s > n - 3 || !trace.is_peak(m_s, threshold))
            continue;
        const float position = trace.m_peakPosition;
        const float amplitude = trace.m_peakValue;
        int32_t agree = 0;
        for (const auto& [di, dj] : m_offsets) {
            // The dips act as samples per trace step. From sample 100 with dips 0.5 inline and
            // -0.25 crossline, the neighbour at (1, 1) is read at 100.25 and the one at (1, -1) at
            // 100.75.
            const float x = float(di) * m_dipI[s] + float(m_s) + float(dj) * m_dipC[s];
            bool inside = false;
            const float value = imageJob_sampleAt(m_neighbours[{di, dj}].data(), n, double(x), inside);
            // A neighbour agrees within a factor of four either way: for a peak of 8, values from
            // 2 to 32 count. A position past the trace end is compared using the end sample, since
            // inside is not consulted.
            if (0.25f * amplitude <= value && value <= 4.0f * amplitude)
                ++agree;
        }
        if (agree < m_minAgree)
            continue;
        ++m_totalPicks;
        auto pick = std::make_shared<Image_Pick>();
        pick->m_sampleIndex = m_s;
        pick->m_peakPosition = position;
        pick->m_peakAmplitude = amplitude;
        pick->m_dipCorrelation = m_dipCorr[s];
        // Uses the fractional peak position, not m_s. Position 250.4 with interval 5 and origin
        // -100 gives 1152.
        pick->m_time = position * m_interval + m_origin;
        pick->m_reserved = 0;
        m_current->m_picks.push_back(pick);
    }
}

} // namespace Velmora

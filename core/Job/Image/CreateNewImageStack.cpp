/*
 * Builds a stack volume from a gather set: every gather passes through the processing sequence,
 * its traces are summed into one trace, and that trace is stored at the gather's inline and
 * crossline. Bins without a gather are then filled from stacked neighbours. run checks the
 * options, the sequence and the gather set before the long loop, and writes the stack's folder
 * only after all the numbers are ready. Two masks of the grid's size steer this: stacked marks
 * bins with a gather of their own, valid also those that fillGaps could fill.
 */
#include "Job/Image/CreateNewImageStack.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/ImagingPrint.h"
#include "Imaging/Project_Image.h"
#include "Job/Image/ImageJob_Common.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/date_time_update.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kLabel = "CreateNewImageStack::run()";
constexpr int32_t FillRadius = 5;
} // namespace

CreateNewImageStack::CreateNewImageStack(bool flag)
    : Job_Base(flag)
{
}

CreateNewImageStack::~CreateNewImageStack() = default;

std::string CreateNewImageStack::processDescription()
{
    return "New image stack";
}

// Adds the traces sample by sample without dividing by their number, so the amplitude grows with
// the fold. sum must have room for nz values and is cleared first, which makes a null gather give
// a zero trace. Returns how many traces were shorter than nz.
int64_t CreateNewImageStack::stackGather(const std::shared_ptr<Gather>& gather, int32_t nz, float* sum)
{
    std::fill_n(sum, nz, 0.0f);
    int64_t shortTraces = 0;
    if (!gather)
        return 0;
    const int count = gather->traceCount();
    for (int t = 0; t < count; ++t) {
        auto trace = gather->getTrace(t, false);
        if (!trace || !trace->m_samples)
            continue;
        const auto& samples = *trace->m_samples;
        // A longer trace is cut at nz and a shorter one adds nothing below its end. With nz =
        // 1000, a trace of 800 samples adds to 0-799 and counts as short.
        const auto n = static_cast<int32_t>(std::min<uint64_t>(samples.length(), uint64_t(nz)));
        if (n < nz)
            ++shortTraces;
        for (int32_t z = 0; z < n; ++z)
            sum[z] += samples.m_data[z];
    }
    return shortTraces;
}

// Fills each bin without a gather by the weighted mean of the stacked bins up to FillRadius away
// in both directions, and marks it in valid. Returns the number of bins filled.
int64_t CreateNewImageStack::fillGaps(Partial3D_Float& volume, const std::vector<char>& stacked,
                                      std::vector<char>& valid)
{
    const int32_t ni = volume.size1();
    const int32_t nc = volume.size2();
    const int32_t nz = volume.size3();
    std::vector<float> trace(size_t(std::max(nz, 1)));
    int64_t filled = 0;
    for (int32_t i = 0; i < ni; ++i)
        for (int32_t j = 0; j < nc; ++j) {
            // Both masks are indexed i * nc + j: with nc = 100, inline 2 and crossline 5 are at
            // 205. Testing and reading only stacked bins keeps filled traces from feeding later
            // ones, so the result does not depend on the loop order.
            if (stacked[size_t(i) * size_t(nc) + size_t(j)])
                continue;
            std::fill(trace.begin(), trace.end(), 0.0f);
            double weights = 1e-10;
            for (int32_t a = std::max(0, i - FillRadius); a <= std::min(ni - 1, i + FillRadius); ++a)
                for (int32_t b = std::max(0, j - FillRadius); b <= std::min(nc - 1, j + FillRadius); ++b) {
                    if (!stacked[size_t(a) * size_t(nc) + size_t(b)])
                        continue;
                    // The distance is the sum of the steps in both directions plus 0.1. A direct
                    // neighbour has d = 1.1 and weight 0.83, one two steps away d = 2.1 and weight
                    // 0.23.
                    const double d = std::abs(j - b) + (0.1 + std::abs(i - a));
                    const double w = 1.0 / (d * d);
                    weights += w;
                    const float* source = volume.get(a, b);
                    for (int32_t z = 0; z < nz; ++z)
                        trace[size_t(z)] += static_cast<float>(w * source[z]);
                }
            // Asks for more than the weakest support: a single source at the corner of the window,
            // 5 steps off both ways, has d = 10.1 and weight 0.0098, so the bin stays empty. Two
            // such corners give 0.0196 and fill it.
            if (weights > 0.01) {
                valid[size_t(i) * size_t(nc) + size_t(j)] = 1;
                ++filled;
                // Dividing by the sum of the weights makes the trace a mean, so a bin between
                // equal traces gets their amplitude, however many there are.
                const auto scale = static_cast<float>(1.0 / weights);
                for (int32_t z = 0; z < nz; ++z)
                    trace[size_t(z)] *= scale;
                volume.insert(i, j, trace.data());
            }
        }
    return filled;
}

void CreateNewImageStack::run()
{
    status_SetJob("Creating stack");
    imaging_print("CreateNewImageStack::run() ");

    const std::string root = m_options->value_get("QuandorPath", "");
    const std::string imageName = m_options->value_get("Image_Name", "");
    const std::string gatherName = m_options->value_get("Gather_Name", "");
    const std::string stackName = m_options->value_get("Stack_Name", "");
    // Tested first because the name becomes a folder of the image project at the end of the run.
    if (!QuandorFileSystem::name_valid(stackName)) {
        imageJob_refuse(*this, kLabel, "The stack name \"" + stackName + "\" cannot be a folder name");
        return;
    }
    auto shared = std::make_shared<StreamSharedData>();
    auto streamBuffer = m_options->buffer_get("Stream");
    if (!streamBuffer) {
        imageJob_refuse(*this, kLabel, "The options hold no processing sequence (\"Stream\")");
        return;
    }
    // The sequence reads from the cursor, so the buffer is set back to its start before the
    // constructor uses it.
    streamBuffer->m_position = 0;
    StreamItemSequence sequence(shared, streamBuffer);
    if (!sequence.readOk()) {
        imageJob_refuse(*this, kLabel, "The processing sequence (\"Stream\") cannot be read whole");
        return;
    }

    auto project = Project_Image::instance(root, imageName);
    const auto gathers = project->gather_list();
    // The name is looked up in the list before the set is opened, so an unknown name gets its own
    // message.
    if (std::find(gathers.begin(), gathers.end(), gatherName) == gathers.end()) {
        imageJob_refuse(*this, kLabel, "The image project has no gather set \"" + gatherName + "\"");
        return;
    }
    auto manager = project->gather(gatherName);
    if (!manager || !manager->m_table) {
        imageJob_refuse(*this, kLabel, "The gather set \"" + gatherName + "\" cannot be opened");
        return;
    }
    ElapsedTimer timer;
    const uint64_t num = manager->m_table->row_count();
    imaging_print("CreateNewImageStack::run() ", " num ", num);
    if (num == 0) {
        imageJob_refuse(*this, kLabel, "The gather set \"" + gatherName + "\" holds no gather");
        return;
    }
    auto first = manager->gather_row(0);
    auto firstTrace = first && first->traceCount() > 0 ? first->getTrace(0, false) : nullptr;
    if (!firstTrace || !firstTrace->m_samples || firstTrace->m_samples->length() == 0) {
        imageJob_refuse(*this, kLabel, "The first gather of \"" + gatherName + "\" has no trace");
        return;
    }
    // The first unprocessed trace sets the depth of the whole stack; stackGather fits whatever
    // length the sequence returns to it. The check above ensures at least one sample, which
    // minmax_element below needs before its results are dereferenced.
    const auto nz = static_cast<int32_t>(firstTrace->m_samples->length());

    // A copy of the project grid: the project's own stays as it is.
    auto grid = project->m_grid->clone();
    auto validArray = grid->arrayBool2D_get("Valid", false);
    auto maxArray = grid->arrayFloat2D_get("MaxAmplitude", 0.0f);
    auto minArray = grid->arrayFloat2D_get("MinAmplitude", 0.0f);
    // A negative count becomes 0 here, since converting it to size_t for the masks would ask for a
    // huge allocation.
    const int32_t ni = std::max(grid->m_inlineCount, 0);
    const int32_t nc = std::max(grid->m_crosslineCount, 0);
    auto volume = Partial3D_Float::instance(ni, nc, nz);
    std::vector<char> stacked(size_t(ni) * size_t(nc), 0);
    std::vector<char> valid(stacked.size(), 0);
    std::vector<float> sum(static_cast<size_t>(nz));
    int64_t bins = 0;
    int64_t shortTraces = 0;

    for (uint64_t r = 0; r < num; ++r) {
        auto g = manager->gather_row(r);
        // gather_row sets the manager's current inline and crossline, so they are read straight
        // after it, for this row. Subtracting the grid's minimum gives the array index: inline
        // 1205 with a minimum of 1200 is i = 5.
        const int32_t i = manager->m_currentInline - grid->m_inlineMin;
        const int32_t j = manager->m_currentCrossline - grid->m_crosslineMin;
        auto processed = sequence.processGather(g);
        shortTraces += stackGather(processed, nz, sum.data());
        // A gather outside the grid still runs through the sequence but leaves no trace in the
        // volume.
        if (i >= 0 && i < ni && j >= 0 && j < nc) {
            volume->insert(i, j, sum.data());
            valid[size_t(i) * size_t(nc) + size_t(j)] = 1;
            stacked[size_t(i) * size_t(nc) + size_t(j)] = 1;
            ++bins;
            // The amplitude range is taken from the stacked trace itself; bins filled later do not
            // get one here.
            const auto [lo, hi] = std::minmax_element(sum.begin(), sum.end());
            maxArray->put(i, j, *hi);
            minArray->put(i, j, *lo);
        }
        if (r % 100 == 0) {
            status_Percent(double(r) * 100.0 / double(num));
            imaging_print("CreateNewImageStack::run() ", " r ", r, " num ", num, " timer ", timer.time_milli(true));
        }
    }
    if (shortTraces > 0)
        imaging_print("CreateNewImageStack::run() ", " traces shorter than the stack ", shortTraces);

    // Runs after the loop because it needs the complete stacked mask. The filled bins join the
    // count and so add to the area below.
    bins += fillGaps(*volume, stacked, valid);
    for (int32_t i = 0; i < ni; ++i)
        for (int32_t j = 0; j < nc; ++j)
            if (valid[size_t(i) * size_t(nc) + size_t(j)])
                validArray->put(i, j, true);

    // Nothing of the stack exists before this point.
    auto& files = QuandorFileSystem::singleton();
    const std::string folder = project->stack_path(stackName);
    if (folder.empty()) {
        imageJob_refuse(*this, kLabel, "The image project \"" + imageName + "\" has no folder");
        return;
    }
    // Created before the export below, which writes its "Stack" folder under "Arrays".
    files.path_create(folder + "/Arrays");
    auto gridBuffer = Buffer::instance(1000);
    grid->serialize(gridBuffer);
    files.buffer_save(folder + "/grid.bin", gridBuffer, false);

    const bool meters = project->m_info->value_get("Units", "Feet") == "Meters";
    // Bin size times bin count, in square kilometres for a metre project and in square miles
    // otherwise; a project without "Units" counts as feet. 4000 bins of 50 by 50 metres are
    // 10,000,000 / 1,000,000 = 10.
    const double area =
        grid->m_binSizeInline * grid->m_binSizeCrossline * double(bins) / (meters ? 1000000.0 : 27878400.0);
    auto store = DataStore::instance();
    store->value_put("DateCreated", date_time_update());
    store->value_put("Units", "Depth");
    store->value_putDouble("Area", area);
    // The depth axis is taken over from the gather set, with 0 where the set does not record it.
    store->value_putDouble("Sample0", manager->m_store->value_getDouble("Sample0", 0));
    store->value_putDouble("SampleInterval", manager->m_store->value_getDouble("SampleInterval", 0));
    store->value_putInt32("IOM_StorageMethod", 1);
    store->value_putInt32("ArrayLengthI", ni);
    store->value_putInt32("ArrayLengthC", nc);
    store->value_putInt32("ArrayLengthZ", volume->size3());
    files.dataStore_save(folder + "/store.bin", store);

    const std::string stackFolder = folder + "/Arrays/Stack";
    volume->export_to_disk(stackFolder, 50);
    auto partial = Buffer::instance(1000);
    volume->serialize(partial);
    files.buffer_save(stackFolder + "/partial", partial, false);
}

} // namespace Velmora

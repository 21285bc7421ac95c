/*
 * Keeps named versions of a stack volume on a grid, with at most one trace per node, together with
 * the horizons picked on them. Versions and horizons each go to their own file in the model's
 * folder, while horizon times, samples and QC values live in named grids. The volumes feed line
 * gathers for display, SEG-Y export and the horizon picker. Picking has a fixed order:
 * preparePickingData chooses a version and builds the masks, then seedPick snaps a seed and lets
 * growPlain or growQueued spread it one node at a time. The picking steps hand their results to
 * each other through member fields.
 */
#include "Stack/Stack_Old.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Stack/Horizon_Old.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <queue>
#include <tuple>

namespace Velmora {

namespace {

constexpr const char* kSource = "Stack/stack";
constexpr uint64_t kThreeDBufferBytes = 10000000;
constexpr uint64_t kHorizonBufferBytes = 2000;
// Time of a horizon node without a pick, and the answer of snap for an event type it does not
// handle. It is negative so that tests for a value above 0 read it as unpicked.
constexpr float kMissing = -9999.0f;

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// SEG-Y bytes (0-based, inclusive) that grid words must leave alone: the trace code, the sample
// count and interval the writer fills, and the coordinate and line words of the export.
bool overlapsFixedWord(int32_t byte)
{
    // A grid word is four bytes long, so it is tested as a range. Byte 112, for example, covers
    // 112 to 115 and is refused because it touches 114.
    const int32_t last = byte + 3;
    auto overlaps = [&](int32_t a, int32_t b) { return byte <= b && last >= a; };
    return overlaps(28, 29) || overlaps(114, 117) || overlaps(180, 195);
}

} // namespace

// ---- construction -------------------------------------------------------------------------------

Stack_Old::Stack_Old(const std::string& path, const std::string& name, std::shared_ptr<Table> shots,
                     std::shared_ptr<Table> stations, std::shared_ptr<ModelGrid> grid, float time0, float digi,
                     int32_t sampleCount)
    : Model_Base(path, name, shots, stations, grid), m_sampleCount(sampleCount), m_time0(time0), m_digi(digi)
{
    // A stack's windows keep their own object and never read it again: its saves stay straight.
    m_savesChecked = false;
    m_picker = Picker::instance();
    // The arguments go into the options first and come back through readOptions, so a new stack
    // passes the same checks as a loaded one. An interval of 0 therefore ends up as 4 in m_digi.
    m_options->value_putInt32("m_sampleCount", sampleCount);
    m_options->value_putDouble("m_time0", time0);
    m_options->value_putDouble("m_digi", digi);
    readOptions();
    save_base();
}

Stack_Old::Stack_Old(const std::string& path, std::shared_ptr<Table> shots, std::shared_ptr<Table> stations)
    : Model_Base(path, shots, stations)
{
    m_savesChecked = false;
    m_picker = Picker::instance();
    // The order matters: threeD_read compares each volume with m_sampleCount, which readOptions
    // sets, and computeValidFlag needs the versions already read. Because computeValidFlag asks
    // for "Stack" through threeD_Get, that version exists after loading even when the file held
    // none.
    readOptions();
    threeD_read();
    computeValidFlag();
    horizon_read();
}

Stack_Old::~Stack_Old() = default;

void Stack_Old::readOptions()
{
    if (!m_options)
        m_options = DataStore::instance();
    m_digi = static_cast<float>(m_options->value_getDouble("m_digi", 4));
    m_time0 = static_cast<float>(m_options->value_getDouble("m_time0", 4));
    // Traces read through raw pointers elsewhere are assumed to have this length, and
    // threeD_unserialize refuses volumes with another one.
    m_sampleCount = m_options->value_getInt32("m_sampleCount", 200);
    // Times are divided by the interval and traces sized by the count: both must be usable.
    if (!(m_digi > 0)) {
        Errors::handle("Stack: sample interval must be above 0, using 4", __LINE__, kSource);
        m_digi = 4;
    }
    if (m_sampleCount < 1) {
        Errors::handle("Stack: sample count must be at least 1, using 200", __LINE__, kSource);
        m_sampleCount = 200;
    }
}

// Without a grid the stack counts as a single node, so the count is at least 1 and loops up to
// nx() - 1 stay valid. ny() follows the same rule.
int32_t Stack_Old::nx() const
{
    return m_modelGrid ? std::max(m_modelGrid->m_nodeCountX, 1) : 1;
}

int32_t Stack_Old::ny() const
{
    return m_modelGrid ? std::max(m_modelGrid->m_nodeCountY, 1) : 1;
}

// ---- versions -----------------------------------------------------------------------------------

std::vector<std::string> Stack_Old::threeD_List()
{
    std::vector<std::string> names;
    for (const auto& entry : m_versions)
        names.push_back(entry.first);
    return names;
}

// Finds or creates: an unknown name adds an empty version of the current grid size, which later
// saves will write. Callers that must not create one, such as exportSegy and preparePickingData,
// search m_versions themselves. The caller shares the stored volume, so changes made through the
// pointer change the version.
std::shared_ptr<Partial3D_Float> Stack_Old::threeD_Get(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto& volume = m_versions[name];
    if (!volume)
        volume = Partial3D_Float::instance(nx(), ny(), m_sampleCount);
    return volume;
}

void Stack_Old::threeD_Copy(const std::string& from, const std::string& to)
{
    auto source = threeD_Get(from);
    auto target = threeD_Get(to);
    // copy_sparse fills the target's own columns: every trace of the source gets one first.
    for (int32_t ix = 0; ix < source->size1(); ++ix)
        for (int32_t iy = 0; iy < source->size2(); ++iy)
            if (source->valid(ix, iy))
                target->get(ix, iy);
    target->copy_sparse(source);
}

// Drops the version from memory; the file changes with the next threeD_save. A volume that
// preparePickingData has taken stays alive through m_pickingVolume, so picking can go on with it.
void Stack_Old::threeD_Remove(const std::string& name)
{
    m_versions.erase(name);
}

void Stack_Old::threeD_serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(static_cast<int32_t>(m_versions.size()));
    for (auto& entry : m_versions) {
        buffer->putStdString(entry.first);
        entry.second->serialize(buffer);
    }
}

// Replaces all versions by those in the buffer. A null buffer changes nothing, and one with fewer
// than 4 bytes left gives no versions; both count as success. After an error the result is false,
// and the versions read before the bad one stay.
bool Stack_Old::threeD_unserialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return true;
    m_versions.clear();
    Buffer& b = *buffer;
    if (record_bytesLeft(b) < 4)
        return true;
    const int32_t count = b.getInt32();
    // A version entry is at least its name field and a volume header.
    if (count < 0 || !record_fits(b, count, 8 + 8)) {
        Errors::handle("Bad version count", __LINE__, kSource);
        return false;
    }
    for (int32_t k = 0; k < count; ++k) {
        int64_t length = 0;
        // The length field is checked before getStdString uses it, because a damaged length would
        // otherwise decide how much is read.
        if (record_stringField(b, b.m_position, length) != RecordField::Fits) {
            Errors::handle("Bad version name", __LINE__, kSource);
            return false;
        }
        const std::string name = b.getStdString();
        auto volume = Partial3D_Float::instance(buffer);
        // Every operation indexes the versions by the grid and the sample count.
        if (b.m_position > b.length() || volume->size1() != nx() || volume->size2() != ny()
            || volume->size3() != m_sampleCount) {
            Errors::handle("Bad version \"" + name + "\"", __LINE__, kSource);
            return false;
        }
        m_versions[name] = volume;
    }
    return true;
}

void Stack_Old::threeD_save()
{
    if (m_path.empty())
        return;
    auto buffer = Buffer::instance(kThreeDBufferBytes);
    threeD_serialize(buffer);
    // Windows read the file while a job rewrites it: the whole buffer goes to a new file renamed in.
    qfs().buffer_save_replace(m_path + "/" + ThreeDFile, buffer, false);
}

// Starts from an empty set, so a missing folder or file means no versions. A damaged file leaves
// those that threeD_unserialize accepted before the damage.
void Stack_Old::threeD_read()
{
    m_versions.clear();
    const std::string path = m_path + "/" + ThreeDFile;
    if (m_path.empty() || !qfs().file_exists(path))
        return;
    auto buffer = qfs().buffer_read_file(path);
    if (!buffer)
        return;
    buffer->m_position = 0;
    threeD_unserialize(buffer);
}

// Writes version "Smooth_r" and grid "SmoothFold_r" for radius r. Each output trace is the plain
// sum of the traces within r nodes in both directions, clipped at the grid edge, divided by the
// sum of their folds. Two nodes with sample values 6 and 12 and folds 2 and 4 give 18 / 6 = 3, so
// a node counts in proportion to its fold when the traces hold sums.
void Stack_Old::createSmoothed(int32_t radius)
{
    char smoothName[32];
    char foldName[40];
    std::snprintf(smoothName, sizeof smoothName, "Smooth_%d", radius);
    std::snprintf(foldName, sizeof foldName, "SmoothFold_%d", radius);
    auto source = threeD_Get("Stack");
    auto target = threeD_Get(smoothName);
    auto fold = grid_get("Fold");
    auto smoothFold = grid_get(foldName);
    const int32_t n = m_sampleCount;
    int64_t badFolds = 0;
    for (int32_t ix = 0; ix < nx(); ++ix) {
        for (int32_t iy = 0; iy < ny(); ++iy) {
            smoothFold->put(ix, iy, 0);
            if (!source->valid(ix, iy)) {
                // A trace left from an earlier run with the same radius is removed, so the
                // smoothed version covers the same nodes as the source.
                if (target->valid(ix, iy)) {
                    std::cout << "Stack::createSmoothed deleting...." << std::endl;
                    target->remove(ix, iy);
                }
                continue;
            }
            // Written as a negated comparison so that a NaN fold counts as bad too. The same node
            // is counted again in each window that reaches it, so badFolds tells whether there was
            // a bad fold and not how many nodes have one.
            if (!(fold->get(ix, iy) > 0.5f))
                ++badFolds;
            float* out = target->get(ix, iy);
            std::fill(out, out + n, 0.0f);
            // The tiny start value keeps the division defined when all folds in the window are 0,
            // and it disappears beside a real fold.
            double sum = 1e-12;
            for (int32_t jx = std::max(ix - radius, 0); jx <= std::min(ix + radius, nx() - 1); ++jx)
                for (int32_t jy = std::max(iy - radius, 0); jy <= std::min(iy + radius, ny() - 1); ++jy) {
                    if (!source->valid(jx, jy))
                        continue;
                    const float f = fold->get(jx, jy);
                    if (!(f > 0.5f))
                        ++badFolds;
                    sum += f;
                    const float* in = source->m_pData[jx][jy];
                    for (int32_t k = 0; k < n; ++k)
                        out[k] += in[k];
                }
            for (int32_t k = 0; k < n; ++k)
                out[k] = static_cast<float>(out[k] / sum);
            smoothFold->put(ix, iy, static_cast<float>(sum));
        }
    }
    // One report per call: a report per node would soon end the process.
    Errors::ok(badFolds == 0, "Bad fold", __LINE__, kSource);
}

// A node is valid when "Stack" has a trace there and the fold is above 0.5, in effect at least 1.
// The flag is a snapshot: gather_line builds it only when it is missing, so after a change to the
// stack or its fold this must run again before gathers show it.
void Stack_Old::computeValidFlag()
{
    auto stack = threeD_Get("Stack");
    auto fold = grid_get("Fold");
    m_validFlag = Array_Bool_2D::instance(nx(), ny());
    for (int32_t ix = 0; ix < nx(); ++ix)
        for (int32_t iy = 0; iy < ny(); ++iy)
            m_validFlag->put(ix, iy, stack->valid(ix, iy) && fold->get(ix, iy) > 0.5f);
}

// Builds one trace per node along the line, dead nodes included, so trace k belongs to node k.
// With alongY the x index is fixed and y runs; otherwise the reverse. An index outside the grid is
// moved to the nearest edge line.
std::shared_ptr<Gather> Stack_Old::gather_line(bool alongY, int32_t index, const std::string& name)
{
    const int32_t fixedCount = alongY ? nx() : ny();
    index = std::clamp(index, 0, fixedCount - 1);
    auto volume = threeD_Get(name);
    if (!m_validFlag)
        computeValidFlag();
    auto fold = grid_get("Fold");
    auto gather = Gather::instance(nullptr, nullptr, m_time0, m_digi, m_sampleCount);
    auto& d = *gather->m_dictionary;
    const int32_t cdpX = d.index("Trace", "CdpX", DataType::Float64);
    const int32_t cdpY = d.index("Trace", "CdpY", DataType::Float64);
    const int32_t foldSlot = d.index("Trace", "Fold", DataType::Float64);
    const int32_t inlineSlot = d.index("Trace", "Inline", DataType::Int32);
    const int32_t crosslineSlot = d.index("Trace", "Crossline", DataType::Int32);
    const int32_t count = alongY ? ny() : nx();
    std::vector<float> zeros(static_cast<size_t>(m_sampleCount), 0.0f);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t ix = alongY ? index : k;
        const int32_t iy = alongY ? k : index;
        auto trace = gather->appendTrace();
        trace->putHeader_Double(cdpX, m_modelGrid->nodeX(ix, iy));
        trace->putHeader_Double(cdpY, m_modelGrid->nodeY(ix, iy));
        // These headers hold 0-based node indices and not survey line numbers.
        // gather_SetHorizonPicks uses them directly to index the horizon grid.
        trace->putHeader_Int32(inlineSlot, ix);
        trace->putHeader_Int32(crosslineSlot, iy);
        // The flag comes from the "Stack" version whatever version is shown, so the named volume
        // is tested for its own trace before its data pointer is used. A node that fails either
        // test gets zeros and fold 0.
        const bool live = m_validFlag->get(ix, iy) && volume->valid(ix, iy);
        trace->putHeader_Double(foldSlot, live ? fold->get(ix, iy) : 0.0);
        trace->insertArray(static_cast<unsigned long>(m_sampleCount), live ? volume->m_pData[ix][iy] : zeros.data(),
                           true);
        trace->m_initialTime0 = m_time0;
        trace->m_sampleInterval = m_digi;
    }
    return gather;
}

std::shared_ptr<Gather> Stack_Old::gather_IndexX(int32_t ix, const std::string& name)
{
    return gather_line(true, ix, name);
}

std::shared_ptr<Gather> Stack_Old::gather_IndexY(int32_t iy, const std::string& name)
{
    return gather_line(false, iy, name);
}

// Gives each grid a 4-byte word in the 240-byte trace header, from byte 8 upwards, stepping over
// the fixed words. The first five are 8 to 24, then 28 is skipped and 32 follows; 112, 116 and 180
// to 192 are skipped likewise. That leaves 51 words up to byte 236, and further grids get -1. The
// result has one entry per grid, in the same order.
std::vector<int32_t> Stack_Old::segyGridBytes(size_t gridCount)
{
    std::vector<int32_t> bytes;
    int32_t next = 8;
    for (size_t g = 0; g < gridCount; ++g) {
        while (next + 3 <= 239 && overlapsFixedWord(next))
            next += 4;
        if (next + 3 > 239) {
            bytes.push_back(-1);
            continue;
        }
        bytes.push_back(next);
        next += 4;
    }
    return bytes;
}

// Writes the nodes that have a trace, one ensemble per x index with y running inside it. Dead
// nodes are left out, unlike in gather_line, and the fold is not consulted. An unknown version
// name returns before an exporter is made.
void Stack_Old::exportSegy(const std::string& name, const std::string& path)
{
    auto it = m_versions.find(name);
    if (it == m_versions.end())
        return;
    auto volume = it->second;
    auto map = SegyDictionary::instance();
    map->add("Trace", "TraceCode", 28, DataType::Int16, DataType::Int16, 1, 0);
    map->add("Trace", "Easting", 180, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Northing", 184, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Inline", 188, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Crossline", 192, DataType::Int32, DataType::Int32, 1, 0);
    const std::vector<std::string> grids = grid_list();
    const std::vector<int32_t> bytes = segyGridBytes(grids.size());
    std::vector<std::string> exported;
    std::string leftOut;
    for (size_t g = 0; g < grids.size(); ++g) {
        if (bytes[g] < 0) {
            leftOut += " " + grids[g];
            continue;
        }
        map->add("Trace", grids[g], bytes[g], DataType::FloatIEEE, DataType::FloatIEEE, 1, 0);
        // From here on exported, gridArrays and gridSlots run in parallel: entry g of each belongs
        // to the same grid. Grids without a header word must stay out of all three.
        exported.push_back(grids[g]);
        std::cout << "Stack::exportSegy " << grids[g] << " " << bytes[g] << std::endl;
    }
    if (!leftOut.empty())
        std::cout << "Stack::exportSegy no free header word for" << leftOut << std::endl;

    const int32_t inline0 = m_modelGrid->m_inlineAtOrigin;
    const int32_t crossline0 = m_modelGrid->m_crosslineAtOrigin;
    std::vector<std::string> lines;
    // The four grid corners, each with survey line numbers and coordinates, go to the exporter as
    // text lines. A grid one node wide repeats corners.
    for (auto [ix, iy] : {std::pair{0, 0}, std::pair{nx() - 1, 0}, std::pair{0, ny() - 1}, std::pair{nx() - 1, ny() - 1}}) {
        char line[128];
        std::snprintf(line, sizeof line, "%10d%10d%15f%15f", inline0 + ix, crossline0 + iy,
                      m_modelGrid->nodeX(ix, iy), m_modelGrid->nodeY(ix, iy));
        lines.emplace_back(line);
    }
    auto exporter = SegyExporter::instance(map, path, m_sampleCount, m_digi, lines);
    std::vector<std::shared_ptr<Array_Float_2D>> gridArrays;
    for (const auto& g : exported)
        gridArrays.push_back(grid_get(g));
    for (int32_t ix = 0; ix < nx(); ++ix) {
        auto gather = Gather::instance(nullptr, nullptr, m_time0, m_digi, m_sampleCount);
        auto& d = *gather->m_dictionary;
        const int32_t inlineSlot = d.index("Trace", "Inline", DataType::Int32);
        const int32_t crosslineSlot = d.index("Trace", "Crossline", DataType::Int32);
        const int32_t eastSlot = d.index("Trace", "Easting", DataType::Int32);
        const int32_t northSlot = d.index("Trace", "Northing", DataType::Int32);
        const int32_t codeSlot = d.index("Trace", "TraceCode", DataType::Int32);
        std::vector<int32_t> gridSlots;
        for (const auto& g : exported)
            gridSlots.push_back(d.index("Trace", g, DataType::Float64));
        for (int32_t iy = 0; iy < ny(); ++iy) {
            if (!volume->valid(ix, iy))
                continue;
            auto trace = gather->appendTrace();
            // The export carries survey numbers, that is the node index plus the number at the
            // grid origin: with origin 1000, node 5 becomes 1005.
            trace->putHeader_Int32(inlineSlot, inline0 + ix);
            trace->putHeader_Int32(crosslineSlot, crossline0 + iy);
            // Adding 0.5 before the cast rounds a positive coordinate to the nearest whole unit:
            // 1234.6 becomes 1235.
            trace->putHeader_Int32(eastSlot, static_cast<int32_t>(m_modelGrid->nodeX(ix, iy) + 0.5));
            trace->putHeader_Int32(northSlot, static_cast<int32_t>(m_modelGrid->nodeY(ix, iy) + 0.5));
            // Code 1 marks a trace of seismic data in SEG-Y.
            trace->putHeader_Int32(codeSlot, 1);
            for (size_t g = 0; g < gridSlots.size(); ++g)
                trace->putHeader_Double(gridSlots[g], gridArrays[g]->get(ix, iy));
            trace->insertArray(static_cast<unsigned long>(m_sampleCount), volume->m_pData[ix][iy], true);
            trace->m_initialTime0 = m_time0;
            trace->m_sampleInterval = m_digi;
        }
        if (gather->traceCount() > 0)
            exporter->appendEnsemble(gather);
        if (ix % 20 == 0)
            std::cout << "Stack::exportSegy ix " << ix << std::endl;
    }
}

// Must succeed before seedPick, which refuses to run while m_pickingReady is false. The flag is
// cleared first, so an unknown version name leaves picking switched off. Each call also puts the
// lag, window and correlation limits back to the values below, so other settings have to be made
// after it.
bool Stack_Old::preparePickingData(const std::string& name)
{
    m_pickingReady = false;
    m_maxLag = 4;
    m_correlationWindow = 17;
    m_minCorrelation = 0.8f;
    m_pickingVersion = name;
    auto it = m_versions.find(name);
    if (it == m_versions.end())
        return false;
    // The volume is shared and not copied, whereas the masks and amplitudes below are computed
    // once. If traces are added, removed or changed, this method has to run again.
    m_pickingVolume = it->second;
    m_dataMask = Array_Bool_2D::instance(nx(), ny());
    m_pickedMask = Array_Bool_2D::instance(nx(), ny());
    m_scoredMask = Array_Bool_2D::instance(nx(), ny());
    m_maxAmplitude = Array_Float_2D::instance(nx(), ny());
    m_minAmplitude = Array_Float_2D::instance(nx(), ny());
    m_amplitudeRange = Array_Float_2D::instance(nx(), ny());
    m_score = Array_Float_2D::instance(nx(), ny());
    m_predictedSample = Array_Float_2D::instance(nx(), ny());
    for (int32_t ix = 0; ix < nx(); ++ix)
        for (int32_t iy = 0; iy < ny(); ++iy) {
            m_dataMask->put(ix, iy, false);
            if (!m_pickingVolume->valid(ix, iy))
                continue;
            const float lo = m_pickingVolume->min(ix, iy, 0);
            const float hi = m_pickingVolume->max(ix, iy, 0);
            m_minAmplitude->m_data[ix][iy] = lo;
            m_maxAmplitude->m_data[ix][iy] = hi;
            m_amplitudeRange->m_data[ix][iy] = hi - lo;
            // A trace that is practically constant is treated as having no data, since a
            // correlation needs some variation in both windows.
            m_dataMask->put(ix, iy, hi - lo > 1e-6f);
        }
    m_pickingReady = true;
    return true;
}

// ---- horizons -----------------------------------------------------------------------------------

std::vector<std::string> Stack_Old::horizon_list()
{
    std::vector<std::string> names;
    for (const auto& h : m_horizons)
        names.push_back(h->m_name);
    return names;
}

std::shared_ptr<Horizon_Old> Stack_Old::horizon_get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_horizons.size())) {
        Errors::handle("Bad index", __LINE__, kSource);
        return nullptr;
    }
    return m_horizons[static_cast<size_t>(index)];
}

// Finds or creates: an unknown name adds a peak horizon and saves the grids and the horizon list
// at once. Existing grids that already carry the new horizon's names are reused, but their times
// are reset to missing and their QC values to 0.
std::shared_ptr<Horizon_Old> Stack_Old::horizon_get(const std::string& name)
{
    for (const auto& h : m_horizons)
        if (h->m_name == name)
            return h;
    auto horizon = std::make_shared<Horizon_Old>(name, PickEvent::Peak);
    horizon->m_qc = grid_get(name + "_horizonQC");
    horizon->m_time = grid_get(name + "_horizonTime");
    horizon->m_sample = grid_get(name + "_horizonSample");
    horizon->m_time->clear(kMissing);
    horizon->m_qc->clear(0);
    m_horizons.push_back(horizon);
    grid_save();
    horizon_save();
    return horizon;
}

void Stack_Old::horizon_save()
{
    if (m_path.empty())
        return;
    auto buffer = Buffer::instance(kHorizonBufferBytes);
    buffer->putInt32(HorizonMagic);
    buffer->putInt32(HorizonVersion);
    buffer->putInt32(static_cast<int32_t>(m_horizons.size()));
    for (const auto& h : m_horizons)
        h->serialize(buffer);
    qfs().buffer_save_replace(m_path + "/" + HorizonFile, buffer, false);
}

// Rebuilds the list from the file and attaches each horizon to its grids by name, so the name must
// stay in step with the grid names. A missing or empty file means no horizons. When a record is
// bad, the horizons before it are kept.
void Stack_Old::horizon_read()
{
    m_horizons.clear();
    const std::string path = m_path + "/" + HorizonFile;
    if (m_path.empty() || !qfs().file_exists(path) || qfs().file_length(path) == 0)
        return;
    auto buffer = qfs().buffer_read_file(path);
    if (!buffer)
        return;
    buffer->m_position = 0;
    Buffer& b = *buffer;
    const RecordHead head = record_head(b, HorizonMagic, HorizonVersion);
    if (head != RecordHead::Fits) {
        Errors::handle(head == RecordHead::BadMagic ? "Bad magic" : "Bad version", __LINE__, kSource);
        return;
    }
    int32_t count = 0;
    if (!record_count(b, count, 32) || count < 0) {
        Errors::handle("Bad horizon count", __LINE__, kSource);
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        auto horizon = std::make_shared<Horizon_Old>(buffer);
        // The offset is no longer aligned after a bad record: reading stops there.
        if (!horizon->m_readOk)
            return;
        horizon->m_qc = grid_get(horizon->m_name + "_horizonQC");
        horizon->m_time = grid_get(horizon->m_name + "_horizonTime");
        horizon->m_sample = grid_get(horizon->m_name + "_horizonSample");
        m_horizons.push_back(horizon);
    }
    // Horizons after the counted ones: the count was damaged, and the file holds more than was read.
    if (!record_onlyPaddingLeft(b))
        Errors::handle("Bad horizon count", __LINE__, kSource);
}

// Writes the horizon's times into a trace header named after the horizon. The Inline and Crossline
// headers must hold node indices, as gather_line writes them; traces whose indices fall outside
// the grid get the missing value.
void Stack_Old::gather_SetHorizonPicks(std::shared_ptr<Gather> gather, std::shared_ptr<Horizon_Old> horizon)
{
    if (!gather || !horizon || !horizon->m_time)
        return;
    auto& d = *gather->m_dictionary;
    const int32_t slot = d.index("Trace", horizon->m_name, DataType::Float64);
    const int32_t inlineSlot = d.index("Trace", "Inline", DataType::Int32);
    const int32_t crosslineSlot = d.index("Trace", "Crossline", DataType::Int32);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        const int32_t ix = trace->getHeader_Int32(inlineSlot);
        const int32_t iy = trace->getHeader_Int32(crosslineSlot);
        const bool inside = ix >= 0 && iy >= 0 && ix < nx() && iy < ny();
        trace->putHeader_Double(slot, inside ? horizon->m_time->get(ix, iy) : kMissing);
    }
}

void Stack_Old::gather_SetAllHorizonPicks(std::shared_ptr<Gather> gather)
{
    for (const auto& h : m_horizons)
        gather_SetHorizonPicks(gather, h);
}

// The picker asks this about neighbours up to two nodes outside the grid and relies on valid() to
// answer false for them. The order of the tests therefore matters: the mask is indexed last, and
// callers index their own arrays after this call.
bool Stack_Old::picker_IsDataValid(int32_t ix, int32_t iy)
{
    return m_pickingVolume && m_dataMask && m_pickingVolume->valid(ix, iy) && m_dataMask->get(ix, iy);
}

// Correlates a window around sampleA in trace A with shifted windows in trace B and leaves the
// result in m_bestCorrelation and m_bestLag. An event at sample s in A is then expected at s +
// m_bestLag in B. Both stay 0 when the window does not fit or when no lag correlates positively.
void Stack_Old::picker_CrossCorr(int32_t ixA, int32_t iyA, float sampleA, int32_t ixB, int32_t iyB)
{
    m_bestCorrelation = 0;
    m_bestLag = 0;
    const int32_t n = m_sampleCount;
    const int32_t w = m_correlationWindow;
    const int32_t maxLag = m_maxLag;
    const int32_t c = static_cast<int32_t>(sampleA + 0.5f);
    // The centre must keep a full window length from both ends, more than the half window that is
    // read. With 200 samples and a window of 17, centres 18 to 181 pass. A negative sample, the
    // mark of a failed snap, is turned away here too.
    if (w >= c || c >= n - w - 1 || maxLag < 0 || w < 1)
        return;
    // With a window of 17, h is 8 and the loops run over c - 8 to c + 8, which is 17 samples, the
    // number the means are divided by.
    const int32_t h = w / 2;
    const float* a = m_pickingVolume->m_pData[ixA][iyA];
    const float* b = m_pickingVolume->m_pData[ixB][iyB];
    for (int32_t lag = -maxLag; lag <= maxLag; ++lag) {
        // Lags that would read past either end of trace B are skipped.
        if (c - h + lag < 0 || c + h + lag >= n)
            continue;
        double meanA = 0, meanB = 0;
        for (int32_t k = c - h; k <= c + h; ++k) {
            meanA += a[k];
            meanB += b[k + lag];
        }
        meanA /= w;
        meanB /= w;
        double saa = 0, sbb = 0, sab = 0;
        for (int32_t k = c - h; k <= c + h; ++k) {
            const double da = a[k] - meanA;
            const double db = b[k + lag] - meanB;
            saa += da * da;
            sbb += db * db;
            sab += da * db;
        }
        // A constant window has no variance and would divide by zero, so that lag is passed over.
        if (saa > 0 && sbb > 0) {
            const float r = static_cast<float>(sab / (std::sqrt(sbb) * std::sqrt(saa)));
            // Strictly greater, so of equal correlations the first one wins, which is the most
            // negative lag.
            if (r > m_bestCorrelation) {
                m_bestCorrelation = r;
                m_bestLag = static_cast<float>(lag);
            }
        }
    }
}

// Scores an unpicked node from the picked nodes in the 5 by 5 block around it, including picks
// outside the window. Each neighbour above m_minCorrelation predicts a sample, and the prediction
// is their mean weighted by correlation: 52 at 0.9 and 54 at 0.85 give about 52.97, with score
// 0.875. True means that a new score was stored; a node still marked as scored is left alone.
bool Stack_Old::picker_UpdateLocation(int32_t ix, int32_t iy)
{
    if (m_pickedMask->get(ix, iy) || m_scoredMask->get(ix, iy) || !picker_IsDataValid(ix, iy))
        return false;
    int32_t count = 0;
    int32_t adjacent = 0;
    double sumC = 1e-20;
    double sumP = 0;
    for (int32_t jx = ix - 2; jx <= ix + 2; ++jx)
        for (int32_t jy = iy - 2; jy <= iy + 2; ++jy) {
            if (!picker_IsDataValid(jx, jy) || !m_pickedMask->get(jx, jy))
                continue;
            const float s = m_activeSample->m_data[jx][jy];
            picker_CrossCorr(jx, jy, s, ix, iy);
            if (m_bestCorrelation > m_minCorrelation) {
                ++count;
                sumC += m_bestCorrelation;
                sumP += (s + m_bestLag) * m_bestCorrelation;
                // At least one accepted neighbour must share an edge with the node. Diagonal and
                // more distant picks improve the prediction but cannot carry the horizon across a
                // gap alone.
                if ((std::abs(jx - ix) == 1 && jy == iy) || (jx == ix && std::abs(jy - iy) == 1))
                    ++adjacent;
            }
        }
    if (adjacent <= 0 || count <= 0 || sumC / count < m_minCorrelation)
        return false;
    m_scoredMask->put(ix, iy, true);
    m_score->m_data[ix][iy] = static_cast<float>(sumC / count);
    m_predictedSample->m_data[ix][iy] = static_cast<float>(sumP / sumC);
    return true;
}

void Stack_Old::picker_UpdateNodeStatus()
{
    for (int32_t ix = m_windowMinX; ix <= m_windowMaxX; ++ix)
        for (int32_t iy = m_windowMinY; iy <= m_windowMaxY; ++iy)
            picker_UpdateLocation(ix, iy);
}

float Stack_Old::snap(int32_t ix, int32_t iy, int32_t sample)
{
    const float* trace = m_pickingVolume->m_pData[ix][iy];
    if (m_pickEvent == static_cast<int32_t>(PickEvent::Peak))
        return Picker::getNearestPeak(trace, m_sampleCount, static_cast<float>(sample), false);
    if (m_pickEvent == static_cast<int32_t>(PickEvent::Trough))
        return Picker::getNearestTrough(trace, m_sampleCount, static_cast<float>(sample), false);
    return kMissing;
}

// Snaps the predicted sample to the event and fixes the node as picked. If snap returns a negative
// value, the node still counts as picked, so the growth does not try it again, but it supports no
// neighbour and countPicks leaves it out.
void Stack_Old::pickNode(int32_t ix, int32_t iy)
{
    const int32_t s = static_cast<int32_t>(m_predictedSample->m_data[ix][iy] + 0.5f);
    m_activeSample->m_data[ix][iy] = snap(ix, iy, s);
    m_pickedMask->put(ix, iy, true);
    for (int32_t jx = ix - 2; jx <= ix + 2; ++jx)
        for (int32_t jy = iy - 2; jy <= iy + 2; ++jy)
            if (picker_IsDataValid(jx, jy))
                m_scoredMask->put(jx, jy, false);
}

// Picks the single best scored node of the window, or ends the growth when no score reaches
// m_minCorrelation. The strict comparison below gives equal scores to the smaller ix, then the
// smaller iy, an order that growQueued has to match.
void Stack_Old::picker_FindBestNode()
{
    float best = 0;
    int32_t bestX = -1, bestY = -1;
    for (int32_t ix = m_windowMinX; ix <= m_windowMaxX; ++ix)
        for (int32_t iy = m_windowMinY; iy <= m_windowMaxY; ++iy) {
            if (!picker_IsDataValid(ix, iy) || m_pickedMask->get(ix, iy) || !m_scoredMask->get(ix, iy))
                continue;
            if (m_score->m_data[ix][iy] > best) {
                best = m_score->m_data[ix][iy];
                bestX = ix;
                bestY = iy;
            }
        }
    if (best < m_minCorrelation || bestX < 0) {
        m_pickingRunning = false;
        return;
    }
    pickNode(bestX, bestY);
}

// Rescans the whole window for each pick. It ends because a pass either picks a node, which is
// then no longer a candidate, or clears m_pickingRunning.
void Stack_Old::growPlain(int64_t& passes)
{
    while (m_pickingRunning) {
        ++passes;
        picker_UpdateNodeStatus();
        picker_FindBestNode();
        if (passes % 100 == 0)
            std::cout << "Stack::seedPick  counter  " << passes << std::endl;
    }
}

void Stack_Old::growQueued(int64_t& passes)
{
    // A node's score changes only when a pick lands within two nodes of it, so only those are
    // scored again; the queue orders by score, then smaller ix, then smaller iy, which is the
    // order of the plain window scan. Entries made stale by a newer score are skipped.
    using Entry = std::tuple<float, int32_t, int32_t, uint32_t>;
    // The priority queue puts the largest entry on top, so the comparison of ix and iy is reversed
    // to let the smaller index come out first.
    auto worse = [](const Entry& a, const Entry& b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) < std::get<0>(b);
        if (std::get<1>(a) != std::get<1>(b))
            return std::get<1>(a) > std::get<1>(b);
        return std::get<2>(a) > std::get<2>(b);
    };
    std::priority_queue<Entry, std::vector<Entry>, decltype(worse)> queue(worse);
    const int32_t width = m_windowMaxY - m_windowMinY + 1;
    std::vector<uint32_t> stamp(static_cast<size_t>(m_windowMaxX - m_windowMinX + 1) * static_cast<size_t>(width), 0);
    auto rescore = [&](int32_t ix, int32_t iy) {
        if (!picker_UpdateLocation(ix, iy))
            return;
        // One stamp per window node, stored row by row: with a width of 5, the node 2 rows and 3
        // columns from the window corner has index 2 * 5 + 3 = 13. The stamp rises with each new
        // score, so only the newest entry of a node matches it.
        auto& s = stamp[static_cast<size_t>(ix - m_windowMinX) * static_cast<size_t>(width)
                        + static_cast<size_t>(iy - m_windowMinY)];
        queue.emplace(m_score->m_data[ix][iy], ix, iy, ++s);
    };
    for (int32_t ix = m_windowMinX; ix <= m_windowMaxX; ++ix)
        for (int32_t iy = m_windowMinY; iy <= m_windowMaxY; ++iy)
            rescore(ix, iy);
    while (m_pickingRunning) {
        ++passes;
        bool picked = false;
        while (!queue.empty()) {
            const auto [score, ix, iy, version] = queue.top();
            queue.pop();
            const auto s = stamp[static_cast<size_t>(ix - m_windowMinX) * static_cast<size_t>(width)
                                 + static_cast<size_t>(iy - m_windowMinY)];
            // The stamp alone is not enough. When a nearby pick clears a node's score and the new
            // attempt fails, the stamp does not rise, and only the scored mask shows that the old
            // entry is out of date.
            if (version != s || m_pickedMask->get(ix, iy) || !m_scoredMask->get(ix, iy))
                continue;
            if (score < m_minCorrelation)
                break;
            pickNode(ix, iy);
            // Limited to the window, which also keeps the stamp index in range. pickNode has
            // already cleared the scored marks, so these nodes really are computed again.
            for (int32_t jx = std::max(ix - 2, m_windowMinX); jx <= std::min(ix + 2, m_windowMaxX); ++jx)
                for (int32_t jy = std::max(iy - 2, m_windowMinY); jy <= std::min(iy + 2, m_windowMaxY); ++jy)
                    rescore(jx, jy);
            picked = true;
            break;
        }
        if (!picked)
            m_pickingRunning = false;
        if (passes % 100 == 0)
            std::cout << "Stack::seedPick  counter  " << passes << std::endl;
    }
}

// Reports progress for the current window: nodes with usable data, and those among them with a
// sample above 0. It changes no state.
void Stack_Old::countPicks()
{
    int64_t total = 0, picked = 0;
    for (int32_t ix = m_windowMinX; ix <= m_windowMaxX; ++ix)
        for (int32_t iy = m_windowMinY; iy <= m_windowMaxY; ++iy) {
            if (!picker_IsDataValid(ix, iy))
                continue;
            ++total;
            if (m_activeSample->m_data[ix][iy] > 0)
                ++picked;
        }
    std::cout << "Stack::seedPick  totalBins  " << total << std::endl;
    std::cout << "Stack::seedPick  numPicked  " << picked << std::endl;
}

// Grows a horizon from one seed within a square of the given radius, clipped to the grid. It needs
// a successful preparePickingData and a horizon with its grids attached. False means that nothing
// was grown, and the horizon's times are then neither updated nor saved.
bool Stack_Old::seedPick(int32_t ix, int32_t iy, double time, int32_t radius, std::shared_ptr<Horizon_Old> horizon)
{
    if (!horizon || !m_pickingReady || !horizon->m_time || !horizon->m_sample || !picker_IsDataValid(ix, iy))
        return false;
    // The growth indexes the horizon grids by node.
    if (horizon->m_sample->m_length1 != nx() || horizon->m_sample->m_length2 != ny()) {
        Errors::handle("Horizon grid does not fit the stack", __LINE__, kSource);
        return false;
    }
    // The time grid is the lasting record of the picks, so the samples are derived from it anew
    // before growing and converted back at the end.
    horizon->updateSampleFromTime(m_time0, m_digi);
    m_seedTime = static_cast<float>(time);
    m_seedX = ix;
    m_seedY = iy;
    m_pickEvent = static_cast<int32_t>(horizon->m_event);
    radius = std::max(radius, 0);
    m_windowMinX = std::max(ix - radius, 0);
    m_windowMaxX = std::min(ix + radius, nx() - 1);
    m_windowMinY = std::max(iy - radius, 0);
    m_windowMaxY = std::min(iy + radius, ny() - 1);
    // The cast drops the fraction: with time0 0 and interval 4, time 103 gives sample 25. snap
    // then moves from there to the nearest peak or trough.
    m_seedSample = static_cast<int32_t>((m_seedTime - m_time0) / m_digi);
    if (m_pickEvent != static_cast<int32_t>(PickEvent::Peak) && m_pickEvent != static_cast<int32_t>(PickEvent::Trough))
        return false;
    const float seed = snap(ix, iy, m_seedSample);
    if (seed < 0)
        return false;
    horizon->m_sample->m_data[ix][iy] = seed;
    // The horizon's own grid is shared, so each pick of the growth lands in the horizon directly.
    // The seed must be stored before the masks are built below, because they read it as the first
    // pick.
    m_activeSample = horizon->m_sample;
    countPicks();
    for (int32_t jx = 0; jx < nx(); ++jx)
        for (int32_t jy = 0; jy < ny(); ++jy) {
            // Covers the whole grid and not just the window. Earlier picks of this horizon are
            // kept and help to score their neighbours, so a second seed extends the horizon
            // instead of replacing it.
            const bool picked = m_activeSample->m_data[jx][jy] > 0;
            m_pickedMask->put(jx, jy, picked);
            m_scoredMask->put(jx, jy, picked);
            m_score->m_data[jx][jy] = 0;
        }
    m_pickingRunning = true;
    int64_t passes = 0;
    if (m_plainScan)
        growPlain(passes);
    else
        growQueued(passes);
    countPicks();
    // The samples become times before grid_save, because the next seedPick starts again from the
    // times.
    horizon->updateTimeFromSample(m_time0, m_digi);
    grid_save();
    return true;
}

} // namespace Velmora

/*
 * Holds a velocity model as sparse volumes, one column of m_nodeCountZ values per covered grid
 * node, and carries it from node layout through prediction to the sums of an update. Volumes are
 * made on first request by threeD_Get; slowness is stored, velocity is a converted copy. For a
 * pick, profile_VNS_Populate cuts a section out of the volumes, a solver runs on the profile, and
 * an AddSums method spreads the residual back with the corner indices and weights Populate left
 * there. Drafts share volumes until they ask for them and return through install. The mutex is
 * recursive because locked methods call each other.
 */
#include "VNS/TomoVNS.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/DraftInstall.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "VNS/Eikonal3DPropogatorVNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNS_Profile_Base.h"
#include "VNS/VNS_ModelRead.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include <cmath>

#include <algorithm>
#include <optional>
#include <vector>
#include <cstdio>
#include <cstring>
#include <iostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora {

namespace {

const char* const kSource = "VNS/tomovns";

// Whether a text field (marker, length, bytes) can be read at the cursor.
bool textFits(Buffer& buffer)
{
    // The length itself is dropped. What counts is that marker, length and bytes all lie within
    // the buffer, so that the getStdString that follows does not run past the end of a cut file.
    int64_t length = 0;
    return record_countedField(buffer, buffer.m_position, Buffer::StringMagic, 1, length) == RecordField::Fits;
}

// Whether the file holds exactly these bytes (a missing file holds none).
bool fileHolds(const std::string& path, const void* bytes, size_t length)
{
    std::string held;
    // The sizes are compared before the bytes, so memcmp never reads past the shorter of the two.
    // Length 0 is settled without it, because memcmp must not be given a null pointer even for
    // zero bytes.
    return QuandorFileSystem::singleton().ascii_read_text(path, held) && held.size() == length
           && (length == 0 || std::memcmp(held.data(), bytes, length) == 0);
}

// Whether the volume record at the cursor has the column sizes n1 x n2 the model's arrays have:
// a damaged size would otherwise make the reader build a column table of up to a gigabyte.
bool volumeFits(Buffer& buffer, int32_t n1, int32_t n2)
{
    int32_t a = 0, b = 0, c = 0;
    // The third size, the number of levels, is read but not compared, so a volume with another
    // level count passes. interpolateArray and depth_List therefore run only to the smaller of
    // m_nodeCountZ and the volume's own m_length3.
    return Partial3D_Float::record_sizes(buffer, buffer.m_position, a, b, c) && a == n1 && b == n2;
}

} // namespace

// ---- construction --------------------------------------------------------------------------------

TomoVNS::TomoVNS(const std::shared_ptr<Buffer>& record)
{
    m_filesListing = &VNS_ModelRead::stamp;
    unserialize(record);
    // unserialize returns early on a null record, a wrong marker or an unknown version, before it
    // has made a grid or options. These two defaults give such a model an empty grid and empty
    // options all the same.
    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    if (!m_options)
        m_options = DataStore::instance();
    m_modelType = "VNS";
}

TomoVNS::TomoVNS(const std::string& path, const std::shared_ptr<Table>& shotTable,
                 const std::shared_ptr<Table>& stationTable)
    : Model_Base(path, shotTable, stationTable, true)
{
    // The arrays and what is made from them are read under the folder's lock, as the base's
    // files are: a save put in place meanwhile would leave them from another save.
    const OpeningScope opening(*this);
    m_filesListing = &VNS_ModelRead::stamp;
    // A window tries again a few times a second while another run holds the folder: no line each time.
    if (!m_readLater)
        std::cout << "TomoVNS::TomoVNS" << std::endl;
    m_modelType = "VNS";
    if (!m_hasFolder || !m_modelGrid || !m_options) {
        // No model folder here: an empty model on a grid without coverage, so that no array
        // access meets a missing grid. One left for a later reading (another run holds it) is
        // no missing folder: its caller says why.
        if (!m_readLater)
            Errors::handle("no model folder at \"" + path + "\"", __LINE__, kSource);
        if (!m_modelGrid)
            m_modelGrid = std::make_shared<ModelGrid>();
        if (!m_options)
            m_options = DataStore::instance();
        m_nodeCountZ = std::max(1, m_options->value_getInt32("m_nodeCountZ", 10));
        return;
    }
    // The level count comes from the options and has to be set before the volumes are asked for,
    // since newOverCoverage sizes new columns with it. The floor of 1 guarantees the top value,
    // column[0], that depth_List and gather_PredictedPicks_3D read.
    m_nodeCountZ = std::max(1, m_options->value_getInt32("m_nodeCountZ", 10));
    // Refused tables (a repeated ID): the opener drops the model, and the location files the
    // steps below rewrite stay as they are.
    if (!m_refusal.empty())
        return;
    std::cout << "TomoVNS::TomoVNS m_nodeCountZ " << m_nodeCountZ << std::endl;
    // The file comes first because threeD_unserialize empties m_threeD. The requests after it then
    // leave the arrays that were read alone and make only the absent ones, zero-filled over the
    // coverage.
    threeD_read();
    std::cout << "TomoVNS::TomoVNS after threeD_read" << std::endl;
    // "Velocity" is a converted copy made per call: only the slowness it comes from is made here.
    threeD_Get("Slowness");
    threeD_Get("VerticalTime");
    threeD_Get("NodeZ");
    // An opening reads: it writes no location list, whatever lock it holds (the merge's opening
    // brings them in step once it has given the model the merge's locations).
    location_evaluate();
    std::cout << "TomoVNS::TomoVNS after location_reloadAttributes" << std::endl;
    Tools_VNS::vertical_time(this);
}

TomoVNS::TomoVNS(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shotTable,
                 const std::shared_ptr<Table>& stationTable, const std::shared_ptr<ModelGrid>& grid,
                 const std::shared_ptr<Array_Float_1D>& depths)
    : Model_Base(path, name, shotTable, stationTable, grid)
{
    m_filesListing = &VNS_ModelRead::stamp;
    m_modelType = "VNS";
    const auto list = depths ? depths : Array_Float_1D::instance(10);
    // An empty list still gives one level. layColumns then lays no node at all, because its loop
    // over the levels ends at the shorter of the level count and the list.
    m_nodeCountZ = static_cast<int32_t>(std::max<uint64_t>(1, list->length()));
    // The level count has to be in the options before save_base runs: the opening constructor and
    // unserialize take it from there and would otherwise fall back to 10.
    m_options->value_putInt32("m_nodeCountZ", m_nodeCountZ);
    // The same depths serve each column, so the layout step has nothing to do. The nodes follow
    // the surface: a node 50 deep lies at 150 under a surface of 200 and at 70 under one of 120.
    layColumns(list, [](const std::shared_ptr<Array_Float_1D>&, float) {}, false);
    // This has to follow layColumns, because it compares node elevations with the water bottom. On
    // a NodeZ volume still full of zeros the test would pick the wrong nodes.
    setWaterVelocity();
    // One save: no reader finds the new model without its arrays.
    save_within("the new model", [this] {
        save_base();
        threeD_save();
    });
}

TomoVNS::TomoVNS(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shotTable,
                 const std::shared_ptr<Table>& stationTable, const std::shared_ptr<ModelGrid>& grid,
                 int32_t nodeCountZ, double ratio, double baseElevation)
    : Model_Base(path, name, shotTable, stationTable, grid)
{
    m_filesListing = &VNS_ModelRead::stamp;
    m_modelType = "VNS";
    m_nodeCountZ = std::max(1, nodeCountZ);
    m_options->value_putInt32("m_nodeCountZ", m_nodeCountZ);
    std::cout << "TomoVNS::TomoVNS    " << std::endl;

    // The base lies at least 50 below the lowest surface node, covered or not.
    double lowest = 1e30;
    if (const auto elevation = grid_get("Elevation"))
        for (int32_t i = 0; i < elevation->m_length1; ++i)
            for (int32_t j = 0; j < elevation->m_length2; ++j)
                lowest = std::min(lowest, static_cast<double>(elevation->m_data[i][j]));
    // A value still near 1e30 means there was no elevation grid or it had no nodes. The surface
    // then counts as 0, which matches the 0 that layColumns uses without an elevation grid.
    if (lowest > 1e29)
        lowest = 0;
    // With the lowest surface node at 120, a baseElevation of 100 is pulled down to 70, while a
    // baseElevation of 20 is kept, since it already lies deeper than 70.
    const double base = std::min(lowest - 50.0, baseElevation);

    // Exactly m_nodeCountZ entries, so that every column ends on the base.
    auto depths = Array_Float_1D::instance(static_cast<uint64_t>(m_nodeCountZ));
    depths->confirm_length(static_cast<uint64_t>(m_nodeCountZ));
    std::cout << "TomoVNS::TomoVNS   initial arrays " << std::endl;
    layColumns(
        depths,
        [ratio, base](const std::shared_ptr<Array_Float_1D>& list, float e) {
            // The last argument is the height from this column's surface down to the common base,
            // so it differs from column to column. With a surface of 200 and a base of 70 the
            // depths are laid over 130.
            Tools_VNS::depth_flat(list, ratio, static_cast<double>(e) - base);
        },
        true);
    setWaterVelocity();
    // One save: no reader finds the new model without its arrays.
    save_within("the new model", [this] {
        std::cout << "TomoVNS::TomoVNS  call save_base " << std::endl;
        save_base();
        std::cout << "TomoVNS::TomoVNS  call threeD_save " << std::endl;
        threeD_save();
    });
    std::cout << "TomoVNS::TomoVNS  done " << std::endl;
}

// Writes each covered column of NodeZ as surface minus depth and records the lowest and highest
// node in the options. The layout callback may refill the list for each column, so it runs before
// the list is read, and the list holds only the last column's depths afterwards. With a surface of
// 200 and depths 0, 10 and 25 the nodes lie at 200, 190 and 175.
template <typename Layout>
void TomoVNS::layColumns(const std::shared_ptr<Array_Float_1D>& depths, Layout layout, bool progress)
{
    const auto elevation = grid_get("Elevation");
    const auto nodeZ = threeD_Get("NodeZ");
    const auto cover = coverage();
    const int32_t countX = nx();
    const int32_t countY = ny();
    float lowest = 1e10f;
    float highest = -1e10f;
    int64_t covered = 0;
    // The list may be shorter than the columns. Levels past its end are not written and do not
    // enter the recorded range.
    const int32_t levels = std::min<int32_t>(m_nodeCountZ, static_cast<int32_t>(depths->length()));
    for (int32_t i = 0; i < countX; ++i) {
        if (progress && i % 10 == 0)
            std::cout << "TomoVNS::TomoVNS " << " x " << i << "m_modelGrid->nodeCountX() " << countX
                      << " num_cover " << covered << " num_total " << static_cast<int64_t>(i) * countY << std::endl;
        for (int32_t j = 0; j < countY; ++j) {
            if (!cover || !cover->get(i, j) || !nodeZ->m_pData[i][j])
                continue;
            ++covered;
            const float e = elevation ? elevation->get(i, j) : 0.0f;
            layout(depths, e);
            float* column = nodeZ->m_pData[i][j];
            for (int32_t k = 0; k < levels; ++k) {
                column[k] = e - depths->m_data[k];
                lowest = std::min(lowest, column[k]);
                highest = std::max(highest, column[k]);
            }
        }
    }
    if (progress)
        std::cout << "TomoVNS::TomoVNS  total_nodes " << static_cast<int64_t>(m_nodeCountZ) * covered << std::endl;
    m_options->value_putDouble(WG::MinZ, lowest);
    m_options->value_putDouble(WG::MaxZ, highest);
}

TomoVNS::~TomoVNS() = default;

std::shared_ptr<TomoVNS> TomoVNS::instance(const std::string& path, const std::shared_ptr<Table>& shotTable,
                                           const std::shared_ptr<Table>& stationTable)
{
    return std::make_shared<TomoVNS>(path, shotTable, stationTable);
}

// ---- grid helpers --------------------------------------------------------------------------------

int32_t TomoVNS::nx() const
{
    // A missing or empty grid counts as one node, so an array sized with this never has a zero
    // dimension. ny() keeps the same rule for the other direction.
    return m_modelGrid ? std::max(1, m_modelGrid->m_nodeCountX) : 1;
}

int32_t TomoVNS::ny() const
{
    return m_modelGrid ? std::max(1, m_modelGrid->m_nodeCountY) : 1;
}

std::shared_ptr<Array_Bool_2D> TomoVNS::coverage()
{
    // Made once: the name is too long to be held without an allocation, and every pick asks.
    static const std::string name = "RayPath_Coverage";
    if (!m_modelGrid)
        return nullptr;
    return m_modelGrid->arrayBool2D_get(name, false);
}

std::shared_ptr<Partial3D_Float> TomoVNS::newOverCoverage(int32_t countX, int32_t countY,
                                                          const std::shared_ptr<Array_Bool_2D>& mask)
{
    auto array = Partial3D_Float::instance(countX, countY, m_nodeCountZ);
    if (!mask)
        return array;
    // Mask and volume may differ in size. A node outside the mask counts as uncovered and gets no
    // column, and the mask is read only within its own bounds.
    const int32_t mx = std::min(countX, mask->m_length1);
    const int32_t my = std::min(countY, mask->m_length2);
    // The covered columns made zero-filled at once: a volume that is never written (the
    // counts and weights of a fresh analysis) then costs nothing to make.
    array->createZeroColumns([&](int32_t i, int32_t j) { return i < mx && j < my && mask->get(i, j); });
    return array;
}

// ---- arrays --------------------------------------------------------------------------------------

std::shared_ptr<Partial3D_Float> TomoVNS::threeD_Get(const std::string& name)
{
    // The mutex has to be recursive: the branch for "Velocity" calls this method again, and the
    // profile methods call it with the lock already held. A plain mutex would block its own
    // thread.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (name == "Velocity") {
        // Each request clones and converts the whole slowness volume, so writing into the result
        // never reaches the model. Whoever wants to change velocities has to write "Slowness", and
        // a loop should fetch the copy once.
        auto copy = threeD_Get("Slowness")->clone();
        copy->conversion_SlownessVel();
        return copy;
    }
    auto found = m_threeD.find(name);
    if (found != m_threeD.end() && found->second) {
        // A draft writes only arrays of its own: the one it shares with its model is copied
        // at its first look.
        if (m_isDraft) {
            // The comparison is by pointer. Once the draft has cloned or replaced the array, it
            // differs from the one noted in m_draftArrays and is handed out as it stands, so a
            // draft copies each shared array at most once.
            const auto shared = m_draftArrays.find(name);
            if (shared != m_draftArrays.end() && shared->second == found->second)
                found->second = found->second->clone();
        }
        return found->second;
    }
    // An unknown name is no error: it gets a zero-filled volume that stays in the map. A misspelt
    // name therefore reads as zeros and adds an entry that threeD_write stores whenever no list of
    // names is set.
    auto array = newOverCoverage(nx(), ny(), coverage());
    m_threeD[name] = array;
    return array;
}

std::vector<std::string> TomoVNS::threeD_List()
{
    // "Velocity" is listed although m_threeD need not hold it, because threeD_Get derives it from
    // "Slowness" on request.
    std::vector<std::string> names{"Velocity"};
    for (const auto& entry : m_threeD)
        names.push_back(entry.first);
    return names;
}

void TomoVNS::threeD_Remove(const std::string& name)
{
    // Only the map's reference goes. A caller still holding the volume keeps it, and the next
    // threeD_Get under this name makes a new one full of zeros.
    m_threeD.erase(name);
}

void TomoVNS::threeD_Copy(const std::string& from, const std::string& to)
{
    // Both volumes are fetched through threeD_Get, so a missing source is made as zeros first.
    // "Velocity" can serve as the source, but as the target it would be a temporary copy and the
    // model would not change.
    const auto source = threeD_Get(from);
    const auto target = threeD_Get(to);
    target->copy_sparse(source);
}

std::vector<std::string> TomoVNS::depth_List()
{
    // The kept list is judged by its length alone, not by the node elevations behind it. Whoever
    // moves nodes has to clear m_depthList, as install does.
    if (m_depthList.size() == static_cast<size_t>(m_nodeCountZ))
        return m_depthList;
    m_depthList.clear();
    const auto nodeZ = threeD_Get("NodeZ");
    // Each level's range of depths below the column tops, every column read once.
    const int32_t levels = std::min(m_nodeCountZ, nodeZ->m_length3);
    // Bounds::expand inline, call by call the same order: the first value of a level sets both
    // ends (even when not a number), later ones keep an end unless they pass it.
    const auto count = static_cast<size_t>(std::max(levels, 0));
    std::vector<double> lows(count), highs(count);
    bool seen = false;
    for (int32_t i = 0; i < nodeZ->m_length1; ++i)
        for (int32_t j = 0; j < nodeZ->m_length2; ++j) {
            const float* column = nodeZ->m_pData[i][j];
            if (!column)
                continue;
            // Depths are measured from the column's own first node, so columns under a high and a
            // low surface can be compared. Nodes at 200, 190, 175 and at 100, 85, 70 give the
            // ranges 0 to 0, 10 to 15 and 25 to 30.
            const double top = column[0];
            if (!seen) {
                for (size_t k = 0; k < count; ++k)
                    lows[k] = highs[k] = top - column[k];
                seen = true;
                continue;
            }
            size_t k = 0;
#if defined(__SSE2__)
            // Two levels at a time: max/min with the new value first give back the held end when
            // either is not a number, and the held end on a tie, as std::max/std::min do here.
            const __m128d tops = _mm_set1_pd(top);
            for (; k + 2 <= count; k += 2) {
                // This load takes exactly eight bytes, the two floats of the pair, and needs no
                // alignment. A full 16-byte load would run past the end of the column at its last
                // pair.
                const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + k)));
                const __m128d value = _mm_sub_pd(tops, _mm_cvtps_pd(pair));
                _mm_storeu_pd(&highs[k], _mm_max_pd(value, _mm_loadu_pd(&highs[k])));
                _mm_storeu_pd(&lows[k], _mm_min_pd(value, _mm_loadu_pd(&lows[k])));
            }
#endif
            // Takes the last level of an odd count, or all levels where SSE2 is not available,
            // with the same order of arguments as the vector loop.
            for (; k < count; ++k) {
                const double value = top - column[k];
                highs[k] = std::max(highs[k], value);
                lows[k] = std::min(lows[k], value);
            }
        }
    // The loop runs to m_nodeCountZ, not to levels, so that the finished list has the length the
    // test at the top asks for. Levels that NodeZ lacks get a range of 0 to 0.
    for (int32_t k = 0; k < m_nodeCountZ; ++k) {
        Bounds range;
        if (seen && k < levels) {
            range.m_min = lows[static_cast<size_t>(k)];
            range.m_max = highs[static_cast<size_t>(k)];
            range.m_valid = true;
        }
        const int lo = range.m_valid ? static_cast<int>(0.5 + range.m_min) : 0;
        const int hi = range.m_valid ? static_cast<int>(0.5 + range.m_max) : 0;
        char text[96];
        // Levels are numbered from 1 here and depths rounded to whole numbers: the level with
        // index 1 and depths from 10.2 to 14.8 reads "2-(10 to 15)".
        std::snprintf(text, sizeof(text), "%d-(%d to %d)", k + 1, lo, hi);
        m_depthList.emplace_back(text);
    }
    return m_depthList;
}

std::shared_ptr<Bounds> TomoVNS::rangeZ()
{
    // The range is worked out once and kept. Code that writes new values into NodeZ has to reset
    // m_rangeZ, or the old range goes on being returned.
    if (!m_rangeZ)
        m_rangeZ = threeD_Get("NodeZ")->dataRange();
    return m_rangeZ;
}

int64_t TomoVNS::memory()
{
    // Each grid is counted as a full layer of four-byte values over the model grid. Decimated
    // arrays and their coverage masks are not part of the figure.
    int64_t bytes = static_cast<int64_t>(nx()) * ny() * static_cast<int64_t>(m_grids.size()) * 4;
    for (const auto& entry : m_threeD)
        if (entry.second)
            bytes += entry.second->memory();
    return bytes;
}

bool TomoVNS::check_index(const std::shared_ptr<Partial3D_Float>& array, int32_t x, int32_t y)
{
    if (!array)
        return false;
    if (x < 0 || x >= array->m_length1) {
        std::cout << "TomoVNS::check_index ERROR index x " << x << std::endl;
        return false;
    }
    if (y < 0 || y >= array->m_length2) {
        std::cout << "TomoVNS::check_index ERROR index y " << y << std::endl;
        return false;
    }
    // This test has to come after the two bounds tests, because m_pData may only be indexed inside
    // the array. An uncovered node has a null column and ends here.
    if (!array->m_pData[x][y]) {
        std::cout << "TomoVNS::check_index ERROR invalid x " << x << " y " << y << std::endl;
        return false;
    }
    return true;
}

bool TomoVNS::interpolateArray(const std::shared_ptr<Partial3D_Float>& array, float* values, bool check)
{
    if (!array || !values || !m_modelGrid)
        return false;
    // The cell and the fractions are those of the grid's last setWorldCoords call. That call has
    // to come right before this one, with no other point set in between, or the values belong to
    // another place.
    const int32_t iL = m_modelGrid->m_lowerIndexX;
    const int32_t jL = m_modelGrid->m_lowerIndexY;
    const int32_t iU = iL + 1;
    const int32_t jU = jL + 1;
    if (check && (!check_index(array, iL, jL) || !check_index(array, iL, jU) || !check_index(array, iU, jL) ||
                  !check_index(array, iU, jU)))
        return false;
    // Even unchecked, a corner outside the array reads as a missing column, never out of range.
    if (iL < 0 || jL < 0 || iU >= array->m_length1 || jU >= array->m_length2)
        return false;
    const float* a1 = array->m_pData[iL][jL];
    const float* a2 = array->m_pData[iL][jU];
    const float* a3 = array->m_pData[iU][jL];
    const float* a4 = array->m_pData[iU][jU];
    if (!a1 || !a2 || !a3 || !a4)
        return false;
    const float fx = m_modelGrid->m_fractionX;
    const float fy = m_modelGrid->m_fractionY;
    // The weights are products of the distances along the two axes: fx 0.25 and fy 0.5 give 0.375,
    // 0.375, 0.125 and 0.125, which add up to 1. The corner nearest to the point gets the most.
    const float w1 = (1 - fx) * (1 - fy);
    const float w2 = (1 - fx) * fy;
    const float w3 = fx * (1 - fy);
    const float w4 = fx * fy;
    const float sum = w1 + w2 + w3 + w4 + 1e-10f;
    // Where the volume has fewer levels than the model, the entries of values past its end stay as
    // the caller left them, and the result is still true.
    const int32_t levels = std::min(m_nodeCountZ, array->m_length3);
    for (int32_t k = 0; k < levels; ++k)
        values[k] = (w1 * a1[k] + w2 * a2[k] + w3 * a3[k] + w4 * a4[k]) / sum;
    return true;
}

// ---- whole-model operations ----------------------------------------------------------------------

void TomoVNS::checkAllData()
{
    const auto cover = coverage();
    const int32_t countX = nx();
    const int32_t countY = ny();
    for (const auto& entry : m_threeD) {
        const auto& array = entry.second;
        if (!array)
            continue;
        Errors::ok(array->m_length1 == countX, "nx error", __LINE__, kSource);
        Errors::ok(array->m_length2 == countY, "nyerror", __LINE__, kSource);
        int32_t bad1 = 0;
        int32_t bad2 = 0;
        for (int32_t i = 0; i < countX; ++i)
            for (int32_t j = 0; j < countY; ++j) {
                const bool covered = cover && cover->get(i, j);
                const bool present = i < array->m_length1 && j < array->m_length2 && array->m_pData[i][j];
                // Counts covered nodes without a column; the test further down counts columns
                // outside the coverage. Each prints at most 19 lines per array, since the counter
                // is raised before it is compared with 20. Nothing is repaired.
                if (covered && !present && ++bad1 < 20)
                    std::cout << "TomoVNS::checkAllData() bad1 " << "  name  " << entry.first << "  x  " << i
                              << "  y  " << j << std::endl;
                if (!covered && present && ++bad2 < 20)
                    std::cout << "TomoVNS::checkAllData() bad2 " << "  name  " << entry.first << "  x  " << i
                              << "  y  " << j << std::endl;
            }
    }
}

void TomoVNS::apply_template(const std::shared_ptr<Array_Bool_2D>& keep)
{
    if (!keep)
        return;
    if (keep->m_length1 != nx()) {
        std::cout << "TomoVNS::apply_template ERROR nodeCountX" << std::endl;
        return;
    }
    if (keep->m_length2 != ny()) {
        std::cout << "TomoVNS::apply_template ERROR nodeCountY" << std::endl;
        return;
    }
    const auto cover = coverage();
    bool dropped = false;
    // The template can only take coverage away. A node set in keep but not covered in the model
    // stays uncovered, because no column exists for it in the volumes.
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (cover->get(i, j) && !keep->get(i, j)) {
                cover->put(i, j, false);
                dropped = true;
            }
    // Where no node lost its coverage the volumes are left as they are, which spares rebuilding
    // them all and keeps pointers to them current.
    if (!dropped)
        return;
    // A volume cannot give back one column, so each array is rebuilt without the dropped ones.
    for (auto& entry : m_threeD) {
        const auto old = entry.second;
        if (!old)
            continue;
        auto kept = Partial3D_Float::instance(old->m_length1, old->m_length2, old->m_length3);
        // Columns beyond the size of keep are carried over. After this, pointers fetched earlier
        // still refer to the old volumes, so callers have to fetch theirs again.
        for (int32_t i = 0; i < old->m_length1; ++i)
            for (int32_t j = 0; j < old->m_length2; ++j)
                if (old->m_pData[i][j] && !(i < keep->m_length1 && j < keep->m_length2 && !keep->get(i, j)))
                    kept->insert(i, j, old->m_pData[i][j]);
        entry.second = kept;
    }
}

void TomoVNS::setWaterVelocity()
{
    const double vw = m_options ? m_options->value_getDouble_Range(WG::WaterVelocity, 5000, 800, 9000) : 5000;
    if (!grid_exists("WaterBottom"))
        return;
    const auto depth = grid_get("WaterDepth");
    const auto bottom = grid_get("WaterBottom");
    if (!depth || !bottom)
        return;
    const auto slowness = threeD_Get("Slowness");
    const auto nodeZ = threeD_Get("NodeZ");
    // Slowness is held as 1000 / velocity throughout, so a water velocity of 5000 becomes 0.2.
    const float water = static_cast<float>(1000.0 / vw);
    const int32_t countX = std::min({slowness->m_length1, nodeZ->m_length1, depth->m_length1, bottom->m_length1});
    const int32_t countY = std::min({slowness->m_length2, nodeZ->m_length2, depth->m_length2, bottom->m_length2});
    for (int32_t i = 0; i < countX; ++i)
        for (int32_t j = 0; j < countY; ++j) {
            float* s = slowness->m_pData[i][j];
            const float* z = nodeZ->m_pData[i][j];
            // The depth test is written as a negated comparison so that a depth that is not a
            // number is skipped too. Columns with 0.1 or less of water count as land.
            if (!s || !z || !(depth->m_data[i][j] > 0.1f))
                continue;
            // Only nodes strictly above the bottom turn to water. With the bottom at -50 a node at
            // -40 is set, while one at -50 keeps its slowness.
            for (int32_t k = 0; k < m_nodeCountZ; ++k)
                if (z[k] > bottom->m_data[i][j])
                    s[k] = water;
        }
}

// ---- record ---------------------------------------------------------------------------------------

void TomoVNS::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // The order of these writes is the format, and unserialize reads them back in exactly this
    // order. A new field needs a higher RecordVersion and a branch there, so that older records
    // can still be read.
    buffer->putInt32(RecordMagic);
    buffer->putInt32(RecordVersion);
    buffer->putDouble(m_errorSumWeight);
    buffer->putDouble(m_errorSumAbs);
    buffer->putDouble(m_errorSumWeighted);
    buffer->putDouble(m_errorCount);
    serialize_base(buffer);
    threeD_serialize(buffer);
    decimated_serialize(buffer);
}

void TomoVNS::unserialize(const std::shared_ptr<Buffer>& buffer)
{
    // Cleared before the null test, so a null or refused record leaves a model without grids and
    // volumes, not one that still shows the earlier contents.
    m_grids.clear();
    m_threeD.clear();
    if (!buffer)
        return;
    if (record_bytesLeft(*buffer) < 8) {
        Errors::handle("magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != RecordMagic) {
        Errors::handle("magic", __LINE__, kSource);
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version < 1 || version > 3) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    if (version == 1) {
        // Records of version 1 carry no error sums. They start at a tiny value instead of zero, so
        // that a mean formed from them does not divide by zero.
        m_errorSumWeight = m_errorSumAbs = m_errorSumWeighted = m_errorCount = 1e-20;
    } else {
        m_errorSumWeight = buffer->getDouble();
        m_errorSumAbs = buffer->getDouble();
        m_errorSumWeighted = buffer->getDouble();
        m_errorCount = buffer->getDouble();
    }
    unserialize_base(buffer);
    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    if (!m_options)
        m_options = DataStore::instance();
    m_nodeCountZ = std::max(1, m_options->value_getInt32("m_nodeCountZ", 10));
    // Both array blocks begin with a count that the writer always writes.
    if (record_bytesLeft(*buffer) < 4) {
        Errors::handle("record ends early", __LINE__, kSource);
        return;
    }
    // The volumes have to follow the base part, because threeD_unserialize compares their sizes
    // with nx() and ny(), which come from the grid that unserialize_base has just read.
    threeD_unserialize(buffer);
    if (version == 3) {
        if (record_bytesLeft(*buffer) < 4)
            Errors::handle("record ends early", __LINE__, kSource);
        else
            decimated_unserialize(buffer);
    }
}

void TomoVNS::threeD_serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (buffer)
        threeD_write(*buffer);
}

// Out is a Buffer for the record in memory and a RecordStream for the file on disk. Both come from
// the same code, so threeD_unserialize can read either.
template <typename Out> void TomoVNS::threeD_write(Out& out)
{
    if (m_threeD_serializeList.empty()) {
        // The count is written before the entries, so null slots have to be sorted out first. A
        // count that included them would make the reader look for volumes that never follow.
        std::vector<std::pair<std::string, std::shared_ptr<Partial3D_Float>>> entries;
        for (const auto& entry : m_threeD)
            if (entry.second)
                entries.emplace_back(entry.first, entry.second);
        out.putInt32(static_cast<int32_t>(entries.size()));
        for (const auto& entry : entries) {
            out.putStdString(entry.first);
            entry.second->serializeTo(out);
        }
        return;
    }
    // Listed names go through threeD_Get, so a volume removed since it was listed is written as
    // zeros and the count in front stays true.
    const auto names = m_threeD_serializeList;
    out.putInt32(static_cast<int32_t>(names.size()));
    for (const auto& name : names) {
        out.putStdString(name);
        threeD_Get(name)->serializeTo(out);
    }
}

void TomoVNS::threeD_unserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    m_threeD.clear();
    // No bytes at all is a model without arrays (no file yet); a part of a count is a cut file.
    if (record_bytesLeft(*buffer) < 4) {
        if (record_bytesLeft(*buffer) > 0)
            Errors::handle("record ends early", __LINE__, kSource);
        return;
    }
    // A negative count makes the loop end at once and reads as no volumes. A count that is too
    // large is caught at the first entry that does not fit into the remaining bytes.
    const int32_t count = buffer->getInt32();
    for (int32_t n = 0; n < count; ++n) {
        // A cut file keeps the arrays read so far; the count alone never sizes anything.
        if (!textFits(*buffer)) {
            Errors::handle("arrays cut short after " + std::to_string(n) + " of " + std::to_string(count), __LINE__,
                           kSource);
            return;
        }
        const std::string name = buffer->getStdString();
        if (record_bytesLeft(*buffer) < 8) {
            Errors::handle("arrays cut short after " + std::to_string(n) + " of " + std::to_string(count), __LINE__,
                           kSource);
            return;
        }
        // The columns have to match the grid exactly, because the other methods index the volumes
        // with grid node numbers. Reading stops at the first misfit, and the volumes before it
        // stay in the model.
        if (!volumeFits(*buffer, nx(), ny())) {
            Errors::handle("array " + name + " does not fit the model grid", __LINE__, kSource);
            return;
        }
        // A volume its reader refused (the one-column stand-in, not the sizes checked above)
        // stands for nothing, and the bytes after it cannot be placed.
        auto array = Partial3D_Float::instance(buffer);
        if (array->size1() != nx() || array->size2() != ny())
            return;
        // If a name occurs twice in the record, the later volume replaces the earlier one.
        m_threeD[name] = array;
    }
}

void TomoVNS::threeD_serialize_list_add(const std::string& name)
{
    // A name the model does not hold is ignored, so the list never makes a volume by being filled.
    // "Velocity" is normally such a name, being derived and not stored.
    if (m_threeD.count(name))
        m_threeD_serializeList.push_back(name);
}

void TomoVNS::threeD_serialize_list_clear()
{
    // An empty list means all volumes. As long as names are on it, serialize and threeD_save write
    // only those.
    m_threeD_serializeList.clear();
}

bool TomoVNS::threeD_save()
{
    // A model without a folder (a clone) is never saved.
    if (m_path.empty() || !m_hasFolder)
        return m_path.empty();
    // Another process may be reading the file: replace it whole, written straight from the arrays.
    return save_arrays("TomoVNS", [this](const std::string& path) {
        return QuandorFileSystem::singleton().record_save_streamed(path,
                                                                   [this](RecordStream& out) { threeD_write(out); });
    });
}

void TomoVNS::threeD_read()
{
    // Without a path there is no file to read, so the model ends up without volumes instead of
    // keeping those of an earlier reading.
    if (m_path.empty()) {
        m_threeD.clear();
        return;
    }
    const auto buffer = QuandorFileSystem::singleton().buffer_read_file(m_path + "/threed.data");
    threeD_unserialize(buffer);
}

void TomoVNS::decimated_serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    int32_t count = 0;
    for (const auto& entry : m_decimated)
        if (entry.second)
            ++count;
    buffer->putInt32(count);
    for (const auto& entry : m_decimated) {
        if (!entry.second)
            continue;
        buffer->putInt32(entry.first.first);
        buffer->putStdString(entry.first.second);
        entry.second->serialize(buffer);
    }
}

void TomoVNS::decimated_unserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // Arrays read before a cut or a misfit stay in the map, as with the full volumes. Those not
    // read are made as zeros when decimated_get is asked for them.
    m_decimated.clear();
    if (record_bytesLeft(*buffer) < 4)
        return;
    const int32_t count = buffer->getInt32();
    for (int32_t n = 0; n < count; ++n) {
        if (record_bytesLeft(*buffer) < 4) {
            Errors::handle("decimated arrays cut short", __LINE__, kSource);
            return;
        }
        const int32_t d = buffer->getInt32();
        if (!textFits(*buffer)) {
            Errors::handle("decimated arrays cut short", __LINE__, kSource);
            return;
        }
        const std::string name = buffer->getStdString();
        if (record_bytesLeft(*buffer) < 8) {
            Errors::handle("decimated arrays cut short", __LINE__, kSource);
            return;
        }
        // A decimated array has the columns of its decimation's coverage (decimated_coverage).
        if (d < 2 || !volumeFits(*buffer, nx() / d + 2, ny() / d + 2)) {
            Errors::handle("decimated array " + name + " does not fit the model grid", __LINE__, kSource);
            return;
        }
        auto array = Partial3D_Float::instance(buffer);
        if (array->size1() != nx() / d + 2 || array->size2() != ny() / d + 2)
            return;
        m_decimated[{d, name}] = array;
    }
}

// ---- decimated arrays ----------------------------------------------------------------------------

std::shared_ptr<Array_Bool_2D> TomoVNS::decimated_coverage(int32_t d)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The mask is kept per decimation and decides which columns the decimated arrays made later
    // get. A cell counts as covered as soon as one node in it is.
    const auto found = m_decimatedCoverage.find(d);
    if (found != m_decimatedCoverage.end())
        return found->second;
    Errors::ok(d > 1, "decimation < 2", __LINE__, kSource);
    // The cell arithmetic needs a positive decimation; below 1 it works as 1.
    const int32_t step = std::max(1, d);
    const auto cover = coverage();
    // With 101 nodes and a step of 4 the nodes fall into cells 0 to 25, and the mask gets 27, so
    // one is spare. decimated_unserialize tests against the same formula, so both have to change
    // together.
    auto mask = Array_Bool_2D::instance(nx() / step + 2, ny() / step + 2);
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (cover && cover->get(i, j))
                mask->put(i / step, j / step, true);
    m_decimatedCoverage[d] = mask;
    return mask;
}

std::shared_ptr<Partial3D_Float> TomoVNS::decimated_get(int32_t d, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Errors::ok(d > 1, "decimation < 2", __LINE__, kSource);
    // Below 2 there is nothing to thin out, and the caller gets the full volume. Its columns then
    // follow grid nodes, not cells.
    if (d < 2)
        return threeD_Get(name);
    if (name == "Velocity") {
        auto copy = decimated_get(d, "Slowness")->clone();
        copy->conversion_SlownessVel();
        return copy;
    }
    const auto found = m_decimated.find({d, name});
    if (found != m_decimated.end() && found->second)
        return found->second;
    const auto mask = decimated_coverage(d);
    auto array = newOverCoverage(mask->m_length1, mask->m_length2, mask);
    m_decimated[{d, name}] = array;
    return array;
}

bool TomoVNS::decimated_exists(int32_t d, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Velocity is never stored in decimated form, so the question is put to the slowness it would
    // be derived from. Asking makes no array, unlike decimated_get.
    return m_decimated.count({d, name == "Velocity" ? std::string("Slowness") : name}) > 0;
}

void TomoVNS::decimated_get(int32_t d, const std::string& name, const std::shared_ptr<Partial3D_Float>& source)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto target = decimated_get(d, name);
    if (!source || d < 2)
        return;
    for (int32_t I = 0; I < target->m_length1; ++I)
        for (int32_t J = 0; J < target->m_length2; ++J) {
            float* cell = target->m_pData[I][J];
            if (!cell)
                continue;
            for (int32_t k = 0; k < target->m_length3; ++k) {
                double sum = 0;
                int32_t count = 0;
                const int32_t iEnd = std::min(I * d + d - 1, source->m_length1 - 1);
                const int32_t jEnd = std::min(J * d + d - 1, source->m_length2 - 1);
                for (int32_t i = I * d; i <= iEnd; ++i)
                    for (int32_t j = J * d; j <= jEnd; ++j)
                        if (const float* column = source->m_pData[i][j]; column && k < source->m_length3) {
                            sum += column[k];
                            ++count;
                        }
                cell[k] = count > 0 ? static_cast<float>(sum / (1e-20 + 2.0 * count)) : 0.0f;
            }
        }
}

void TomoVNS::takeRead(TomoVNS& fresh)
{
    // std::scoped_lock takes both mutexes without risk of deadlock, even if another thread
    // exchanges the same two models the other way round. The old contents end up in fresh and go
    // with it. A member added to what a reading sets has to be swapped below too, or the model
    // would mix two saves.
    std::scoped_lock lock(m_mutex, fresh.m_mutex);
    using std::swap;
    // What read_base, threeD_read and the table reloads set, and what was worked out from it.
    swap(m_name, fresh.m_name);
    swap(m_options, fresh.m_options);
    swap(m_refusal, fresh.m_refusal);
    swap(m_modelGrid, fresh.m_modelGrid);
    swap(m_grids, fresh.m_grids);
    swap(m_tempGrids, fresh.m_tempGrids);
    swap(m_coarseGrids, fresh.m_coarseGrids);
    swap(m_history, fresh.m_history);
    swap(m_shotTable, fresh.m_shotTable);
    swap(m_stationTable, fresh.m_stationTable);
    swap(m_locations, fresh.m_locations);
    swap(m_locationLines, fresh.m_locationLines);
    swap(m_anisotropyLayers, fresh.m_anisotropyLayers);
    swap(m_threeD, fresh.m_threeD);
    swap(m_nodeCountZ, fresh.m_nodeCountZ);
    swap(m_depthList, fresh.m_depthList);
    swap(m_rangeZ, fresh.m_rangeZ);
    swap(m_decimated, fresh.m_decimated);
    swap(m_decimatedCoverage, fresh.m_decimatedCoverage);
    // The save read is the one this object holds from now on.
    swap(m_saveStamp, fresh.m_saveStamp);
    swap(m_folderStamp, fresh.m_folderStamp);
    swap(m_unsaved, fresh.m_unsaved);
    // The vertical axis weights were worked out on the old node elevations.
    m_axisReady = false;
}

// ---- a worker's copy --------------------------------------------------------------------------

TomoVNS::TomoVNS(DraftTag)
{
    m_filesListing = &VNS_ModelRead::stamp;
    m_isDraft = true;
}

std::shared_ptr<TomoVNS> TomoVNS::draft()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::shared_ptr<TomoVNS> copy(new TomoVNS(DraftTag{}));
    TomoVNS& d = *copy;
    draft_base(d);
    d.m_nodeCountZ = m_nodeCountZ;
    d.m_depthList = m_depthList;
    d.m_rangeZ = m_rangeZ;
    d.m_decimation = m_decimation;
    // Copying the maps copies pointers, not volumes, so a draft is cheap to make. m_threeD is what
    // the draft works on, and m_draftArrays remembers what it was given, which is how threeD_Get
    // recognises a volume that is still shared.
    d.m_threeD = m_threeD;
    d.m_draftArrays = m_threeD;
    d.m_draftGrids = m_grids;
    return copy;
}

void TomoVNS::draft_own()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Volumes are cloned one by one in threeD_Get, whereas this clones all grids at once. It has
    // to run before the draft writes into a grid, or the write would show in the model it came
    // from.
    for (auto& [name, grid] : m_grids)
        if (grid)
            grid = grid->clone();
}

void TomoVNS::install(const TomoVNS& draft)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Both the draft's volumes and the ones it started with are passed, since only the two
    // together show what the draft made its own. "NodeZ" is named because the depth list, the
    // range and the axis weights depend on it.
    const bool nodesMoved = draft_installMap(m_threeD, draft.m_threeD, draft.m_draftArrays, "NodeZ");
    draft_installMap(m_grids, draft.m_grids, draft.m_draftGrids);
    if (nodesMoved) {
        // Worked out from the node elevations the draft replaced.
        m_depthList.clear();
        m_rangeZ.reset();
        m_axisReady = false;
    }
    m_options = draft.m_options;
    m_history = draft.m_history;
    // The draft's save is the one the folder holds now, and this model holds it.
    m_saveStamp = draft.m_saveStamp;
    m_folderStamp = draft.m_folderStamp;
}

// ---- locations -----------------------------------------------------------------------------------

void TomoVNS::location_evaluate()
{
    // location_reloadAttribute appends to these lines, so they are emptied first. Otherwise each
    // evaluation would add a further copy of every location to the list.
    m_locationLines.clear();
    for (const auto& location : m_locations)
        location_reloadAttribute(location);
}

void TomoVNS::location_reloadAttributes(ListsWrite write)
{
    location_evaluate();
    if (!m_path.empty())
        location_store(write);
}

void TomoVNS::location_store(ListsWrite write)
{
    // The text as the file layer's line writer lays it out: each line and a line feed.
    std::string text;
    // This has to match the file that ascii_save writes byte for byte. If the two differed,
    // csvHeld would fail at each opening and the file would be written again every time.
    for (const auto& line : m_locationLines)
        text += line + '\n';
    const auto list = Location::list_toBuffer(m_locations);
    const std::string csvPath = m_path + "/locations.csv";
    const std::string listPath = m_path + "/locations.data";
    const auto csvHeld = [&] { return fileHolds(csvPath, text.data(), text.size()); };
    const auto listHeld = [&] { return fileHolds(listPath, list->m_array, list->m_arrayLength); };
    // Most openings find the lists as they would write them: then the folder is only read.
    if (csvHeld() && listHeld())
        return;
    // Others read the lists, and a save may be putting the model's files in place: they are
    // replaced only by the holder of the folder's lock, each whole. A caller that may not wait
    // gives up at once where the folder is held (a job's opening holds it throughout).
    std::optional<FolderLock::NoWait> noWait;
    if (write == ListsWrite::Later)
        noWait.emplace(FolderLock::NoWait::WritesToo);
    FolderLock lock(m_path, FolderLock::Use::Change);
    noWait.reset(); // the lock only: the writes below are the file layer's, as any other
    if (!lock.locked()) {
        // The reason is remembered and printed again only when it changes, so repeated openings of
        // a held folder give one line. A later success clears it, and the next failure is reported
        // afresh.
        if (lock.failure() != m_locationsUnwritten)
            Errors::printLine("TomoVNS: the location lists of " + m_path +
                              (lock.wouldWait() ? " are left for a later opening: " : " are left as they are: ") + lock.failure());
        m_locationsUnwritten = lock.failure();
        return;
    }
    m_locationsUnwritten.clear();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // Both files are compared again now that the lock is held, since another process may have
    // brought them up to date after the first look. Only the one that still differs is written.
    if (!csvHeld())
        fs.file_replace(csvPath, [&](const std::string& temporary) { return fs.ascii_save(temporary, m_locationLines); });
    if (!listHeld())
        fs.buffer_save_replace(listPath, list, false);
}

void TomoVNS::location_reloadAttribute(const std::shared_ptr<Location>& location)
{
    if (!location) {
        std::cout << "TomoVNS::location_reloadAttribute null " << std::endl;
        return;
    }
    // The old attributes go before any test, so each early return below leaves a location marked
    // as not loaded instead of one with values from an earlier place or model.
    location->m_attributesLoaded = false;
    location->m_arrays.clear();
    location->m_attributes.clear();
    const double x = location->m_x;
    const double y = location->m_y;
    // Besides testing the point, this call sets the cell and fractions that interpolateArray reads
    // from the grid further down. No other point may be set on the grid before those loops are
    // done.
    if (!m_modelGrid || !m_modelGrid->setWorldCoords(x, y)) {
        std::cout << "TomoVNS::location_reloadAttribute error coord " << " " << x << " " << y << std::endl;
        return;
    }
    const int32_t iL = m_modelGrid->m_lowerIndexX;
    const int32_t jL = m_modelGrid->m_lowerIndexY;
    const int32_t iU = iL + 1;
    const int32_t jU = jL + 1;
    const auto cover = coverage();
    if (!cover || !cover->get(iL, jL) || !cover->get(iL, jU) || !cover->get(iU, jL) || !cover->get(iU, jU)) {
        std::cout << "TomoVNS::location_reloadAttribute error ok " << " " << x << " " << y << std::endl;
        return;
    }
    const auto n = static_cast<uint64_t>(m_nodeCountZ);
    for (const auto& entry : m_threeD) {
        auto list = Array_Float_1D::instance(n);
        // The corners have just passed the coverage test, so the reporting checks are turned off.
        // A volume that still lacks one of the columns leaves its list as it was made.
        interpolateArray(entry.second, list->m_data, false);
        location->m_arrays[entry.first] = list;
    }
    const float fx = m_modelGrid->m_fractionX;
    const float fy = m_modelGrid->m_fractionY;
    for (const auto& entry : m_grids) {
        const auto& g = entry.second;
        if (!g || iU >= g->m_length1 || jU >= g->m_length2)
            continue;
        location->m_attributes[entry.first] = (1 - fx) * (1 - fy) * g->m_data[iL][jL] +
                                              (1 - fx) * fy * g->m_data[iL][jU] + fx * (1 - fy) * g->m_data[iU][jL] +
                                              fx * fy * g->m_data[iU][jU];
    }
    const auto elevation = location->m_attributes.find("Elevation");
    // The location's own elevation is replaced by the one from the model's surface grid, or by 0
    // where there is no such grid.
    location->m_z = elevation == location->m_attributes.end() ? 0.0 : elevation->second;

    // The opening makes sure of both arrays; a model made otherwise gets them here.
    if (!location->m_arrays.count("Slowness") || !location->m_arrays.count("NodeZ"))
        return;
    const auto slowness = location->m_arrays["Slowness"];
    const auto nodeZ = location->m_arrays["NodeZ"];
    const auto countFound = location->m_arrays.find("Count");
    const auto count = countFound == location->m_arrays.end() ? nullptr : countFound->second;
    auto velocity = Array_Float_1D::instance(n);
    for (int32_t k = 0; k < m_nodeCountZ; ++k) {
        const float s = slowness->m_data[k];
        // Slowness below 0.001 would mean a velocity above a million. It is given a fixed value
        // just under that, which also avoids dividing by zero in nodes that were never filled. A
        // slowness of 0.2 gives 5000.
        velocity->m_data[k] = s < 0.001f ? 999999.9375f : 1000.0f / s;
    }
    location->m_arrays["Velocity"] = velocity;

    char text[512];
    // snprintf cuts the line at the size of the buffer, so a very long location name is shortened
    // in the list and does not overrun it.
    std::snprintf(text, sizeof(text), "%f, %f, %f, %s", x, y, location->m_z, location->m_name.c_str());
    m_locationLines.emplace_back(text);
    m_locationLines.emplace_back("Node, Elevation, Depth, Velocity, VelChange, Count");
    for (int32_t k = 0; k < m_nodeCountZ; ++k) {
        const float v = velocity->m_data[k];
        // The change is against the node above: 5000 followed by 5200 gives 200. The first node
        // has none above it and shows 0.
        const float change = k == 0 ? 0.0f : v - velocity->m_data[k - 1];
        std::snprintf(text, sizeof(text), "%d, %f, %f, %f, %f, %f", k, nodeZ->m_data[k],
                      nodeZ->m_data[0] - nodeZ->m_data[k], v, change, count ? count->m_data[k] : 0.0f);
        m_locationLines.emplace_back(text);
    }
    m_locationLines.emplace_back(" ");
    // Set only at the end, so a location without slowness or node elevations stays marked as not
    // loaded even though it has some arrays.
    location->m_attributesLoaded = true;
}

// ---- folder and copies ---------------------------------------------------------------------------

bool TomoVNS::saveToPath(const std::string& path, bool keep, std::string& reason)
{
    // The arrays' file goes into the same set as the base's files and the result columns.
    return save_toPath(path, keep, {{"threed.data", [this](RecordStream& out) { threeD_write(out); }}},
                       {"VNS_ResidualGS", "VNS_Residual", "VNS_Error", "VNS_Weight", "VNS_Count"}, reason);
}

void TomoVNS::saveToPath(const std::string& path, bool keep)
{
    // This form has no return value, so it reports a failed save through Errors. Callers that have
    // to react to a failure use the one that returns the reason.
    if (std::string reason; !saveToPath(path, keep, reason))
        Errors::handle("the VNS model could not be saved into " + path + ": " + reason, __LINE__, kSource);
}

std::shared_ptr<TomoVNS> TomoVNS::clone(bool minimal)
{
    // The copy is made by writing the record and reading it back, so it holds exactly what
    // serialize stores. Any earlier list of names is dropped first, so that a full clone gets all
    // volumes; a minimal one gets slowness and node elevations only.
    m_threeD_serializeList.clear();
    if (minimal)
        m_threeD_serializeList = {"Slowness", "NodeZ"};
    auto buffer = Buffer::instance(1000000);
    serialize(buffer);
    // Writing has left the cursor at the end of the record. Without the rewind the new model would
    // find no bytes to read and come out empty.
    buffer->m_position = 0;
    return std::make_shared<TomoVNS>(buffer);
}

// ---- profiles ------------------------------------------------------------------------------------

std::shared_ptr<VNS_Profile_Base> TomoVNS::profile_VNS_Create(int refinement)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::make_shared<VNS_Profile_Base>(m_modelGrid->m_nodeSpacingH, m_nodeCountZ, refinement);
}

bool TomoVNS::profile_VNS_Populate(const std::shared_ptr<VNS_Profile_Base>& profile, double shotX, double shotY,
                                   double receiverX, double receiverY, bool allArrays, bool anisotropy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile)
        return false;
    VNS_Profile_Base& p = *profile;
    // The profile counts as unusable until the last line of the method. A return in between can
    // leave some columns filled and others from the previous pick, so callers have to look at the
    // result before they use it.
    p.Valid = false;
    if (!p.setEndPoints(shotX, shotY, receiverX, receiverY, m_modelGrid->m_nodeSpacingH))
        return false;
    const auto capacity = static_cast<int64_t>(p.CornerWeight1->length());
    // MaxValidX is the index of the last point, not a count, so it has to be below the capacity. A
    // profile of 100 columns takes at most 99 here.
    if (p.MaxValidX >= capacity) {
        std::cout << "TomoVNS::profile_VNS_Populate ERROR " << "profile->MaxValidX " << p.MaxValidX
                  << "array_length " << capacity << std::endl;
        return false;
    }
    const auto cover = coverage();
    // With either volume missing the profile is filled without anisotropy. Going on would let
    // threeD_Get make the missing one as zeros and add it to the model.
    if (anisotropy && (!m_threeD.count("Anisotropy_Azimuth") || !m_threeD.count("Anisotropy_Percent")))
        anisotropy = false;

    // The names and their arrays, fetched once per pick.
    static const std::vector<std::string> basic{"NodeZ", "Slowness"};
    static const std::vector<std::string> withAnisotropy{"NodeZ", "Slowness", "Anisotropy_Azimuth",
                                                         "Anisotropy_Percent"};
    std::vector<std::string> all;
    if (allArrays)
        for (const auto& entry : m_threeD)
            all.push_back(entry.first);
    const std::vector<std::string>& names = allArrays ? all : (anisotropy ? withAnisotropy : basic);

    Errors::ok(p.MaxValidX < static_cast<int64_t>(p.wx->length()), "bad index", __LINE__, kSource);
    Errors::ok(p.MaxValidX < static_cast<int64_t>(p.wy->length()), "bad index", __LINE__, kSource);
    // A path without points needs no model values. The profile is valid and empty, and the loop
    // below is not entered.
    if (p.MaxValidX < 0) {
        p.Valid = true;
        return true;
    }
    // The grid object belongs to the model and remembers the last point set on it. The lock held
    // here keeps other locked methods from moving that point between setWorldCoords and the
    // interpolation.
    ModelGrid& grid = *m_modelGrid;
    const int32_t countX = nx();
    const int32_t countY = ny();
    for (int32_t n = 0; n <= p.MaxValidX; ++n) {
        const double x = p.wx->m_data[n];
        const double y = p.wy->m_data[n];
        if (!grid.setWorldCoords(x, y)) {
            std::cout << "TomoVNS::profile_Populate bad " << "  n " << n << "  profile->MaxValidX " << p.MaxValidX
                      << "  wx[ n ] " << x << "  wy[ n ] " << y << "  BadIndex " << (grid.m_failed ? 1 : 0)
                      << "  WorldInsideGrid " << (grid.m_inside ? 1 : 0) << "  WorldLocationCovered "
                      << (grid.m_covered ? 1 : 0) << "  FloatIndexX " << grid.m_floatIndexX << "  FloatIndexY "
                      << grid.m_floatIndexY << "  LowerIndexX " << grid.m_lowerIndexX << "  LowerIndexY "
                      << grid.m_lowerIndexY << "  BadIndex " << (grid.m_failed ? 1 : 0) << std::endl;
            return false;
        }
        const int32_t x1 = grid.m_lowerIndexX;
        const int32_t y1 = grid.m_lowerIndexY;
        const int32_t x2 = x1 + 1;
        const int32_t y2 = y1 + 1;
        // All four corners have to be inside the grid and covered, because an uncovered corner has
        // no columns to interpolate from. One bad point refuses the whole profile.
        if (x1 < 0 || x2 >= countX || y1 < 0 || y2 >= countY || !cover || !cover->get(x1, y1) ||
            !cover->get(x1, y2) || !cover->get(x2, y1) || !cover->get(x2, y2)) {
            std::cout << "TomoVNS::profile_Populate bad n " << n << "  profile->MaxValidX " << p.MaxValidX
                      << "  x1 " << x1 << "  y1 " << y1 << std::endl;
            return false;
        }
        const float fx = grid.m_fractionX;
        const float fy = grid.m_fractionY;
        // These are weights per axis, not per corner. The corner at x1 and y2 gets CornerWeight1 ·
        // CornerWeight4; with fx 0.25 and fy 0.5 that is 0.75 · 0.5 = 0.375. The AddSums methods
        // multiply them in the same way, so a residual goes back to the nodes the values came
        // from.
        p.CornerWeight1->m_data[n] = 1 - fx;
        p.CornerWeight2->m_data[n] = 1 - fy;
        p.CornerWeight3->m_data[n] = fx;
        p.CornerWeight4->m_data[n] = fy;
        p.CornerIndex1->m_data[n] = x1;
        p.CornerIndex2->m_data[n] = y1;
        p.CornerIndex3->m_data[n] = x2;
        p.CornerIndex4->m_data[n] = y2;
        for (const auto& name : names) {
            const auto rows = p.model_get(name);
            Errors::ok(p.MaxValidX < rows->m_length1, "bad index", __LINE__, kSource);
            const auto found = m_threeD.find(name);
            // The map is read directly where it can be, so a draft that only reads a volume goes
            // on sharing it. threeD_Get would clone it at this point.
            const auto array = found != m_threeD.end() && found->second ? found->second : threeD_Get(name);
            interpolateArray(array, rows->m_data[n], false);
        }
        const float* slowness = p.model_get("Slowness")->m_data[n];
        float* velocity = p.model_get("Velocity")->m_data[n];
        // Velocity is worked out from the slowness interpolated above, not interpolated itself, so
        // the two rows always belong together. The bound for tiny slowness is the same as in
        // location_reloadAttribute.
        for (int32_t k = 0; k < m_nodeCountZ && k < p.NumNodeZ; ++k)
            velocity[k] = slowness[k] < 0.001f ? 999999.94f : 1000.0f / slowness[k];
        for (const auto& entry : m_grids) {
            const auto& g = entry.second;
            if (!g || x2 >= g->m_length1 || y2 >= g->m_length2)
                continue;
            p.data(entry.first)->m_data[n] = g->m_data[x1][y1] * (1 - fx) * (1 - fy) +
                                             g->m_data[x1][y2] * (1 - fx) * fy + g->m_data[x2][y1] * fx * (1 - fy) +
                                             g->m_data[x2][y2] * fx * fy;
        }
    }
    p.Valid = true;
    return true;
}

bool TomoVNS::interpolateArray(const std::shared_ptr<Partial3D_Float>& array, float* values,
                               const std::shared_ptr<ModelGrid_PathPoint>& point)
{
    if (!array || !values || !point)
        return false;
    // The path point brings its own corners and weights, so unlike the other overload this one
    // does not depend on the point last set on the grid.
    const int32_t xl = point->m_lowerIndexX;
    const int32_t xu = point->m_upperIndexX;
    const int32_t yl = point->m_lowerIndexY;
    const int32_t yu = point->m_upperIndexY;
    const auto inside = [&](int32_t i, int32_t j) { return i >= 0 && j >= 0 && i < array->m_length1 && j < array->m_length2; };
    if (!inside(xl, yl) || !inside(xl, yu) || !inside(xu, yl) || !inside(xu, yu))
        return false;
    const float* c11 = array->m_pData[xl][yl];
    const float* c12 = array->m_pData[xl][yu];
    if (!c11 || !c12)
        return false;
    const float* c21 = array->m_pData[xu][yl];
    const float* c22 = array->m_pData[xu][yu];
    if (!c21 || !c22)
        return false;
    const float ex = point->m_weightLowX;
    const float hx = point->m_weightHighX;
    const float fy1 = point->m_weightLowY;
    const float gy2 = point->m_weightHighY;
    // Dividing by the sum makes the result a weighted mean even if the point's weights do not add
    // up to 1. The small constant avoids a division by zero where all of them are zero.
    const float sum = ex * fy1 + ex * gy2 + hx * fy1 + hx * gy2 + 1e-10f;
    const int32_t levels = std::min(m_nodeCountZ, array->m_length3);
    for (int32_t z = 0; z < levels; ++z)
        values[z] = (c11[z] * ex * fy1 + c12[z] * ex * gy2 + c21[z] * hx * fy1 + c22[z] * hx * gy2) / sum;
    return true;
}

// ---- tomography sums -----------------------------------------------------------------------------

namespace {

int32_t pathRowAt(const VNS_Profile_Base& p, int32_t n)
{
    // The first column is taken as row 0 whatever PathRow holds there, and so is a column past the
    // end of PathRow. Callers start at 0, so a negative n is not tested.
    if (n == 0 || n >= static_cast<int32_t>(p.PathRow->length()))
        return 0;
    return p.PathRow->m_data[n];
}

} // namespace

// Adds the share of one path point to the nodes iz1 and iz2 of one grid corner. It writes through
// the m_sum pointers that profile_VNS_AddSums and profile_VNS_AddSums_HR set for their pick, so it
// has to be called from within them, under their lock.
void TomoVNS::addTempSums(int ix, int iy, int iz1, int iz2, float ratio, float residual, float wx, float wy,
                          float weight, float wz1, float wz2)
{
    const char* bad = nullptr;
    if (ix < 0 || ix >= nx())
        bad = "bad ix";
    else if (iy < 0 || iy >= ny())
        bad = "bad iy";
    else if (iz1 < 0 || iz1 >= m_nodeCountZ || iz2 < 0 || iz2 >= m_nodeCountZ)
        bad = "bad iz";
    if (bad || !m_sumWeight) {
        // One report per back-projection: a bad profile would otherwise report once per node.
        if (bad && m_sumBadReports++ == 0)
            Errors::handle(bad, __LINE__, kSource);
        return;
    }
    float* w = m_sumWeight[ix][iy];
    float* c = m_sumChange[ix][iy];
    float* n = m_sumCount[ix][iy];
    float* e = m_sumError[ix][iy];
    // An uncovered corner has no columns, and its share is dropped. It is not handed to the other
    // three corners.
    if (!w || !c || !n || !e)
        return;
    // With wx 0.75, wy 0.5, a weight of 4 and vertical weights 0.6 and 0.4 the shares are 0.9 and
    // 0.6. Change and Error take the share times ratio and residual, so dividing them by Weight
    // gives weighted means. If iz1 and iz2 are the same node, both shares add up there.
    const float l1 = wx * wy * weight * wz1;
    const float l2 = wx * wy * weight * wz2;
    w[iz1] += l1;
    c[iz1] += l1 * ratio;
    n[iz1] += wz1 * ratio;
    e[iz1] += l1 * residual;
    w[iz2] += l2;
    c[iz2] += ratio * l2;
    n[iz2] += ratio * wz2;
    e[iz2] += residual * l2;
}

float TomoVNS::profile_VNS_AddSums(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                                   double tolerance, double offsetWeight, int, bool depthLinear, bool depthSquared,
                                   bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile)
        return 0;
    const VNS_Profile_Base& p = *profile;
    const double predicted = p.ReceiverTime;
    // Both times have to lie between 5 and 20000, which keeps out picks that were not made and
    // rays that were not found. Such a pick changes no sum and returns 0.
    if (observedTime < 5 || observedTime > 20000 || predicted > 20000 || predicted < 5)
        return 0;
    const auto residual = static_cast<float>(observedTime - predicted);
    const float ratio = Tools_VNS::pickRatio(predicted, observedTime);
    // The factor halves when the misfit equals the tolerance: with a tolerance of 10 a misfit of
    // 10 gives 0.5 and one of 90 gives 0.1. The offset factor works alike on the length, so 0.5
    // for both makes a weight of 2.5. The tolerance has to be above zero, or a perfect pick would
    // give 0/0.
    const double t = tolerance / (std::fabs(observedTime - predicted) + tolerance);
    const double o = offsetWeight / (p.Length + offsetWeight);
    auto w = static_cast<float>(o * 10 * t);
    // The columns are looked up again for each pick, because a volume may have been replaced since
    // the last one. The raw pointers stay good for this call, as m_threeD holds the volumes.
    m_sumWeight = threeD_Get("Weight")->m_pData;
    m_sumChange = threeD_Get("Change")->m_pData;
    m_sumCount = threeD_Get("Count")->m_pData;
    m_sumError = threeD_Get("Error")->m_pData;
    m_sumBadReports = 0;
    Errors::ok(static_cast<int64_t>(p.PathRow->length()) >= p.MaxValidX, "Bad index", __LINE__, kSource);
    const int32_t rows = p.NumSampleZ;
    for (int32_t n = 0; n <= p.MaxValidX; ++n) {
        const int32_t r = pathRowAt(p, n);
        if (depthLinear || depthSquared) {
            // The depth modes weight a column by its distance in rows from MaxPathRow, and the
            // offset factor no longer enters. Two rows away the linear mode gives 10/3 · t and the
            // squared one 10/9 · t. Below 0.005 the weight stays at 0.05 · t, the value the curve
            // has reached there.
            double E = 1.0 / (std::abs(p.MaxPathRow - r) + 1);
            if (depthSquared)
                E *= E;
            w = static_cast<float>((E < 0.005 ? 0.05 : 10 * E) * t);
        }
        // A row outside the sample table gets node 0 with vertical weights of 0. The calls below
        // then add nothing, and no special case is needed.
        const bool mapped = r >= 0 && r < rows;
        const int32_t k1 = mapped ? p.SampleUpperNode->m_data[r] : 0;
        const float wz1 = mapped ? p.SampleUpperWeight->m_data[r] : 0;
        const int32_t k2 = mapped ? p.SampleLowerNode->m_data[r] : 0;
        const float wz2 = mapped ? p.SampleLowerWeight->m_data[r] : 0;
        const int32_t x1 = p.CornerIndex1->m_data[n];
        const int32_t y1 = p.CornerIndex2->m_data[n];
        const int32_t x2 = p.CornerIndex3->m_data[n];
        const int32_t y2 = p.CornerIndex4->m_data[n];
        const float lx = p.CornerWeight1->m_data[n];
        const float ly = p.CornerWeight2->m_data[n];
        const float hx = p.CornerWeight3->m_data[n];
        const float hy = p.CornerWeight4->m_data[n];
        addTempSums(x1, y1, k1, k2, ratio, residual, lx, ly, w, wz1, wz2);
        addTempSums(x1, y2, k1, k2, ratio, residual, lx, hy, w, wz1, wz2);
        addTempSums(x2, y2, k1, k2, ratio, residual, hx, hy, w, wz1, wz2);
        addTempSums(x2, y1, k1, k2, ratio, residual, hx, ly, w, wz1, wz2);
    }
    // With a depth mode on, w has been set anew for each column, so the value returned is that of
    // the last one.
    return w;
}

float TomoVNS::profile_VNS_AddSums_HR(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                                      double tolerance, double offsetWeight, int rowWindow)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile)
        return 0;
    const VNS_Profile_Base& p = *profile;
    const double predicted = p.ReceiverTime;
    // The standard window: a failed pick (99999) must not be spread along a stale path.
    if (observedTime < 5 || observedTime > 20000 || predicted > 20000 || predicted < 5)
        return 0;
    const auto residual = static_cast<float>(observedTime - predicted);
    const float ratio = Tools_VNS::pickRatio(predicted, observedTime);
    const double t = tolerance / (std::fabs(observedTime - predicted) + tolerance);
    const double o = offsetWeight / (p.Length + offsetWeight);
    const auto w = static_cast<float>(o * 10 * t);
    m_sumWeight = threeD_Get("Weight")->m_pData;
    m_sumChange = threeD_Get("Change")->m_pData;
    m_sumCount = threeD_Get("Count")->m_pData;
    m_sumError = threeD_Get("Error")->m_pData;
    m_sumBadReports = 0;
    const int32_t rows = p.NumSampleZ;
    // The weight tables have one row for each number of row steps between neighbouring columns. A
    // steeper step than they cover is skipped below.
    const int32_t tableSize = p.WeightCur->m_length1;
    const auto corners = [&](int32_t c, int32_t k1, int32_t k2, float weight, float wz1, float wz2) {
        const int32_t x1 = p.CornerIndex1->m_data[c];
        const int32_t y1 = p.CornerIndex2->m_data[c];
        const int32_t x2 = p.CornerIndex3->m_data[c];
        const int32_t y2 = p.CornerIndex4->m_data[c];
        const float lx = p.CornerWeight1->m_data[c];
        const float ly = p.CornerWeight2->m_data[c];
        const float hx = p.CornerWeight3->m_data[c];
        const float hy = p.CornerWeight4->m_data[c];
        addTempSums(x1, y1, k1, k2, ratio, residual, lx, ly, weight, wz1, wz2);
        addTempSums(x1, y2, k1, k2, ratio, residual, lx, hy, weight, wz1, wz2);
        addTempSums(x2, y2, k1, k2, ratio, residual, hx, hy, weight, wz1, wz2);
        addTempSums(x2, y1, k1, k2, ratio, residual, hx, ly, weight, wz1, wz2);
    };
    // Each turn handles the piece of path between columns n and n + 1, so the loop ends one before
    // MaxValidX.
    for (int32_t n = 0; n < p.MaxValidX; ++n) {
        const int32_t A = pathRowAt(p, n);
        const int32_t B = n + 1 < static_cast<int32_t>(p.PathRow->length()) ? p.PathRow->m_data[n + 1] : 0;
        const int32_t k = std::abs(A - B);
        if (k >= tableSize)
            continue;
        for (int32_t j = 0; j <= k; ++j) {
            // Walks row by row from A to B, in either direction: 4 to 7 visits 4, 5, 6, 7, and 7
            // to 4 visits them backwards. A flat piece has k = 0 and visits its one row.
            const int32_t r = A < B ? A + j : A - j;
            // Keeps only the part of the path near MaxPathRow. With a window of 2 and a MaxPathRow
            // of 10 the rows 8 to 12 count, and the steep parts near the ends are left out.
            if (std::abs(p.MaxPathRow - r) > rowWindow)
                continue;
            const bool mapped = r >= 0 && r < rows;
            const int32_t k1 = mapped ? p.SampleUpperNode->m_data[r] : 0;
            const float wz1 = mapped ? p.SampleUpperWeight->m_data[r] : 0;
            const int32_t k2 = mapped ? p.SampleLowerNode->m_data[r] : 0;
            const float wz2 = mapped ? p.SampleLowerWeight->m_data[r] : 0;
            // Each row's share is split between the two columns by the tables for this number of
            // steps, WeightPrev for column n and WeightCur for column n + 1.
            corners(n, k1, k2, w * p.WeightPrev->m_data[k][j], wz1, wz2);
            corners(n + 1, k1, k2, w * p.WeightCur->m_data[k][j], wz1, wz2);
        }
    }
    return w;
}

float TomoVNS::profile_VNS_AddSums_Anis(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                                        double tolerance, double offsetWeight, int, bool, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile)
        return 0;
    const VNS_Profile_Base& p = *profile;
    const double predicted = p.ReceiverTime;
    if (observedTime < 5 || observedTime - predicted > 50)
        return 0;
    const double t = tolerance / (std::fabs(observedTime - predicted) + tolerance);
    const double o = offsetWeight / (p.Length + offsetWeight);
    const auto w = static_cast<float>(o * t * 10);
    const float ratio = Tools_VNS::pickRatio(predicted, observedTime);
    // A tenth of the path, and at least five columns, is left out at each end. With MaxValidX 200
    // the columns 20 to 179 are used; with 8 the loop has no turn.
    const int32_t margin = std::max(5, p.MaxValidX / 10);
    const auto rowAt = [&](int32_t n) {
        return n >= 0 && n < static_cast<int32_t>(p.PathRow->length()) ? p.PathRow->m_data[n] : 0;
    };
    for (int32_t n = margin; n <= p.MaxValidX - margin - 1; ++n) {
        // Only columns whose two neighbours lie on the same row take part, so that the direction
        // is measured where the path runs level. The margin makes sure that n − 1 exists.
        if (rowAt(n - 1) != rowAt(n + 1))
            continue;
        const int32_t r = rowAt(n);
        const int32_t k = r >= 0 && r < p.NumSampleZ ? p.SampleUpperNode->m_data[r] : 0;
        // The pick is passed to the nodes up to three levels above and below the path, clipped to
        // the model: around node 1 these are nodes 0 to 4.
        for (int32_t z = std::max(0, k - 3); z <= std::min(k + 3, m_nodeCountZ - 1); ++z)
            anisotropy_compute_update_add_pass_1(z, p.wx->m_data[n], p.wy->m_data[n], p.Azimuth, ratio, w);
    }
    ++m_anisotropyPickCount;
    return w;
}

float TomoVNS::profile_VNS_AddSlope(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                                    double tolerance, double)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile || observedTime < 5)
        return 0;
    const VNS_Profile_Base& p = *profile;
    const auto fold = decimated_get(m_decimation, "VNS_SlopeFold");
    const auto sumXX = decimated_get(m_decimation, "VNS_SumXX");
    const auto sumX = decimated_get(m_decimation, "VNS_SumX");
    const auto sumD = decimated_get(m_decimation, "VNS_SumD");
    const auto sumW = decimated_get(m_decimation, "VNS_SumW");
    const auto sumXD = decimated_get(m_decimation, "VNS_SumXD");
    // The misfit is held scaled by 0.001 for the slope sums. The tests below multiply by 1000
    // again, because 50 and the tolerance are in the units of the times.
    const double d = (p.ReceiverTime - observedTime) * 0.001;
    // Three kinds of picks are left out: those more than 50 off, those observed before 20, and
    // those whose path stays in the upper quarter of the levels. With 40 levels the path has to
    // reach row 10.
    if (std::fabs(d) * 1000 > 50 || observedTime < 20 || p.MaxPathRow < m_nodeCountZ / 4)
        return 0;
    const double X = static_cast<float>(p.Length);
    const double b = tolerance / (std::fabs(d) * 1000 + tolerance);
    const int32_t end = std::min<int32_t>(p.MaxValidX, static_cast<int32_t>(p.PathRow->length()) - 1);
    for (int32_t n = 1; n <= end; ++n) {
        const int32_t r = p.PathRow->m_data[n];
        // A sample row can pass the node count with refinement: only node levels take sums.
        if (r <= 5 || std::abs(r - p.MaxPathRow) > 1 || r >= m_nodeCountZ || r >= fold->m_length3)
            continue;
        // Integer division turns a grid node into its decimated cell, the same way
        // decimated_coverage does. With a decimation of 4 node 10 falls into cell 2.
        const int32_t I = p.CornerIndex1->m_data[n] / m_decimation;
        const int32_t J = p.CornerIndex2->m_data[n] / m_decimation;
        if (I < 0 || J < 0 || I >= fold->m_length1 || J >= fold->m_length2 || !fold->m_pData[I][J])
            continue;
        fold->m_pData[I][J][r] = static_cast<float>(fold->m_pData[I][J][r] + 1.0);
        // These are the sums of a weighted straight-line fit of the misfit d over the length X.
        // The slope follows as (W·XD − X·D) / (W·XX − X·X) from the sums of the same names. The
        // fold counts picks without weight.
        sumXX->m_pData[I][J][r] = static_cast<float>(sumXX->m_pData[I][J][r] + X * X * b);
        sumX->m_pData[I][J][r] = static_cast<float>(sumX->m_pData[I][J][r] + X * b);
        sumD->m_pData[I][J][r] = static_cast<float>(sumD->m_pData[I][J][r] + d * b);
        sumW->m_pData[I][J][r] = static_cast<float>(sumW->m_pData[I][J][r] + b);
        sumXD->m_pData[I][J][r] = static_cast<float>(sumXD->m_pData[I][J][r] + X * b * d);
    }
    return static_cast<float>(b);
}

void TomoVNS::analysis_AddError(double residual, double weight)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The sums belong in pairs: weighted residual over weight is the signed mean, absolute
    // residual over count the mean size. Residuals of 4 and −2 with equal weights give 1 and 3.
    m_errorCount += 1;
    m_errorSumWeight += weight;
    m_errorSumWeighted += weight * residual;
    m_errorSumAbs += std::fabs(residual);
}

namespace {

// Clearing and merging both run over these names. A further sum written by addTempSums has to be
// entered here, or it would be carried from one analysis into the next.
const char* const kSums[4] = {"Count", "Change", "Weight", "Error"};
const char* const kSlopeSums[6] = {"VNS_SumXX", "VNS_SumX", "VNS_SumD", "VNS_SumXD", "VNS_SumW", "VNS_SlopeFold"};
const char* const kTableSums[4] = {"VNS_Weight", "VNS_Count", "VNS_Residual", "VNS_Error"};

} // namespace

void TomoVNS::analysis_ClearSums(bool slopeToo)
{
    // threeD_Get makes the volumes that do not exist yet, so after this call all four are there
    // and hold zeros.
    for (const char* name : kSums)
        threeD_Get(name)->clear(0.0f);
    if (slopeToo)
        for (const char* name : kSlopeSums)
            decimated_get(m_decimation, name)->clear(0.0f);
    // Count and weight serve as divisors, so they start just above zero, like the weight and count
    // columns of the tables below. The value is lost as soon as the first pick is added.
    m_errorCount = 1e-20;
    m_errorSumWeight = 1e-20;
    m_errorSumAbs = 0;
    m_errorSumWeighted = 0;
    for (const auto& table : {m_stationTable, m_shotTable}) {
        if (!table)
            continue;
        table->column_cleardouble("VNS_Weight", 1e-10);
        table->column_cleardouble("VNS_Count", 1e-10);
        table->column_cleardouble("VNS_Residual", 0);
        table->column_cleardouble("VNS_Error", 0);
    }
}

void TomoVNS::analysis_AddSums(const std::shared_ptr<TomoVNS>& other, bool slopeToo, bool tablesToo)
{
    if (!other)
        return;
    // The volumes are plain sums, so adding those of two models gives the same as running all
    // their picks through one, apart from rounding. The lock is held only while a volume is
    // fetched, so neither model may take picks meanwhile.
    for (const char* name : kSums)
        threeD_Get(name)->add_sparse(other->threeD_Get(name), 1.0f);
    // The other model is asked for this model's decimation. It has to have gathered its slopes
    // with the same one, otherwise it has no such arrays and contributes zeros.
    if (slopeToo)
        for (const char* name : kSlopeSums)
            decimated_get(m_decimation, name)->add_sparse(other->decimated_get(m_decimation, name), 1.0f);
    m_errorCount += other->m_errorCount;
    m_errorSumWeight += other->m_errorSumWeight;
    m_errorSumAbs += other->m_errorSumAbs;
    m_errorSumWeighted += other->m_errorSumWeighted;
    // If both models hold the same tables, tablesToo has to be false. Adding a column to itself
    // would double it.
    if (tablesToo)
        analysis_AddSums_Geom(other->m_shotTable, other->m_stationTable);
}

void TomoVNS::analysis_AddSums_Geom(const std::shared_ptr<Table>& shotTable, const std::shared_ptr<Table>& stationTable)
{
    for (const char* column : kTableSums)
        if (m_shotTable && shotTable)
            m_shotTable->column_addcolumn(column, shotTable);
    for (const char* column : kTableSums)
        if (m_stationTable && stationTable)
            m_stationTable->column_addcolumn(column, stationTable);
}

void TomoVNS::analysis_AddSums_BothValid(const std::shared_ptr<TomoVNS>& other)
{
    if (!other)
        return;
    // Takes only the four volumes and the error sums. Slope sums and table columns are not merged
    // here.
    for (const char* name : kSums)
        threeD_Get(name)->add_sparse_both_valid(other->threeD_Get(name), 1.0f);
    m_errorCount += other->m_errorCount;
    m_errorSumWeight += other->m_errorSumWeight;
    m_errorSumAbs += other->m_errorSumAbs;
    m_errorSumWeighted += other->m_errorSumWeighted;
}

void TomoVNS::gather_PredictedPicks_VNS(std::shared_ptr<Gather> gather, const std::string& headerName,
                                        bool useEikonal, bool highRes, bool applyShotResidual,
                                        bool applyStationResidual, bool useGaussSeidel, bool anisotropy)
{
    if (!gather)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // One profile serves all traces of the gather. profile_VNS_Populate refills it for each, which
    // is why the result of that call decides whether it may be used.
    const auto profile = profile_VNS_Create(2);
    const auto iterator = Gather_Iterator::instance(gather);
    auto& dictionary = *gather->m_dictionary;
    const int32_t predicted = dictionary.index("Trace", headerName, DataType::Float64);
    const int32_t maxDepth = dictionary.index("Trace", "MaxDepth", DataType::Float64);
    // Finds the header that holds the residual to subtract. Any negative slot, whether -999 or the
    // answer for a missing header, means that nothing is subtracted. The Gauss-Seidel column is
    // preferred when asked for, and the plain residual takes its place if it is absent.
    auto residualSlot = [&](const std::string& table, bool apply) {
        if (!apply)
            return -999;
        if (useGaussSeidel) {
            const int32_t gs = dictionary.index_if_exists(table, "VNS_ResidualGS");
            if (gs >= 0)
                return gs;
        }
        return dictionary.index_if_exists(table, "VNS_Residual");
    };
    const int32_t shotSlot = residualSlot("Shot", applyShotResidual);
    const int32_t stationSlot = residualSlot("Station", applyStationResidual);
    if (!profile || !iterator)
        return;
    while (iterator->next()) {
        const auto& trace = iterator->m_trace;
        const bool populated = profile_VNS_Populate(profile, iterator->m_shotX, iterator->m_shotY,
                                                    iterator->m_stationX, iterator->m_stationY, false, anisotropy);
        // Both headers are set to 0 before anything can fail, so a trace without a prediction
        // shows 0 and not the value of an earlier run.
        trace->putHeader_Double(predicted, 0.0);
        trace->putHeader_Double(maxDepth, 0.0);
        if (!populated)
            continue;
        // This has to run after each Populate, which has just written fresh slowness, and before
        // the shot, which travels through it.
        if (anisotropy)
            profile->anisotropy_convert_model_slowness();
        double time = 0;
        double depth = 0;
        if (useEikonal) {
            // The fast-marching variant traces no ray: its time gets the same residuals and no depth.
            profile->fireShot_Kestrow(static_cast<float>(iterator->m_shotZ - iterator->m_shotDepth));
            profile->setReceiver_Kestrow(static_cast<float>(iterator->m_stationZ - iterator->m_stationDepth));
            time = profile->ReceiverTime;
            depth = -9999;
            if (!std::isfinite(time))
                continue;
        } else {
            profile->fireShot(static_cast<float>(iterator->m_shotZ - iterator->m_shotDepth), false, highRes);
            if (!profile->TimesValid)
                continue;
            profile->setReceiver_Z(static_cast<float>(iterator->m_stationZ - iterator->m_stationDepth));
            // The negated comparison refuses the 99999 of a receiver that was not reached and also
            // a time that is not a number.
            if (!(profile->ReceiverTime < 99999))
                continue;
            time = profile->ReceiverTime;
            depth = profile->MaxPathDepth;
        }
        if (stationSlot >= 0) {
            const double v = trace->getHeader_Double(stationSlot);
            // Residuals of 200 or more in either direction are not applied. A time of 812 with a
            // station residual of 12 and a shot residual of −5 becomes 812 − 12 + 5 = 805.
            if (v > -200 && v < 200)
                time -= v;
        }
        if (shotSlot >= 0) {
            const double v = trace->getHeader_Double(shotSlot);
            if (v > -200 && v < 200)
                time -= v;
        }
        trace->putHeader_Double(predicted, time);
        trace->putHeader_Double(maxDepth, depth);
    }
}

void TomoVNS::gather_PredictedPicks_3D(std::shared_ptr<Gather> gather, const std::string& name)
{
    if (!gather)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto iterator = Gather_Iterator::instance(gather);
    const int32_t slot = gather->m_dictionary->index("Trace", name, DataType::Float64);
    gather->m_dictionary->index("Trace", "MaxDepth", DataType::Float64);
    threeD_Get("NodeZ");
    threeD_Get("Slowness");
    // If the model holds no "Time" volume, threeD_Get makes one of zeros and the stations over
    // covered nodes receive 0.
    const auto time = threeD_Get("Time");
    if (m_modelGrid)
        m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    const int32_t numz = m_nodeCountZ;
    const int32_t numx = m_modelGrid ? m_modelGrid->m_nodeCountX : 0;
    const int32_t numy = m_modelGrid ? m_modelGrid->m_nodeCountY : 0;
    // The first trace is fetched here to get at the shot position. That is why the loop below
    // tests at its end: a plain while would step over this trace.
    if (!m_modelGrid || !iterator || !iterator->next())
        return;

    m_modelGrid->setWorldCoords(iterator->m_shotX, iterator->m_shotY);
    {
        // Prepared for the shot but not fired: the times come from the model's own "Time".
        Eikonal3DPropogatorVNS solver;
        std::cout << "TomoVNS::gather_PredictedPicks_3D shotX " << static_cast<float>(m_modelGrid->m_floatIndexX)
                  << "\n"
                  << "TomoVNS::gather_PredictedPicks_3D shotY " << static_cast<float>(m_modelGrid->m_floatIndexY)
                  << "\n"
                  << "TomoVNS::gather_PredictedPicks_3D numx " << numx << "\n"
                  << "TomoVNS::gather_PredictedPicks_3D numy " << numy << "\n"
                  << "TomoVNS::gather_PredictedPicks_3D numz " << numz << "\n"
                  << "TomoVNS::gather_PredictedPicks_3D call fs\n"
                  << "TomoVNS::gather_PredictedPicks_3D after fs" << std::endl;
    }
    do {
        // A station off the grid or over a column without times keeps its header.
        // The lower node counts even where a corner of the cell is uncovered.
        m_modelGrid->setWorldCoords(iterator->m_stationX, iterator->m_stationY);
        // Written as negated comparisons so that an index that is not a number is refused too. The
        // continue still runs the test at the end of the loop and so moves on to the next trace.
        if (!(m_modelGrid->m_floatIndexX >= 0) || !(m_modelGrid->m_floatIndexY >= 0))
            continue;
        const int32_t i = m_modelGrid->m_lowerIndexX;
        const int32_t j = m_modelGrid->m_lowerIndexY;
        if (i < 0 || j < 0 || i >= time->m_length1 || j >= time->m_length2 || !time->m_pData[i][j])
            continue;
        // Takes the time at the top node of the lower corner's column, without interpolation
        // between corners or down to the station's own elevation.
        iterator->m_trace->putHeader_Double(slot, static_cast<double>(time->m_pData[i][j][0]));
    } while (iterator->next());
}

} // namespace Velmora

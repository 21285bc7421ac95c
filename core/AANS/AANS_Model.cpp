/*
 * Holds an earth model as named 3D arrays of node columns over a map grid, and reads, saves,
 * samples and exports them. Arrays are looked up in memory, then on disk, and are otherwise made
 * as zeros on the nodes the rays cover. For ray work, profile_fill() interpolates the model into a
 * vertical profile, and profile_addSums() spreads a pick's residual back over the nodes along its
 * path. The recursive mutex guards the maps, the grid's last-conversion members and the columns
 * bound for summing. Exports make a dense volume first and then write it row by row.
 */
#include "AANS/AANS_Model.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_GatherPredictThread.h"
#include "AANS/AANS_PathNode.h"
#include "AANS/AANS_Profile.h"

#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DraftInstall.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Numerics/Interpolator_1D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyCornerFile.h"
#include "Seismic/SegyExporter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "AANS/aans_model";

// Errors::ok on the per-pick path: the texts become strings only when a check fails, so a
// passing check allocates nothing.
QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// Six decimals: 0.1 becomes "0.100000". Axis values that pass through the options are rounded to
// this.
std::string formatF(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

// Smallest array record: magic, version and three sizes.
constexpr uint64_t kArrayHeaderBytes = 20;

} // namespace

// ---- construction --------------------------------------------------------------------------------

AANS_Model::AANS_Model(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shotTable,
                       const std::shared_ptr<Table>& stationTable, const std::shared_ptr<ModelGrid>& grid,
                       int32_t nodeCountZ, double maximumZ, double nodeSpacingZ)
    : Model_Base(path, name, shotTable, stationTable, grid)
{
    m_filesListing = &AANS_Model::folderStamp;
    std::cout << "AANS_Model::AANS_Model() AANS_Model 1" << std::endl;
    m_modelType = "ANS";
    Analysis_Decimation = 5;
    m_maximumZ = maximumZ;
    m_nodeSpacingZ = nodeSpacingZ;
    m_nodeCountZ = nodeCountZ;
    // The axis goes into the options before the save, because a model opened from the folder takes
    // its axis from there.
    node_keys_put();
    std::cout << "AANS_Model::AANS_Model() AANS_Model 2" << std::endl;
    // Water goes in before air: the air fill starts from the slowness at the surface and works
    // upwards, so the values beneath must already be in place.
    setWaterVelocity();
    setAirSlowness(1.02f);
    std::cout << "AANS_Model::AANS_Model() AANS_Model 3" << std::endl;
    // One save: no reader finds the new model without its arrays.
    save_within("the new model", [this] {
        save_base();
        threeD_save();
    });
    std::cout << "AANS_Model::AANS_Model() AANS_Model 4" << std::endl;
}

AANS_Model::AANS_Model(const std::string& path, const std::shared_ptr<Table>& shotTable,
                       const std::shared_ptr<Table>& stationTable)
    : Model_Base(path, shotTable, stationTable, true)
{
    // The arrays are read under the folder's lock, as the base's files are: a save put in place
    // meanwhile would leave them from another save.
    const OpeningScope opening(*this);
    m_filesListing = &AANS_Model::folderStamp;
    m_modelType = "ANS";
    Analysis_Decimation = 5;
    if (!m_options)
        m_options = DataStore::instance();
    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    // The order matters: the axis needs the options, and reading the arrays needs the grid,
    // because an array whose column counts differ from nx() and ny() is refused.
    axis_fromOptions();
    threeD_read();
    // This also leaves the model with a "Slowness" array: if none was stored, threeD_Get() makes
    // one of zeros.
    threeD_Get("Slowness")->printRanges("AANS_Model::AANS_Model slow range");
}

AANS_Model::AANS_Model(const std::shared_ptr<Buffer>& buffer)
{
    m_filesListing = &AANS_Model::folderStamp;
    unserialize(buffer);
    m_modelType = "ANS";
    Analysis_Decimation = 5;
}

// Sets up nothing but the listing function; draft() fills in the other members.
AANS_Model::AANS_Model(DraftTag)
{
    m_filesListing = &AANS_Model::folderStamp;
}

AANS_Model::~AANS_Model()
{
    m_decimatedCoverage.clear();
    m_decimated.clear();
    m_threeD_serialize_list.clear();
    m_threeD.clear();
}

std::shared_ptr<AANS_Model> AANS_Model::instance(const std::string& path, const std::shared_ptr<Table>& shotTable,
                                                 const std::shared_ptr<Table>& stationTable)
{
    // Taken before and after: a read that wrote (the first read of a folder adds the columns
    // its tables lack) or met another program's save has no stamp, and is read again next time.
    const std::string before = folderStamp(path);
    auto model = std::make_shared<AANS_Model>(path, shotTable, stationTable);
    if (folderStamp(path) == before)
        model->m_folderStamp = before;
    return model;
}

int32_t AANS_Model::nx() const
{
    // Without a grid the size is 0, so loops over the nodes do nothing.
    return m_modelGrid ? m_modelGrid->m_nodeCountX : 0;
}

int32_t AANS_Model::ny() const
{
    return m_modelGrid ? m_modelGrid->m_nodeCountY : 0;
}

std::shared_ptr<Array_Bool_2D> AANS_Model::coverage()
{
    // Made once: the name is too long to be held without an allocation, and every pick asks.
    static const std::string name = "RayPath_Coverage";
    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    return m_modelGrid->arrayBool2D_get(name, false);
}

void AANS_Model::axis_fromOptions()
{
    if (!m_options)
        m_options = DataStore::instance();
    // The defaults serve options that lack these keys. A spacing of 0 means that there is no
    // usable vertical axis; the sampling methods test for it before they divide.
    m_nodeCountZ = m_options->value_getInt32("m_nodeCountZ", 10);
    m_maximumZ = m_options->value_getDouble("m_maximumZ", 0.0);
    m_nodeSpacingZ = m_options->value_getDouble("m_nodeSpacingZ", 0.0);
    // Every array is sized by the axis: a damaged count must not ask for gigabytes or nothing.
    if (m_nodeCountZ < 1 || m_nodeCountZ > 1000000) {
        Errors::handle("bad m_nodeCountZ", __LINE__, kSource);
        m_nodeCountZ = 10;
    }
}

void AANS_Model::node_keys_put()
{
    if (!m_options)
        m_options = DataStore::instance();
    char text[32];
    std::snprintf(text, sizeof text, "%d", m_nodeCountZ);
    m_options->value_put("m_nodeCountZ", text);
    m_options->value_put("m_maximumZ", formatF(m_maximumZ));
    m_options->value_put("m_nodeSpacingZ", formatF(m_nodeSpacingZ));
}

// ---- record -------------------------------------------------------------------------------------

void AANS_Model::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // The order of these fields is the record's format, and unserialize() reads them in the same
    // order: 8 bytes of magic and version, 32 bytes of sums, the base record, the arrays and last
    // the decimated arrays. A change here has to be matched there and given another version
    // number.
    buffer->putInt32(RecordMagic);
    buffer->putInt32(RecordVersion);
    buffer->putDouble(m_analysisSumWeight);
    buffer->putDouble(m_analysisSumAbsResidual);
    buffer->putDouble(m_analysisSumWeightedResidual);
    buffer->putDouble(m_analysisCount);
    serialize_base(buffer);
    threeD_serialize(buffer);
    decimated_serialize(buffer);
}

void AANS_Model::unserialize(const std::shared_ptr<Buffer>& buffer)
{
    // Everything is emptied first, so that a record refused at any point leaves no array of the
    // former content behind.
    m_grids.clear();
    m_threeD.clear();
    m_decimated.clear();
    m_decimatedCoverage.clear();
    m_elevationList.clear();
    bool good = false;
    // Each length is tested before the bytes are read: 8 for the two leading integers, then 32 for
    // the four doubles.
    if (!buffer || record_bytesLeft(*buffer) < 8) {
        Errors::handle("magic", __LINE__, kSource);
    } else if (buffer->getInt32() != RecordMagic) {
        Errors::handle("magic", __LINE__, kSource);
    } else if (buffer->getInt32() != RecordVersion) {
        // Other versions carry nothing this reader can place: an empty model is safer.
        Errors::handle("bad version", __LINE__, kSource);
    } else if (record_bytesLeft(*buffer) < 32) {
        Errors::handle("short record", __LINE__, kSource);
    } else {
        m_analysisSumWeight = buffer->getDouble();
        m_analysisSumAbsResidual = buffer->getDouble();
        m_analysisSumWeightedResidual = buffer->getDouble();
        m_analysisCount = buffer->getDouble();
        // The base reader reports damage through Errors, so an unchanged count is the sign that
        // the buffer now stands at the start of the arrays.
        const int64_t before = Errors::singleton().count();
        unserialize_base(buffer);
        // The arrays follow the base record only when it was read whole.
        if (Errors::singleton().count() == before) {
            threeD_unserialize(buffer);
            // This version always writes the count of decimated arrays.
            if (record_bytesLeft(*buffer) < 4)
                Errors::handle("record ends early", __LINE__, kSource);
            else
                decimated_unserialize(buffer);
        }
        // This says that the header was accepted. Damage found further on has been reported by
        // then, and the model keeps what was read before it.
        good = true;
    }
    // A refused record gets fresh options, so the axis falls back to its defaults. The checks
    // below make sure that later calls find a grid and both tables, whatever the record held.
    if (!good)
        m_options = DataStore::instance();
    if (!m_options)
        m_options = DataStore::instance();
    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    if (!m_shotTable)
        m_shotTable = Table::instance("Shot", 0);
    if (!m_stationTable)
        m_stationTable = Table::instance("Station", 0);
    axis_fromOptions();
}

// Copies by writing a record and reading it back, so the copy has arrays of its own, unlike a
// draft(). With slownessOnly the list limits threeD_serialize() to that one array; the decimated
// arrays are written in both cases.
std::shared_ptr<AANS_Model> AANS_Model::clone(bool slownessOnly)
{
    m_threeD_serialize_list.clear();
    if (slownessOnly)
        m_threeD_serialize_list.push_back("Slowness");
    auto buffer = Buffer::instance(1000000);
    serialize(buffer);
    // Writing left the position at the end of the record; reading has to start at 0.
    buffer->m_position = 0;
    return std::make_shared<AANS_Model>(buffer);
}

bool AANS_Model::saveToPath(const std::string& path, bool keep, std::string& reason)
{
    if (!path.empty() && !qfs().path_exists(path))
        qfs().path_create(path);
    // The arrays' record goes into the same set as the base's files and the result columns.
    const FolderRecord arrays{"threed.data", [this](RecordStream& out) {
                                  auto buffer = Buffer::instance(10000000);
                                  threeD_serialize(buffer);
                                  // The position tells how many bytes were written; the rest of
                                  // the buffer is spare room.
                                  out.putBytes(buffer->m_array, buffer->m_position);
                              }};
    return save_toPath(path, keep, {arrays},
                       {"AANS_Residual", "AANS_Error", "AANS_DirectVelocity", "AANS_DirectVelocity_Count"}, reason);
}

void AANS_Model::saveToPath(const std::string& path, bool keep)
{
    if (std::string reason; !saveToPath(path, keep, reason))
        Errors::handle("the AANS model could not be saved into " + path + ": " + reason, __LINE__, kSource);
}

int64_t AANS_Model::memory()
{
    // Counts 4 bytes per node for each map grid, plus the arrays held in memory. Decimated arrays
    // and arrays still on disk are not included.
    int64_t bytes = 0;
    for (const auto& [name, grid] : m_grids)
        if (grid)
            bytes += static_cast<int64_t>(nx()) * ny() * 4;
    for (const auto& [name, array] : m_threeD)
        if (array)
            bytes += array->memory();
    return bytes;
}

// ---- a worker's copy --------------------------------------------------------------------------------

std::shared_ptr<AANS_Model> AANS_Model::draft()
{
    // The draft copies the maps but shares the arrays they point to, so a change is kept apart
    // from this model by putting a new array under the name, not by writing into the shared one.
    // m_draftArrays and m_draftGrids keep the maps as they stand now; install() passes them on
    // with the draft's later maps, so that replaced entries can be told from untouched ones.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::shared_ptr<AANS_Model> copy(new AANS_Model(DraftTag{}));
    AANS_Model& d = *copy;
    draft_base(d);
    d.m_maximumZ = m_maximumZ;
    d.m_nodeSpacingZ = m_nodeSpacingZ;
    d.m_nodeCountZ = m_nodeCountZ;
    d.m_elevationList = m_elevationList;
    d.Analysis_Decimation = Analysis_Decimation;
    d.m_threeD = m_threeD;
    d.m_draftArrays = m_threeD;
    d.m_draftGrids = m_grids;
    return copy;
}

void AANS_Model::install(const AANS_Model& draft)
{
    // Locks this model only, so whoever worked on the draft must have finished with it before this
    // call.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    draft_installMap(m_threeD, draft.m_threeD, draft.m_draftArrays);
    draft_installMap(m_grids, draft.m_grids, draft.m_draftGrids);
    m_history = draft.m_history;
    // The draft's save is the one the folder holds now, and this model holds it.
    m_saveStamp = draft.m_saveStamp;
    m_folderStamp = draft.m_folderStamp;
}

std::string AANS_Model::folderStamp(const std::string& path)
{
    namespace fs = std::filesystem;
    // The stamp has one line per file with its relative path, size and modification time, so two
    // stamps are equal when no file was added, removed, resized or touched in between. File
    // contents are not read. A missing folder gives an empty stamp.
    std::error_code error;
    if (path.empty() || !fs::is_directory(path, error))
        return std::string();
    std::vector<std::string> lines;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
    // The calls that take an error code do not throw when a file disappears during the walk.
    // increment() resets the code, so an error from a single file does not end the loop, but a
    // failed step does.
    for (; !error && it != end; it.increment(error)) {
        const fs::path& entry = it->path();
        const std::string name = entry.filename().string();
        const bool hidden = !name.empty() && name[0] == '.';
        // Save sets stage their files in hidden folders; the windows write the profiles themselves.
        if (hidden || (it.depth() == 0 && name == "VerticalProfiles")) {
            // A skipped folder must also be kept from being entered, and that has to be asked for
            // before the next increment. "VerticalProfiles" is skipped at the top level only;
            // deeper down the name has no special meaning.
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error))
            continue;
        const auto size = it->file_size(error);
        const auto time = it->last_write_time(error);
        lines.push_back(fs::relative(entry, path, error).string() + '\t' + std::to_string(size) + '\t' +
                        std::to_string(time.time_since_epoch().count()));
    }
    // Directory order is not fixed, so without sorting the same folder could give two different
    // stamps.
    std::sort(lines.begin(), lines.end());
    std::string stamp;
    for (const std::string& line : lines)
        stamp += line + '\n';
    return stamp;
}

// ---- node axis and model-wide operations ----------------------------------------------------------

std::vector<std::string> AANS_Model::elevation_List()
{
    // The texts run from the top node down: a top of 100, a spacing of 50 and three nodes give
    // "100.000000", "50.000000" and "0.000000". The list is kept between calls and rebuilt when
    // its length differs from the node count.
    if (static_cast<int64_t>(m_elevationList.size()) != m_nodeCountZ) {
        m_elevationList.clear();
        for (int32_t k = 0; k < m_nodeCountZ; ++k)
            m_elevationList.push_back(formatF(m_maximumZ - k * m_nodeSpacingZ));
    }
    return m_elevationList;
}

// Finds the two nodes around an elevation and their weights, which add up to 1. With the top at
// 1000 and a spacing of 100, elevation 750 gives d = 2.5, so nodes 2 and 3 get 0.5 each.
// Elevations above the top are taken as just below it, and those beneath the last node get that
// node with weight 1.
void AANS_Model::compute_index_z(double elevation, int32_t& i1, int32_t& i2, double& w1, double& w2) const
{
    // A model without a spacing has one usable level: the top node.
    if (!(m_nodeSpacingZ > 0)) {
        i1 = i2 = 0;
        w1 = 1;
        w2 = 0;
        return;
    }
    const double d = std::max(1e-6, m_maximumZ - elevation) / m_nodeSpacingZ;
    // Tested before the cast below, because a d far beyond the axis may not fit into an int32_t.
    if (!(d < static_cast<double>(m_nodeCountZ))) {
        i1 = i2 = m_nodeCountZ - 1;
        w1 = 1;
        w2 = 0;
        return;
    }
    i1 = static_cast<int32_t>(d);
    i2 = i1 + 1;
    w2 = d - i1;
    w1 = 1 - w2;
    // Between the last node and one spacing below it d passes the test above, yet i2 is off the
    // axis: with 10 nodes, d = 9.4 gives i2 = 10. The last node then takes the whole weight.
    if (i2 >= m_nodeCountZ) {
        i1 = i2 = m_nodeCountZ - 1;
        w1 = 1;
        w2 = 0;
    }
}

void AANS_Model::checkAllData()
{
    // Compares each array with the coverage: a covered node should have a column (numBad1 counts
    // those that lack one) and an uncovered node should have none (numBad2). It reports and
    // repairs nothing.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto mask = coverage();
    for (const auto& [name, array] : m_threeD) {
        if (!array)
            continue;
        Errors::ok(array->size1() == nx(), "nx error", __LINE__, kSource);
        Errors::ok(array->size2() == ny(), "nyerror", __LINE__, kSource);
        int64_t numBad1 = 0;
        int64_t numBad2 = 0;
        for (int32_t i = 0; i < nx(); ++i)
            for (int32_t j = 0; j < ny(); ++j) {
                // The array's own lengths are tested too, since the size checks above report a
                // wrong size but do not stop the loop.
                const bool held = i < array->m_length1 && j < array->m_length2 && array->m_pData[i][j];
                if (mask->get(i, j) && !held)
                    ++numBad1;
                if (!mask->get(i, j) && held)
                    ++numBad2;
            }
        if (numBad1 > 0 || numBad2 > 0)
            std::cout << "AANS_Model::checkAllData() ========= ERROR ============ " << "  name  " << name
                      << "  numBad1  " << numBad1 << "  numBad2  " << numBad2 << std::endl;
    }
}

// Gives the nodes above the surface a slowness that grows upwards by the factor, up to 2.5. With
// the surface between nodes 3 and 4, s[4] = 0.5, smaller values above and a factor of 1.02, node 3
// becomes 0.5, node 2 becomes 0.51 and node 1 becomes 0.5202. A value that is already larger
// stays, within the cap.
void AANS_Model::setAirSlowness(float factor)
{
    auto slowness = threeD_Get("Slowness");
    const auto mask = coverage();
    const auto elevation = grid_get("Elevation");
    if (!(m_nodeSpacingZ > 0) || slowness->m_length3 < m_nodeCountZ)
        return;
    bool badI1 = false;
    bool badI2 = false;
    const int32_t n1 = std::min(nx(), slowness->m_length1);
    const int32_t n2 = std::min(ny(), slowness->m_length2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            float* s = slowness->m_pData[i][j];
            if (!s || !mask->get(i, j))
                continue;
            // The surface as a fractional node index: a top of 1000, a surface at 750 and a
            // spacing of 100 give 2.5, between nodes 2 and 3. It has to stay below nodeCountZ - 1,
            // because the node beneath the surface is read as well.
            const double d = (m_maximumZ - elevation->get(i, j)) / m_nodeSpacingZ;
            // Reported once per call: a surface outside the axis is a model fault, not a per-node one.
            if (!(d >= 0) || d >= m_nodeCountZ - 1) {
                badI1 = badI1 || !(d >= 0);
                badI2 = badI2 || d >= m_nodeCountZ - 1;
                continue;
            }
            const int32_t i1 = static_cast<int32_t>(d);
            const int32_t i2 = i1 + 1;
            // The node just above the surface gets at least the slowness of the node just below
            // it.
            s[i1] = std::max(s[i2], s[i1]);
            // Runs from the surface to the top, as each node is derived from the finished value
            // beneath it.
            for (int32_t k = i1 - 1; k >= 0; --k)
                s[k] = std::min(2.5f, std::max(s[k], factor * s[k + 1]));
        }
    Errors::ok(!badI1, "bad i1", __LINE__, kSource);
    Errors::ok(!badI2, "bad i2", __LINE__, kSource);
}

void AANS_Model::setWaterVelocity()
{
    // The clamp keeps the division below in range whatever the options hold. The default of 5000
    // gives a slowness of 1000 / 5000 = 0.2.
    const double v = std::clamp(m_options ? m_options->value_getDouble(WG::WaterVelocity, 5000) : 5000.0, 800.0, 9000.0);
    // Fetched before the early returns, so the array exists after this call even in a model
    // without water grids.
    auto slowness = threeD_Get("Slowness");
    const auto bottomEntry = m_grids.find("WaterBottom");
    if (bottomEntry == m_grids.end() || !bottomEntry->second)
        return;
    const auto bottom = bottomEntry->second;
    const auto depthEntry = m_grids.find("WaterDepth");
    if (depthEntry == m_grids.end() || !depthEntry->second)
        return;
    const auto depth = depthEntry->second;
    const auto mask = coverage();
    const float value = static_cast<float>(1000.0 / v);
    const int32_t n1 = std::min(nx(), slowness->m_length1);
    const int32_t n2 = std::min(ny(), slowness->m_length2);
    const int32_t nz = std::min(m_nodeCountZ, slowness->m_length3);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            float* s = slowness->m_pData[i][j];
            // Cells with 0.1 or less of water are treated as dry and keep their slowness.
            if (!s || !mask->get(i, j) || !(depth->get(i, j) > 0.1f))
                continue;
            const double wb = bottom->get(i, j);
            // Fills each node above the water bottom, including those above the water surface;
            // setAirSlowness() is the step that treats the nodes over the surface, and it comes
            // after this one.
            for (int32_t k = 0; k < nz; ++k)
                if (m_maximumZ - k * m_nodeSpacingZ > wb)
                    s[k] = value;
        }
}

// ---- named arrays -------------------------------------------------------------------------------

std::string AANS_Model::fileName_3D_array(const std::string& name)
{
    // An empty result means that the array can have no file: the model has no folder, or the name
    // does not do as a file name. Callers test for it before they touch the disk. Otherwise the
    // "3D" folder is made if it is missing, even when the caller only asks whether a file exists.
    if (m_path.empty() || !m_hasFolder || !QuandorFileSystem::name_valid(name))
        return std::string();
    const std::string folder = m_path + "/3D";
    if (!qfs().path_exists(folder))
        qfs().path_create(folder);
    return folder + "/" + name;
}

std::shared_ptr<Partial3D_Float> AANS_Model::threeD_Temp()
{
    // Covered nodes get a column of zeros and the others get none. That missing column is what the
    // loops over m_pData test to skip a node.
    auto array = Partial3D_Float::instance(nx(), ny(), m_nodeCountZ);
    const auto mask = coverage();
    std::vector<float> zeros(static_cast<size_t>(m_nodeCountZ), 0.0f);
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (mask->get(i, j))
                array->insert(i, j, zeros.data());
    return array;
}

// Looks in memory, then for a file in the "3D" folder, and otherwise makes an array of zeros. The
// result is kept under the name, so asking for an unknown name adds it to the model; use
// threeD_Exists() to ask without that effect. "Velocity" is not stored: each call converts a clone
// of "Slowness", so writing into the result does not change the model.
std::shared_ptr<Partial3D_Float> AANS_Model::threeD_Get(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (name == "Velocity") {
        auto copy = threeD_Get("Slowness")->clone();
        copy->conversion_SlownessVel();
        return copy;
    }
    const auto held = m_threeD.find(name);
    if (held != m_threeD.end() && held->second)
        return held->second;
    const std::string file = fileName_3D_array(name);
    // A file of length zero counts as absent, here as in threeD_Exists() and threeD_List().
    if (!file.empty() && qfs().file_exists(file) && qfs().file_length(file) > 0) {
        auto buffer = qfs().buffer_read_file(file);
        if (buffer) {
            buffer->m_position = 0;
            auto array = Partial3D_Float::instance(buffer);
            m_threeD[name] = array;
            return array;
        }
    }
    auto array = threeD_Temp();
    m_threeD[name] = array;
    return array;
}

// Creates no array, unlike threeD_Get(). "Velocity" is reported as present because it can be
// derived at any time.
bool AANS_Model::threeD_Exists(const std::string& name)
{
    if (name == "Velocity" || m_threeD.count(name))
        return true;
    const std::string file = fileName_3D_array(name);
    return !file.empty() && qfs().file_exists(file) && qfs().file_length(file) > 0;
}

// Lists "Velocity" first, then the arrays in memory, then files that are not in memory yet, so
// that a name both loaded and on disk appears once.
std::vector<std::string> AANS_Model::threeD_List()
{
    std::vector<std::string> names{"Velocity"};
    for (const auto& entry : m_threeD)
        names.push_back(entry.first);
    if (m_path.empty() || !m_hasFolder)
        return names;
    const std::string folder = m_path + "/3D";
    if (!qfs().path_exists(folder))
        qfs().path_create(folder);
    for (const auto& file : qfs().files_qt(folder, ""))
        if (!m_threeD.count(file) && qfs().file_length(folder + "/" + file) > 0)
            names.push_back(file);
    return names;
}

void AANS_Model::threeD_Remove(const std::string& name)
{
    // Drops the array from memory only. If the "3D" folder has a file of that name, the next
    // threeD_Get() reads it again.
    m_threeD.erase(name);
}

void AANS_Model::threeD_Copy(const std::string& from, const std::string& to)
{
    auto source = threeD_Get(from);
    auto target = threeD_Get(to);
    target->copy_sparse(source);
}

void AANS_Model::threeD_Put(const std::string& name, const std::shared_ptr<Partial3D_Float>& array)
{
    // A null array is ignored, so the one held under the name stays.
    if (!array)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_threeD[name] = array;
}

bool AANS_Model::threeD_save()
{
    // A model without a folder has nothing to write, which counts as success.
    if (m_path.empty() || !m_hasFolder)
        return true;
    return save_arrays("AANS_Model", [this](const std::string& path) {
        auto buffer = Buffer::instance(10000000);
        threeD_serialize(buffer);
        // Windows of other processes may be reading the arrays while the job saves them.
        return qfs().buffer_save_replace(path, buffer, true);
    });
}

void AANS_Model::threeD_read()
{
    if (m_path.empty() || !m_hasFolder)
        return;
    auto buffer = qfs().buffer_read_file(m_path + "/threed.data");
    // A file that cannot be read becomes an empty buffer, which threeD_unserialize() takes as a
    // model without arrays and not as damage.
    if (!buffer)
        buffer = Buffer::instance(0);
    buffer->m_position = 0;
    threeD_unserialize(buffer);
}

void AANS_Model::threeD_serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // An empty list means that all arrays are written. The count goes first and has to match the
    // records after it, so null entries are left out of the count just as they are left out of the
    // loop.
    if (m_threeD_serialize_list.empty()) {
        int32_t count = 0;
        for (const auto& entry : m_threeD)
            count += entry.second ? 1 : 0;
        buffer->putInt32(count);
        for (const auto& [name, array] : m_threeD)
            if (array) {
                buffer->putStdString(name);
                array->serialize(buffer);
            }
        return;
    }
    const auto list = m_threeD_serialize_list;
    // With a list, exactly the listed names are written, in list order. They go through
    // threeD_Get(), so one that is no longer in memory is loaded or made as zeros, and the count
    // still holds.
    buffer->putInt32(static_cast<int32_t>(list.size()));
    for (const auto& name : list) {
        buffer->putStdString(name);
        threeD_Get(name)->serialize(buffer);
    }
}

// Reads one name and its array, and checks both before anything large is allocated. The checks
// look ahead at offsets from the current position; reading starts once the name's length, the
// array's magic and its sizes have passed. The plain and the decimated arrays share this record
// form and differ in the column counts expected.
bool AANS_Model::readArrayEntry(const std::shared_ptr<Buffer>& buffer, int32_t n1, int32_t n2, std::string& name,
                                std::shared_ptr<Partial3D_Float>& array)
{
    int64_t length = 0;
    if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits)
        return false;
    // The array starts after the name's 8-byte length field and its text: with the position at 100
    // and an 8-letter name, at 116. The sum is unsigned 64-bit, and a negative length is taken as
    // 0.
    const uint64_t after = buffer->m_position + 8 + static_cast<uint64_t>(std::max<int64_t>(length, 0));
    if (record_bytesLeftAt(*buffer, after) < kArrayHeaderBytes || buffer->getInt32(after) != Partial3D_Float::Magic)
        return false;
    // The array has the columns n1 x n2 its caller knows: damaged sizes would make the reader
    // build a column table of up to a gigabyte.
    int32_t s1 = 0, s2 = 0, s3 = 0;
    if (!Partial3D_Float::record_sizes(*buffer, after, s1, s2, s3) || s1 != n1 || s2 != n2)
        return false;
    // From here on the calls move the buffer's position, first past the name and then past the
    // array.
    name = buffer->getStdString();
    const int64_t before = Errors::singleton().count();
    array = Partial3D_Float::instance(buffer);
    // The array reader reported a damaged record; the bytes after it cannot be placed.
    return Errors::singleton().count() == before;
}

void AANS_Model::threeD_unserialize(const std::shared_ptr<Buffer>& buffer)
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
    const int32_t count = buffer->getInt32();
    if (count <= 0)
        return;
    // An entry takes at least 28 bytes, 8 for the name's length and 20 for the array's header. A
    // count that the remaining bytes cannot hold is refused before the loop starts.
    if (!record_fits(*buffer, count, 8 + kArrayHeaderBytes)) {
        Errors::handle("bad array count", __LINE__, kSource);
        return;
    }
    for (int32_t n = 0; n < count; ++n) {
        std::string name;
        std::shared_ptr<Partial3D_Float> array;
        // The entries have no index, so after a bad one the next cannot be found. Reading stops
        // there, and the arrays read before it stay in the model.
        if (!readArrayEntry(buffer, nx(), ny(), name, array)) {
            Errors::handle("bad array record", __LINE__, kSource);
            return;
        }
        m_threeD[name] = array;
    }
}

void AANS_Model::threeD_serialize_list_add(const std::string& name)
{
    // Adds only names that are in memory at this moment; a name that exists just as a file is left
    // out.
    if (m_threeD.count(name))
        m_threeD_serialize_list.push_back(name);
}

void AANS_Model::threeD_serialize_list_clear()
{
    m_threeD_serialize_list.clear();
}

// ---- decimated arrays -----------------------------------------------------------------------------

bool AANS_Model::decimated_exists(int32_t factor, const std::string& name)
{
    // The decimated velocity is derived from the slowness on demand, so it exists when the
    // slowness does.
    const std::string key = name == "Velocity" ? "Slowness" : name;
    return m_decimated.count({factor, key}) > 0;
}

std::shared_ptr<Array_Bool_2D> AANS_Model::decimated_coverage(int32_t factor)
{
    // A coarse cell is covered as soon as one of the fine nodes in it is. With nx = 23 and a
    // factor of 5 the mask has 23 / 5 + 2 = 6 cells in that direction, while the highest one used
    // is 22 / 5 = 4; the spare cells stay uncovered. decimated_unserialize() expects the same
    // sizes, so both have to change together.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto held = m_decimatedCoverage.find(factor);
    if (held != m_decimatedCoverage.end() && held->second)
        return held->second;
    Errors::ok(factor > 1, "decimation < 2", __LINE__, kSource);
    // A factor below 1 would divide by zero; it maps the grid one to one.
    const int32_t f = std::max(1, factor);
    auto mask = Array_Bool_2D::instance(nx() / f + 2, ny() / f + 2);
    const auto full = coverage();
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (full->get(i, j))
                mask->put(i / f, j / f, true);
    m_decimatedCoverage[factor] = mask;
    return mask;
}

std::shared_ptr<Partial3D_Float> AANS_Model::decimated_get(int32_t factor, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A factor below 2 means no decimation: the fault is reported and the full array is returned,
    // so the caller still has something to work with.
    if (factor < 2) {
        Errors::handle("decimation < 2", __LINE__, kSource);
        return threeD_Get(name);
    }
    if (name == "Velocity") {
        auto copy = decimated_get(factor, "Slowness")->clone();
        copy->conversion_SlownessVel();
        return copy;
    }
    const auto held = m_decimated.find({factor, name});
    if (held != m_decimated.end() && held->second)
        return held->second;
    // The new array takes its shape from the coarse mask and has zero columns on covered cells, as
    // threeD_Temp() does on the full grid.
    const auto mask = decimated_coverage(factor);
    auto array = Partial3D_Float::instance(mask->m_length1, mask->m_length2, m_nodeCountZ);
    std::vector<float> zeros(static_cast<size_t>(m_nodeCountZ), 0.0f);
    for (int32_t i = 0; i < mask->m_length1; ++i)
        for (int32_t j = 0; j < mask->m_length2; ++j)
            if (mask->get(i, j))
                array->insert(i, j, zeros.data());
    m_decimated[{factor, name}] = array;
    return array;
}

std::shared_ptr<Partial3D_Float> AANS_Model::decimated_get(int32_t factor, const std::string& name,
                                                           const std::string& fullName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto a = decimated_get(factor, name);
    if (factor < 2)
        return a;
    auto f = threeD_Get(fullName);
    const int32_t nz = std::min(a->m_length3, f->m_length3);
    std::vector<double> sum(static_cast<size_t>(nz));
    for (int32_t bi = 0; bi < a->m_length1; ++bi)
        for (int32_t bj = 0; bj < a->m_length2; ++bj) {
            float* column = a->m_pData[bi][bj];
            if (!column)
                continue;
            std::fill(sum.begin(), sum.end(), 0.0);
            int32_t count = 0;
            // Coarse cell bi stands for the fine indices bi * factor to bi * factor + factor - 1,
            // cut off at the array's end: with factor 5 and 23 nodes, cell 4 reads 20 to 22. A
            // spare cell past the end has an empty range. The 64-bit product cannot overflow.
            const int64_t i0 = static_cast<int64_t>(bi) * factor;
            const int64_t j0 = static_cast<int64_t>(bj) * factor;
            for (int64_t i = i0; i <= std::min<int64_t>(i0 + factor - 1, f->m_length1 - 1); ++i)
                for (int64_t j = j0; j <= std::min<int64_t>(j0 + factor - 1, f->m_length2 - 1); ++j) {
                    const float* full = f->m_pData[i][j];
                    if (!full)
                        continue;
                    ++count;
                    for (int32_t k = 0; k < nz; ++k)
                        sum[k] += full[k];
                }
            for (int32_t k = 0; k < nz; ++k)
                column[k] = count > 0 ? static_cast<float>(sum[k] / (1e-20 + 2.0 * count)) : 0.0f;
        }
    return a;
}

void AANS_Model::decimated_serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    int32_t count = 0;
    for (const auto& entry : m_decimated)
        count += entry.second ? 1 : 0;
    buffer->putInt32(count);
    for (const auto& [key, array] : m_decimated)
        if (array) {
            // The factor goes before the name, so that the name and array behind it have the form
            // that readArrayEntry() expects.
            buffer->putInt32(key.first);
            buffer->putStdString(key.second);
            array->serialize(buffer);
        }
}

void AANS_Model::decimated_unserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    m_decimated.clear();
    // The coarse coverage is not part of the record; decimated_coverage() builds it again from the
    // full coverage when asked.
    m_decimatedCoverage.clear();
    if (record_bytesLeft(*buffer) < 4)
        return;
    const int32_t count = buffer->getInt32();
    if (count <= 0)
        return;
    // Here an entry takes at least 32 bytes: 4 for the factor, 8 for the name's length and 20 for
    // the array's header.
    if (!record_fits(*buffer, count, 12 + kArrayHeaderBytes)) {
        Errors::handle("bad decimated count", __LINE__, kSource);
        return;
    }
    for (int32_t n = 0; n < count; ++n) {
        if (record_bytesLeft(*buffer) < 4) {
            Errors::handle("bad decimated record", __LINE__, kSource);
            return;
        }
        const int32_t factor = buffer->getInt32();
        std::string name;
        std::shared_ptr<Partial3D_Float> array;
        // A decimated array has the columns of its factor's coverage (decimated_coverage).
        const int32_t f = std::max(1, factor);
        if (!readArrayEntry(buffer, nx() / f + 2, ny() / f + 2, name, array)) {
            Errors::handle("bad decimated record", __LINE__, kSource);
            return;
        }
        m_decimated[{factor, name}] = array;
    }
}

// ---- sampling -----------------------------------------------------------------------------------

std::shared_ptr<Array_Float_2D> AANS_Model::slice(const std::string& name, double depth)
{
    // The slice follows the surface at a fixed depth below it; it is not a level plane. Velocity
    // is derived while the slowness is sampled, which saves converting a copy of the whole array.
    const bool velocity = name == "Velocity";
    auto array = threeD_Get(velocity ? "Slowness" : name);
    const auto sample = [&](int32_t i, int32_t j, float x) {
        return velocity ? Partial3D_Float::fractionalSample(array->m_pData[i][j], array->m_length3, x,
                                                            Partial3D_Float::velocityOf)
                        : array->get_fractionalIndex(i, j, x);
    };
    Interpolator_EmptyGrid interpolator(nx(), ny());
    const auto mask = coverage();
    const auto elevation = grid_get("Elevation");
    if (m_nodeSpacingZ > 0)
        for (int32_t i = 0; i < std::min(nx(), array->m_length1); ++i)
            for (int32_t j = 0; j < std::min(ny(), array->m_length2); ++j) {
                if (!mask->get(i, j) || !array->m_pData[i][j])
                    continue;
                // With a top of 1000, a surface at 900 and a depth of 150, the elevation is 750,
                // and a spacing of 100 puts it at index 2.5.
                const double z = (m_maximumZ - (elevation->get(i, j) - depth)) / m_nodeSpacingZ;
                interpolator.add(i, j, sample(i, j, static_cast<float>(z)), 1.0f);
            }
    // The nodes without a sample get their values from the interpolator, so the map returned has
    // no holes where the coverage has them.
    return interpolator.finish(12, false);
}

// One node level as a map, without interpolation: nodes that have no column show 0. A level
// outside the array gives null, so the caller has to test the result.
std::shared_ptr<Array_Float_2D> AANS_Model::threeD_level(const std::string& name, int32_t k)
{
    const bool velocity = name == "Velocity";
    auto array = threeD_Get(velocity ? "Slowness" : name);
    if (k < 0 || k >= array->m_length3)
        return nullptr;
    auto level = Array_Float_2D::instance(array->m_length1, array->m_length2);
    level->clear(0.0f);
    for (int32_t i = 0; i < array->m_length1; ++i)
        for (int32_t j = 0; j < array->m_length2; ++j)
            if (const float* c = array->m_pData[i][j])
                level->m_data[i][j] = velocity ? Partial3D_Float::velocityOf(c[k]) : c[k];
    // The cells were written directly, so the value range the grid keeps has to be marked as out
    // of date.
    level->m_rangeStale = true;
    return level;
}

// Samples an array along a vertical line at (x, y), blending the four columns around it. The
// elevations come from the caller, or with fillElevations are spread evenly from the surface to
// the bottom of the axis. On false the values are left as they were.
bool AANS_Model::threeD_verticalProfile(const std::string& name, double x, double y,
                                        const std::shared_ptr<Array_Float_1D>& elevations,
                                        const std::shared_ptr<Array_Float_1D>& values, bool fillElevations)
{
    if (!elevations || !values) {
        Errors::handle("nullptr", __LINE__, kSource);
        return false;
    }
    const uint64_t n = elevations->m_length;
    // Filling spaces the samples by (top - bottom) / (n - 1): one sample has no spacing.
    if (values->m_length != n || (fillElevations && n < 2)) {
        Errors::handle("invalid length", __LINE__, kSource);
        return false;
    }
    if (!(m_nodeSpacingZ > 0))
        return false;
    auto array = threeD_Get(name);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto mask = coverage();
    if (fillElevations) {
        // The grid stores the result of a conversion in its own members, shared by all users of
        // the model. They are read here under the lock and before the next conversion overwrites
        // them.
        m_modelGrid->setNearestIndices(x, y);
        const int32_t ni = std::clamp(m_modelGrid->m_nearestIndexX, 0, std::max(0, nx() - 1));
        const int32_t nj = std::clamp(m_modelGrid->m_nearestIndexY, 0, std::max(0, ny() - 1));
        const double top = grid_get("Elevation")->get(ni, nj);
        const double bottom = m_maximumZ - (m_nodeCountZ - 1) * m_nodeSpacingZ;
        std::vector<float> filled(n);
        // Five samples between a top of 900 and a bottom of 100 get 900, 700, 500, 300 and 100.
        for (uint64_t i = 0; i < n; ++i)
            filled[i] = static_cast<float>(top - i * (top - bottom) / static_cast<double>(n - 1));
        // The new elevations are copied to the caller only after the point has proved to lie in
        // the grid, so a point outside leaves the caller's array as it was.
        if (!m_modelGrid->setWorldCoords(x, y))
            return false;
        std::copy(filled.begin(), filled.end(), elevations->m_data);
    } else if (!m_modelGrid->setWorldCoords(x, y)) {
        return false;
    }
    const int32_t i0 = m_modelGrid->m_lowerIndexX;
    const int32_t j0 = m_modelGrid->m_lowerIndexY;
    const int32_t i1 = i0 + 1;
    const int32_t j1 = j0 + 1;
    if (i0 < 0 || j0 < 0 || i1 >= nx() || j1 >= ny() || i1 >= array->m_length1 || j1 >= array->m_length2)
        return false;
    // All four corners need a column, even one whose weight is zero, because each term of the sum
    // below reads its column.
    for (const auto& [ci, cj] : {std::pair{i0, j0}, std::pair{i0, j1}, std::pair{i1, j0}, std::pair{i1, j1}})
        if (!mask->get(ci, cj) || !array->m_pData[ci][cj])
            return false;
    const double fu = m_modelGrid->m_fractionX;
    const double fv = m_modelGrid->m_fractionY;
    for (uint64_t i = 0; i < n; ++i) {
        // The elevation as a fractional node index; it is the same for the four columns, as they
        // share one axis.
        const float k = static_cast<float>((m_maximumZ - elevations->m_data[i]) / m_nodeSpacingZ);
        values->m_data[i] = static_cast<float>((1 - fu) * (1 - fv) * array->get_fractionalIndex(i0, j0, k) +
                                               (1 - fu) * fv * array->get_fractionalIndex(i0, j1, k) +
                                               fu * (1 - fv) * array->get_fractionalIndex(i1, j0, k) +
                                               fu * fv * array->get_fractionalIndex(i1, j1, k));
    }
    return true;
}

} // namespace Velmora

// ---- profiles -------------------------------------------------------------------------------------

namespace Velmora {

std::shared_ptr<AANS_Profile> AANS_Model::profile_create(bool fastSweep)
{
    return AANS_Profile::instance(m_nodeCountZ, static_cast<float>(m_maximumZ), static_cast<float>(m_nodeSpacingZ),
                                  fastSweep);
}

void AANS_Model::profile_populate(const std::shared_ptr<AANS_Profile>& profile, double x0, double y0, double x1,
                                  double y1, bool allArrays, bool verbose)
{
    if (!profile)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    profile->setEndPoints(x0, y0, x1, y1);
    profile_populate(profile, allArrays, verbose);
}

void AANS_Model::profile_populate(const std::shared_ptr<AANS_Profile>& profile, bool allArrays, bool verbose)
{
    if (!profile)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Kept per thread: a steady run of fills resolves into the same vectors without allocating.
    thread_local ProfileSources sources;
    // The set kept per thread holds plain pointers from the last call, possibly of another model.
    // It is resolved anew here, and the lock is held until the fill is done, so no old pointer is
    // followed.
    profile_sources(sources, allArrays);
    sources.grid = m_modelGrid.get();
    profile_fill(sources, *profile, verbose);
}

void AANS_Model::pickFill_prepare(PickFill& fill)
{
    // Prepares a set with which one thread can fill many profiles without taking the mutex. The
    // set points to the arrays without owning them, so the model has to keep the same arrays and
    // grids until the last fill. After an array is replaced the set must be prepared again.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    profile_sources(fill.sources, false);
    // The grid's conversions write its last-conversion members: one grid per filling thread.
    fill.grid = m_modelGrid->clone_no_arrays();
    fill.grid->arrayBool2D_put("RayPath_Coverage", fill.sources.mask);
    fill.sources.grid = fill.grid.get();
}

void AANS_Model::profile_populate(const PickFill& fill, AANS_Profile& profile, double x0, double y0, double x1,
                                  double y1)
{
    // Takes no lock: it reads through the prepared set and writes to the profile and the set's own
    // grid. Two threads therefore need two sets and two profiles.
    profile.setEndPoints(x0, y0, x1, y1);
    profile_fill(fill.sources, profile, false);
}

// Collects what a fill reads, so that profile_fill() needs no lookup by name. names and arrays run
// in parallel: entry n of one belongs to entry n of the other.
void AANS_Model::profile_sources(ProfileSources& sources, bool allArrays)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    // The mask is held by shared pointer, while the grid here is the model's own. A caller that
    // fills outside the mutex puts its own clone in its place.
    sources.mask = coverage();
    sources.grid = m_modelGrid.get();
    sources.nodeCountZ = m_nodeCountZ;
    // The job fills "Slowness" only; the windows fill every array.
    sources.names.clear();
    if (allArrays)
        for (const auto& entry : m_threeD)
            sources.names.push_back(entry.first);
    else
        sources.names.push_back("Slowness");
    sources.arrays.clear();
    for (const auto& name : sources.names)
        sources.arrays.push_back(threeD_Get(name).get());
    sources.grids.clear();
    for (const auto& [name, g] : m_grids)
        if (g)
            sources.grids.emplace_back(&name, g.get());
}

// Interpolates the model into the profile's columns in two passes. The first places each column in
// the grid and gives up before any value is written if one does not fit; the second blends the
// arrays and grids. Each early return skips fill_end(), and callers test the profile's Valid flag
// afterwards. The method itself takes no lock, so the sources must be stable or the caller must
// hold the mutex.
void AANS_Model::profile_fill(const ProfileSources& sources, AANS_Profile& profile, bool verbose)
{
    profile.fill_begin();
    if (profile.NumColumnsUsed < 1 || static_cast<size_t>(profile.NumColumnsUsed) >= profile.ColumnList.size() ||
        !sources.grid || !sources.mask)
        return;
    const Array_Bool_2D& mask = *sources.mask;
    ModelGrid& grid = *sources.grid;
    const int32_t used = profile.NumColumnsUsed;
    for (int32_t c = 0; c < used; ++c) {
        AANS_Column& col = *profile.ColumnList[c];
        // The indices and weights are copied into the column at once, since the next column's
        // conversion overwrites the grid's members. profile_addTempSums() uses them again for the
        // way back into the model.
        grid.setWorldCoords(col.X, col.Y);
        col.Model_Inside = grid.m_inside;
        col.Model_IndexX0 = grid.m_lowerIndexX;
        col.Model_IndexX1 = grid.m_lowerIndexX + 1;
        col.Model_IndexY0 = grid.m_lowerIndexY;
        col.Model_IndexY1 = grid.m_lowerIndexY + 1;
        col.Model_WeightX0 = grid.m_weightLowX;
        col.Model_WeightX1 = grid.m_fractionX;
        col.Model_WeightY0 = grid.m_weightLowY;
        col.Model_WeightY1 = grid.m_fractionY;
        // The bounds come first, so that the mask is not read outside its arrays. All four corners
        // must be covered, because the second pass reads a column at each.
        const bool inBounds = col.Model_IndexX0 >= 0 && col.Model_IndexY0 >= 0 &&
                              col.Model_IndexX1 < mask.m_length1 && col.Model_IndexY1 < mask.m_length2;
        col.Model_ValidIndex = inBounds && mask.m_data[col.Model_IndexX0][col.Model_IndexY0] &&
                               mask.m_data[col.Model_IndexX0][col.Model_IndexY1] &&
                               mask.m_data[col.Model_IndexX1][col.Model_IndexY0] &&
                               mask.m_data[col.Model_IndexX1][col.Model_IndexY1];
        if (col.Model_ValidIndex && col.Model_Inside)
            continue;
        if (!col.Model_Inside)
            std::cout << "AANS_Model::profile_populate " << " col->Model_ValidIndex is FALSE  n =  " << c << " of  "
                      << used << " x " << col.X << " y " << col.Y << std::endl;
        // One column outside the covered model rejects the whole profile; a path through it would
        // have no slowness there.
        return;
    }

    const auto& names = sources.names;
    bool badElevation = false;
    for (int32_t c = 0; c < used; ++c) {
        AANS_Column& col = *profile.ColumnList[c];
        // The usual bilinear weights: low weights of 0.75 in x and 0.5 in y give 0.375 for w00 and
        // w01 and 0.125 for w10 and w11, which add up to 1.
        const float w00 = static_cast<float>(col.Model_WeightX0 * col.Model_WeightY0);
        const float w10 = static_cast<float>(col.Model_WeightX1 * col.Model_WeightY0);
        const float w01 = static_cast<float>(col.Model_WeightX0 * col.Model_WeightY1);
        const float w11 = static_cast<float>(col.Model_WeightX1 * col.Model_WeightY1);
        const int32_t x0 = col.Model_IndexX0;
        const int32_t x1 = col.Model_IndexX1;
        const int32_t y0 = col.Model_IndexY0;
        const int32_t y1 = col.Model_IndexY1;
        for (size_t n = 0; n < names.size(); ++n) {
            Partial3D_Float& a = *sources.arrays[n];
            const std::pair<int32_t, int32_t> corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
            const float* cols[4] = {nullptr, nullptr, nullptr, nullptr};
            for (int q = 0; q < 4; ++q) {
                const auto [ci, cj] = corners[q];
                if (ci < a.m_length1 && cj < a.m_length2)
                    cols[q] = a.m_pData[ci][cj];
                if (!cols[q]) {
                    // The column may still hold the values of an earlier trace, so they are
                    // removed before giving up.
                    col.Values.clear();
                    if (verbose)
                        std::cout << "AANS_Model::profile_populate INVALID  " << " s " << names[n] << " x " << ci
                                  << " y " << cj << std::endl;
                    return;
                }
            }
            float* out = col.data_get(names[n])->m_data;
            // The shortest of the three lengths limits the loop, so neither the array's column nor
            // the profile's is overrun.
            const int32_t nz = std::min(sources.nodeCountZ, std::min(a.m_length3, col.NodeCountZ));
            for (int32_t k = 0; k < nz; ++k)
                out[k] = w00 * cols[0][k] + w10 * cols[1][k] + w01 * cols[2][k] + w11 * cols[3][k];
        }
        // The values are those of this fill's grids only; a name the column held before keeps its
        // node, so a steady run of fills allocates nothing (both lists are in name order).
        auto held = col.Values.begin();
        for (const auto& [namePtr, g] : sources.grids) {
            const std::string& name = *namePtr;
            if (x1 >= g->m_length1 || y1 >= g->m_length2)
                continue;
            const double value = w00 * g->m_data[x0][y0] + w10 * g->m_data[x1][y0] + w01 * g->m_data[x0][y1] +
                                 w11 * g->m_data[x1][y1];
            // A merge of two sorted lists. If the column holds A, C and D and the grids are A, B
            // and D, then A is updated, B is inserted before C, C is erased and D is updated. It
            // depends on both lists being sorted by name.
            while (held != col.Values.end() && held->first < name)
                held = col.Values.erase(held);
            if (held != col.Values.end() && held->first == name)
                (held++)->second = value;
            else
                col.Values.emplace_hint(held, name, value);
        }
        // What is left in the column sorts after the last grid and belongs to an earlier fill.
        col.Values.erase(held, col.Values.end());
        // One report per fill: a surface outside the node axis is a fault of the model.
        if (!col.elevation_prep_quiet())
            badElevation = true;
    }
    // The report does not end the fill; checkElevations() decides whether the profile can be
    // completed.
    Errors::ok(!badElevation, "Bad elevation", __LINE__, "AANS/aans_column");
    if (!profile.checkElevations("AANS_Model::profile_populate"))
        return;
    profile.fill_end();
}

void AANS_Model::gather_PredictedPicks(const std::shared_ptr<Gather>& gather, const std::string& name,
                                      bool applyShotResidual, bool applyStationResidual, bool useGaussSeidelTerms)
{
    if (!gather || gather->traceCount() < 1)
        return;
    // The counterpart of AANS_GatherPredictThread on the caller's thread: the same slots and the
    // same predict(), but one profile for all traces. The mutex is held throughout, as the fills
    // use the model's own grid.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto slots = AANS_GatherPredictThread::slots(*gather, name, applyShotResidual, applyStationResidual,
                                                       useGaussSeidelTerms);
    ProfileSources sources;
    profile_sources(sources, true);
    auto profile = profile_create(false);
    Gather_Iterator it(gather);
    int64_t invalid = 0;
    while (it.next())
        if (!AANS_GatherPredictThread::predict(*this, sources, *profile, it, slots))
            ++invalid;
    if (invalid > 0)
        std::cout << "AANS_Model::gather_PredictedPicks num_invalid " << invalid << std::endl;
}

} // namespace Velmora

// ---- back-projection and iteration sums ------------------------------------------------------------

namespace Velmora {

const std::vector<std::string>& AANS_Model::gradientNames()
{
    static const std::vector<std::string> names{"AANS_SumXX", "AANS_SumX",   "AANS_SumD",   "AANS_SumXD",
                                                "AANS_SumW",  "AANS_MinOff", "AANS_MaxOff", "AANS_OffRange"};
    return names;
}

// Spreads one pick's residual over the nodes along the path traced through its profile. The
// profile must have been filled, fired and traced before. The result is the weight of the path's
// last node, or 0 for a pick that is not used, which includes observed times below 5 and NaN.
float AANS_Model::profile_addSums(const std::shared_ptr<AANS_Profile>& profile, double observed, double tolerance,
                                  double weightOffset, bool depthWeighting, bool depthWeightingSquared,
                                  bool velocityWeighting)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile || !profile->Valid || !(observed >= 5.0))
        return 0;
    // A profile whose fill failed, or that was not fired and traced, has no time for this pick.
    if (profile->ReceiverTime == -9999.0f || profile->PathNodeCount < 1)
        return 0;
    AANS_Profile& p = *profile;
    const double predicted = p.ReceiverTime;
    const float r = static_cast<float>(observed - predicted);
    // Damps outliers: with a tolerance of 10, a residual of 0 gives 1, one of 10 gives 0.5 and one
    // of 30 gives 0.25.
    const float f = static_cast<float>(tolerance / (std::fabs(static_cast<double>(r)) + tolerance));
    // Far traces count less: with weightOffset 1000, an offset of 1000 halves the weight, so that
    // f = 0.5 gives 0.5 * 10 * 0.5 = 2.5.
    const float w = static_cast<float>(weightOffset / (p.Offset + weightOffset) * 10 * f);
    // A pick observed at 100 and predicted at 90 gives 0.9. The limits of 0.75 and 1.3333 keep one
    // bad pick from pulling a node too far, and the first test is written so that NaN also ends up
    // at 0.75.
    double ratio = predicted / observed;
    if (!(ratio > 0.75))
        ratio = 0.75;
    if (ratio > 1.3333)
        ratio = 1.3333;
    const float q = static_cast<float>(ratio);

    // The whole path is checked first, so that a bad node leaves no part of the pick behind.
    for (int32_t n = 0; n < p.PathNodeCount; ++n) {
        const AANS_PathNode& node = *p.PathNodeList[n];
        // A point that is not on a vertical segment is shared with the next column, so that column
        // has to be in use as well.
        const int32_t last = node.IsVertical ? node.IndexX : node.IndexX + 1;
        if (node.IndexX < 0 || node.IndexX >= p.NumColumnsUsed || last >= p.NumColumnsUsed) {
            std::cout << "AANS_Model::profile_addSums " << " n " << n << " node->IndexX " << node.IndexX
                      << " p->NumColumnsUsed " << p.NumColumnsUsed << " p->PathNodeCount " << p.PathNodeCount
                      << " p->Offset " << p.Offset << std::endl;
            return 0;
        }
    }

    auto weight = threeD_Get("Weight");
    auto change = threeD_Get("Change");
    auto count = threeD_Get("Count");
    auto error = threeD_Get("Error");
    auto slowness = threeD_Get("Slowness");
    // The column tables are bound once per pick, so that profile_add() needs no lookup by name for
    // each node. The local shared pointers keep the arrays alive meanwhile.
    m_sumColumns.weight = weight->m_pData;
    m_sumColumns.change = change->m_pData;
    m_sumColumns.count = count->m_pData;
    m_sumColumns.error = error->m_pData;
    m_sumColumns.slowness = slowness->m_pData;
    // Every bound array must hold the nodes written: the smallest sizes bound them all.
    m_sumColumns.nx = std::min({weight->m_length1, change->m_length1, count->m_length1, error->m_length1});
    m_sumColumns.ny = std::min({weight->m_length2, change->m_length2, count->m_length2, error->m_length2});
    m_sumColumns.nz = std::min({weight->m_length3, change->m_length3, count->m_length3, error->m_length3});
    m_sumReported = false;

    float nodeWeight = w;
    for (int32_t n = 0; n < p.PathNodeCount; ++n) {
        const AANS_PathNode& node = *p.PathNodeList[n];
        const auto& column = p.ColumnList[node.IndexX];
        if (depthWeighting || depthWeightingSquared) {
            // The weight falls with the distance from the path's largest node index. At that level
            // it is 10 * f, four levels away h = 0.2 gives 2 * f, and squared 0.4 * f. Where h
            // drops below 0.005 it is 0.05 * f.
            const double d = p.MaximumPathIndex - node.IndexZ;
            double h = 1.0 / (std::fabs(d) + 1);
            if (depthWeightingSquared)
                h *= h;
            nodeWeight = static_cast<float>((h < 0.005 ? 0.05 : 10 * h) * f);
        }
        if (velocityWeighting) {
            // This replaces the weight set above, so velocity weighting wins when both are asked
            // for. A slowness of 0.5 gives 0.25 * 10 * f. The index is clamped to the column, as
            // the slowness is read directly.
            const int32_t k = std::clamp(node.IndexZ, 0, column->NodeCountZ - 1);
            const double s = column->Slowness->m_data[k];
            nodeWeight = static_cast<float>(s * s * 10 * f);
        }
        const float a = static_cast<float>(1 - node.Fraction);
        const float b = static_cast<float>(node.Fraction);
        // A path point lies between two nodes, and Fraction is the part of the second. On a
        // vertical segment these are two levels of one column, otherwise the same level of two
        // neighbouring columns. Fraction 0.3 gives shares of 0.7 and 0.3.
        if (node.IsVertical) {
            profile_addTempSums(column, node.IndexZ, a, q, nodeWeight, r);
            profile_addTempSums(column, node.IndexZ + 1, b, q, nodeWeight, r);
        } else {
            profile_addTempSums(column, node.IndexZ, a, q, nodeWeight, r);
            profile_addTempSums(p.ColumnList[node.IndexX + 1], node.IndexZ, b, q, nodeWeight, r);
        }
    }
    // Unbound at the end, so that no plain pointer into the arrays outlasts this call.
    m_sumColumns = SumColumns();
    return nodeWeight;
}

// Divides a profile node's share among the four model columns around it, with the weights that
// profile_fill() stored. It is the reverse of that interpolation: a share of 0.7 at a corner
// weight of 0.375 adds 0.2625 there.
void AANS_Model::profile_addTempSums(const std::shared_ptr<AANS_Column>& column, int32_t iz, float share,
                                     float ratio, float weight, float residual)
{
    if (!column)
        return;
    const AANS_Column& c = *column;
    const float wx0 = static_cast<float>(c.Model_WeightX0);
    const float wx1 = static_cast<float>(c.Model_WeightX1);
    const float wy0 = static_cast<float>(c.Model_WeightY0);
    const float wy1 = static_cast<float>(c.Model_WeightY1);
    // The corners go round the cell; ix, iy and w have to keep this same order.
    const int32_t ix[4] = {c.Model_IndexX0, c.Model_IndexX1, c.Model_IndexX1, c.Model_IndexX0};
    const int32_t iy[4] = {c.Model_IndexY0, c.Model_IndexY0, c.Model_IndexY1, c.Model_IndexY1};
    const float w[4] = {wx0 * wy0, wx1 * wy0, wx1 * wy1, wx0 * wy1};
    for (int q = 0; q < 4; ++q) {
        const float nodeShare = w[q] * share;
        profile_add(ix[q], iy[q], iz, nodeShare, ratio, weight * nodeShare, residual);
    }
}

void AANS_Model::profile_add(int32_t ix, int32_t iy, int32_t iz, float share, float ratio, float weightedShare,
                             float residual)
{
    const SumColumns& s = m_sumColumns;
    const bool inX = ix >= 0 && ix < s.nx;
    const bool inY = iy >= 0 && iy < s.ny;
    const bool inZ = iz >= 0 && iz < s.nz;
    if (!inX || !inY || !inZ || !s.weight) {
        // One report per back-projection call: a path off the arrays is one fault.
        if (!m_sumReported) {
            m_sumReported = true;
            Errors::ok(inX, "Bad nx", __LINE__, kSource);
            Errors::ok(inY, "Bad ny", __LINE__, kSource);
            Errors::ok(inZ, "Bad nz", __LINE__, kSource);
        }
        return;
    }
    float* weight = s.weight[ix][iy];
    float* change = s.change[ix][iy];
    float* count = s.count[ix][iy];
    float* error = s.error[ix][iy];
    // A node without a column takes nothing, and its part of the share is dropped. Testing all
    // four first keeps the sums in step with each other.
    if (!weight || !change || !count || !error)
        return;
    // Change divided by Weight is the weighted mean ratio at the node, and Error divided by Weight
    // the weighted mean residual. Count adds up the bare shares, so it tells how often rays
    // passed, whatever the picks' weights were.
    weight[iz] += weightedShare;
    change[iz] += ratio * weightedShare;
    count[iz] += share;
    error[iz] += weightedShare * residual;
}

void AANS_Model::analysis_AddError(double residual, double weight)
{
    // Adds one pick to the totals of the whole model, which are kept apart from the sums per node.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_analysisCount += 1;
    m_analysisSumWeight += weight;
    m_analysisSumAbsResidual += std::fabs(residual);
    m_analysisSumWeightedResidual += weight * residual;
}

void AANS_Model::decimationCheck()
{
    // Sums of two models can be added cell by cell only if both use the same factor, so any other
    // value is reported and set back to 5.
    Errors::ok(Analysis_Decimation == 5, "Analysis_Decimation != 5", __LINE__, kSource);
    Analysis_Decimation = 5;
}

// Starts an iteration: the four arrays that profile_add() writes, the decimated sums if asked for,
// the totals and the table columns all go back to their starting values. It has to run before the
// first pick is added.
void AANS_Model::analysis_ClearSums(bool withDecimated)
{
    for (const char* name : {"Count", "Change", "Weight", "Error"})
        threeD_Get(name)->clear(0.0f);
    decimationCheck();
    if (withDecimated)
        for (const auto& name : gradientNames())
            decimated_get(Analysis_Decimation, name)->clear(0.0f);
    m_analysisSumAbsResidual = 0;
    m_analysisSumWeightedResidual = 0;
    // The divisors start just above zero, so that a mean over no picks comes out as 0 / 1e-20 = 0
    // and not as a division by zero.
    m_analysisSumWeight = 1e-20;
    m_analysisCount = 1e-20;
    for (const auto& table : {m_stationTable, m_shotTable}) {
        if (!table)
            continue;
        // Weights and counts per row start at 1e-10 for the same reason, while the residual and
        // error sums start at 0.
        table->column_cleardouble("AANS_Weight", 1e-10);
        table->column_cleardouble("AANS_Count", 1e-10);
        table->column_cleardouble("AANS_Residual", 0);
        table->column_cleardouble("AANS_Error", 0);
        table->column_cleardouble("AANS_DirectVelocity", 1e-10);
        table->column_cleardouble("AANS_DirectVelocity_Sum", 1e-10);
        table->column_cleardouble("AANS_DirectVelocity_Count", 1e-10);
    }
}

// Adds another model's iteration sums to this one's. The merge as a whole is not locked, so
// neither model should be taking picks meanwhile. The small starting values of the totals are
// added too, which does not matter beside real weights.
void AANS_Model::analysis_AddSums(const std::shared_ptr<AANS_Model>& other, bool withDecimated, bool withColumns)
{
    if (!other)
        return;
    for (const char* name : {"Count", "Change", "Weight", "Error"})
        threeD_Get(name)->add_sparse(other->threeD_Get(name), 1.0f);
    decimationCheck();
    if (withDecimated)
        for (const auto& name : gradientNames())
            decimated_get(Analysis_Decimation, name)->add_sparse(other->decimated_get(Analysis_Decimation, name), 1.0f);
    m_analysisSumWeight += other->m_analysisSumWeight;
    m_analysisSumAbsResidual += other->m_analysisSumAbsResidual;
    m_analysisSumWeightedResidual += other->m_analysisSumWeightedResidual;
    m_analysisCount += other->m_analysisCount;
    if (withColumns)
        analysis_AddSums_Geom(other->m_shotTable, other->m_stationTable);
}

void AANS_Model::analysis_AddSums_Geom(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    const std::pair<std::shared_ptr<Table>, std::shared_ptr<Table>> pairs[2] = {{m_shotTable, shots},
                                                                                {m_stationTable, stations}};
    for (const auto& [mine, given] : pairs) {
        if (!mine || !given)
            continue;
        // The direct velocity itself is not in this list: a mean cannot be added, whereas its sum
        // and count can.
        for (const char* name : {"AANS_DirectVelocity_Sum", "AANS_DirectVelocity_Count", "AANS_Weight", "AANS_Count",
                                 "AANS_Residual", "AANS_Error"}) {
            if (!mine->column_exists(name) || !given->column_exists(name))
                continue;
            const int32_t to = mine->column_indexIfValid(name, -1);
            const int32_t from = given->column_indexIfValid(name, -1);
            if (to < 0 || from < 0)
                continue;
            // Rows are matched by position, so both tables need the same stations or shots in the
            // same order. Rows past the shorter table are ignored.
            const uint64_t rows = std::min(mine->row_count(), given->row_count());
            for (uint64_t i = 0; i < rows; ++i)
                mine->addDouble(i, to, given->getDouble(i, from));
        }
    }
}

void AANS_Model::constrainUsingDirectArrivals(double depth)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::cout << "AANS_Model::constrainUsingDirectArrivals " << std::endl;
    // The smoothing is done on a clone, so the model's own velocity grid stays as it is.
    auto velocity = grid_get("AANS_DirectVelocity")->clone();
    velocity->smooth(2);
    const auto elevation = grid_get("Elevation");
    auto slowness = threeD_Get("Slowness");
    int64_t changed = 0;
    const int32_t n1 = std::min({nx(), slowness->m_length1, velocity->m_length1, elevation->m_length1});
    const int32_t n2 = std::min({ny(), slowness->m_length2, velocity->m_length2, elevation->m_length2});
    const int32_t nz = std::min(m_nodeCountZ, slowness->m_length3);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            float* s = slowness->m_pData[i][j];
            if (!s)
                continue;
            const float v = velocity->m_data[i][j];
            // A cell without a direct-arrival velocity has no slowness to give.
            if (!(v > 0))
                continue;
            // A velocity of 2000 gives a slowness of 0.5.
            const float value = 1000.0f / v;
            // True for nodes less than depth below the surface and also for all nodes above it.
            // With a surface at 900 and a depth of 100, each node above elevation 800 is set.
            for (int32_t k = 0; k < nz; ++k)
                if (depth > elevation->m_data[i][j] - (m_maximumZ - k * m_nodeSpacingZ)) {
                    s[k] = value;
                    ++changed;
                }
        }
    std::cout << "AANS_Model::constrainUsingDirectArrivals " << changed << std::endl;
}

void AANS_Model::gradientSlownessUpdate()
{
    // Does nothing until a second earlier state has been stored. Asking threeD_Get() straight away
    // would make one of zeros.
    if (!threeD_Exists("Prior_2"))
        return;
    auto prior2 = threeD_Get("Prior_2");
    auto prior1 = threeD_Get("Prior_1");
    auto slowness = threeD_Get("Slowness");
    auto count = threeD_Get("Count");
    const int32_t n1 = std::min({prior2->m_length1, prior1->m_length1, slowness->m_length1, count->m_length1});
    const int32_t n2 = std::min({prior2->m_length2, prior1->m_length2, slowness->m_length2, count->m_length2});
    const int32_t nz = std::min({prior2->m_length3, prior1->m_length3, slowness->m_length3, count->m_length3});
    Interpolator_EmptyGrid interpolator(prior2->m_length1, prior2->m_length2);
    // Works on the lower half of the levels only: with 20 levels, from 10 down.
    for (int32_t k = prior2->m_length3 / 2; k < nz; ++k) {
        interpolator.clear();
        int32_t added = 0;
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t j = 0; j < n2; ++j) {
                const float* s = slowness->m_pData[i][j];
                const float* c = count->m_pData[i][j];
                const float* p1 = prior1->m_pData[i][j];
                const float* p2 = prior2->m_pData[i][j];
                // Nodes with a ray count of 0.5 or less give no sample; for the others the count
                // is the sample's weight.
                if (!s || !c || !p1 || !p2 || !(c[k] > 0.5f))
                    continue;
                interpolator.add(i, j, ((p1[k] - s[k]) + (p2[k] - p1[k])) * 0.5f, c[k]);
                ++added;
            }
        // A level with 10 or fewer samples is left unchanged, as too few to fill a map from.
        if (added <= 10)
            continue;
        auto grid = interpolator.finish(25, true);
        grid->smooth(10);
        // The gap-filled map is applied to each node that has a column, including those that gave
        // no sample themselves.
        for (int32_t i = 0; i < std::min(n1, grid->m_length1); ++i)
            for (int32_t j = 0; j < std::min(n2, grid->m_length2); ++j)
                if (float* s = slowness->m_pData[i][j])
                    s[k] += 5 * grid->m_data[i][j];
    }
}

float AANS_Model::profile_addGradientSums(const std::shared_ptr<AANS_Profile>& profile, double observed, double,
                                          double)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile || !profile->Valid || !(observed >= 5.0))
        return 0;
    for (size_t n = 0; n < gradientNames().size(); ++n)
        m_gradientColumns[n] = decimated_get(Analysis_Decimation, gradientNames()[n])->m_pData;
    // The walk reads the path and writes nothing: what the gradient sums should hold is open.
    return 0;
}

} // namespace Velmora

// ---- full volumes and exports ---------------------------------------------------------------------

namespace Velmora {

namespace {

// Output samples from top to bottom: the model grid includes the bottom sample, the bin grid
// stops one step short of it; at least 10, and steps below 1 are taken as 1.
int32_t exportSampleCount(double top, double bottom, double& step, bool includeBottom)
{
    // step is the caller's own variable, so the spacing used for the volume and written to the
    // file is the corrected one.
    step = std::max(step, 1.0);
    // From 1000 to 0 in steps of 100, 11.5 is cut to 11 samples with the bottom and 10.5 to 10
    // without it. The clamp keeps the cast within the integer's range.
    const double n = (top - bottom) / step + (includeBottom ? 1.5 : 0.5);
    return std::max(10, static_cast<int32_t>(std::clamp(n, 0.0, 1e9)));
}

// One "X,Y,Z,V" line: positions truncated toward zero, Z and V as printf "%g" in any locale.
void csvLine(std::string& out, double x, double y, double z, double v)
{
    char text[40];
    char* const end = text + sizeof text;
    // to_chars() writes no terminating zero, so the text is appended up to the pointer it returns.
    out.append(text, std::to_chars(text, end, static_cast<int64_t>(x)).ptr);
    out.push_back(',');
    out.append(text, std::to_chars(text, end, static_cast<int64_t>(y)).ptr);
    out.push_back(',');
    out.append(text, std::to_chars(text, end, z, std::chars_format::general, 6).ptr);
    out.push_back(',');
    out.append(text, std::to_chars(text, end, v, std::chars_format::general, 6).ptr);
    out.push_back('\n');
}

// A volume of rows × columns positions (inline-like first), each with count samples.
struct ExportLayout {
    int32_t rows = 0;
    int32_t columns = 0;
    // These functions hide whether the rows come from the model grid or from a bin grid, so both
    // file writers work from one layout. position turns a row and column into map coordinates.
    std::function<void(int32_t, int32_t, double&, double&)> position;
    std::function<int32_t(int32_t)> inlineOf;
    std::function<int32_t(int32_t)> crosslineOf;
    // The four corners (row, column) of the corner file and the text header, in order.
    std::pair<int32_t, int32_t> corners[4];
    // Progress is logged on rows where this is true.
    std::function<bool(int32_t)> progress;
};

// A stream's close that also tells whether every byte reached the file; errno says why not.
bool closeWritten(FILE* f, bool written)
{
    // Flushing and closing may change errno, so the value from the first failure is kept and put
    // back at the end. The file is closed in each case, also after a failed write.
    int error = errno;
    written = written && std::fflush(f) == 0 && !std::ferror(f);
    if (!written)
        error = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && !closed)
        error = errno;
    errno = error;
    return written && closed;
}

bool writeCsv(const std::string& label, const ExportLayout& layout, const Array_Float_3D& volume,
              const std::string& file, double top, double step, int32_t count, AANS_Model::ExportRun& run)
{
    // Opened in binary mode, so that lines end in a bare newline on every platform.
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    std::string out;
    bool written = true;
    for (int32_t r = 0; r < layout.rows && written; ++r) {
        if (layout.progress(r))
            std::cout << label << " row " << r << " of " << layout.rows << std::endl;
        for (int32_t c = 0; c < layout.columns; ++c) {
            double x = 0;
            double y = 0;
            layout.position(r, c, x, y);
            for (int32_t m = 0; m < count; ++m)
                csvLine(out, x, y, top - m * step, volume.m_data[r][c][m]);
        }
        // Text is collected for a whole row and written in one go. A short write ends the loop,
        // and clearing the string afterwards lets the next row reuse its memory.
        written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        out.clear();
        run.rowsWritten = r + 1;
    }
    run.written = int64_t(layout.rows) * layout.columns * count;
    return closeWritten(f, written);
}

// The SEG-Y file and its corner file (at the two paths given); false with errno on a failed write.
bool writeSegy(AANS_Model& model, const std::string& label, const ExportLayout& layout, const Array_Float_3D& volume,
               const std::string& file, const std::string& cornerFile, double top, double step, int32_t count,
               AANS_Model::ExportRun& run)
{
    // The corner file names what it was written with, so that one left beside another volume
    // (a kill between the two renames) is told apart.
    SegyCornerFile corners;
    for (int n = 0; n < 4; ++n) {
        const auto [r, c] = layout.corners[n];
        auto& corner = corners.corners[n];
        corner.inlineNumber = layout.inlineOf(r);
        corner.crossline = layout.crosslineOf(c);
        layout.position(r, c, corner.x, corner.y);
    }
    corners.traces = int64_t(layout.rows) * layout.columns;
    corners.samples = count;
    corners.spacing = step;
    corners.top = top;
    char datum[160];
    std::snprintf(datum, sizeof datum, "Datum %f (ft/m)", top);
    const bool written = VolumeExport::writeSegy(file, cornerFile, corners, datum, [&](SegyExporter& exporter) {
        // The loop ends at the first failure of the exporter, so a full disk does not cost the
        // time of the remaining rows.
        for (int32_t r = 0; r < layout.rows && exporter.failure() == 0; ++r) {
            if (layout.progress(r))
                std::cout << label << " row " << r << " of " << layout.rows << std::endl;
            // Each row becomes a gather of its own, so the traces of one row at a time are held
            // next to the volume. The gather brings a new dictionary, so the header slots are
            // looked up again for each row.
            auto gather = Gather::instance();
            // The gather's time axis carries elevation here: it starts at the top of the volume,
            // and the interval is the vertical step.
            gather->m_time0 = static_cast<float>(top);
            gather->m_sampleInterval = static_cast<float>(step);
            gather->m_sampleCount = count;
            auto& d = *gather->m_dictionary;
            const int32_t slotInline = d.index("Trace", "Inline", DataType::Float64);
            const int32_t slotCrossline = d.index("Trace", "Crossline", DataType::Float64);
            const int32_t slotEasting = d.index("Trace", "Easting", DataType::Float64);
            const int32_t slotNorthing = d.index("Trace", "Northing", DataType::Float64);
            const int32_t slotCode = d.index("Trace", "TraceCode", DataType::Float64);
            const int32_t slotElevation = d.index("Trace", "Elevation", DataType::Float64);
            for (int32_t c = 0; c < layout.columns; ++c) {
                double x = 0;
                double y = 0;
                layout.position(r, c, x, y);
                auto trace = gather->appendTrace();
                trace->insertArray(static_cast<unsigned long>(count), volume.m_data[r][c], true);
                trace->putHeader_Double(slotCode, 1);
                trace->putHeader_Double(slotInline, layout.inlineOf(r));
                trace->putHeader_Double(slotCrossline, layout.crosslineOf(c));
                // Adding 0.5 before the cast rounds a positive coordinate to the nearest whole
                // number: 1234.6 becomes 1235.
                trace->putHeader_Double(slotEasting, static_cast<int32_t>(x + 0.5));
                trace->putHeader_Double(slotNorthing, static_cast<int32_t>(y + 0.5));
                trace->putHeader_Double(slotElevation, static_cast<int32_t>(model.grid_value("Elevation", x, y) + 0.5));
            }
            if (gather->traceCount() > 0)
                exporter.appendEnsemble(gather);
            run.rowsWritten = r + 1;
        }
    });
    // For SEG-Y this is the number of traces, whereas writeCsv() counts samples.
    if (written)
        run.written = corners.traces;
    return written;
}

} // namespace

std::shared_ptr<Array_Float_3D> AANS_Model::threeD_FullArray(const std::string& name)
{
    // Makes a dense volume from an array that has columns on covered nodes only. Each level is
    // filled on its own: the existing nodes go into the interpolator, and its map supplies all
    // nodes of that level.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto array = threeD_Get(name);
    const int32_t ni = nx();
    const int32_t nj = ny();
    const int32_t nz = m_nodeCountZ;
    auto full = std::make_shared<Array_Float_3D>(ni, nj, nz);
    Interpolator_EmptyGrid layer(ni, nj);
    const int32_t ci = std::min(ni, array->m_length1);
    const int32_t cj = std::min(nj, array->m_length2);
    for (int32_t k = 0; k < nz; ++k) {
        // One interpolator serves all levels, so the samples of the level before have to be
        // removed first.
        layer.clear();
        if (k < array->m_length3)
            for (int32_t i = 0; i < ci; ++i)
                for (int32_t j = 0; j < cj; ++j)
                    if (const float* c = array->m_pData[i][j])
                        layer.add(i, j, c[k], 1.0f);
        const auto filled = layer.finish(10, false);
        for (int32_t i = 0; i < std::min(ni, filled->m_length1); ++i)
            for (int32_t j = 0; j < std::min(nj, filled->m_length2); ++j)
                full->m_data[i][j][k] = filled->m_data[i][j];
    }
    return full;
}

// Resamples the dense volume from the model's own levels to count samples starting at top: with
// top 1000 and step 50, sample 3 is taken at 850.
std::shared_ptr<Array_Float_3D> AANS_Model::threeD_FullArray(const std::string& name, double top, double step,
                                                              int32_t count)
{
    const auto full = threeD_FullArray(name);
    const int32_t ni = full->m_length1;
    const int32_t nj = full->m_length2;
    const int32_t nz = full->m_length3;
    auto out = std::make_shared<Array_Float_3D>(ni, nj, count);
    Interpolator_1D column(nz, m_maximumZ, m_nodeSpacingZ);
    for (int32_t i = 0; i < ni; ++i)
        for (int32_t j = 0; j < nj; ++j) {
            // One interpolator is reused for all columns; its values are overwritten, while the
            // axis it was made with stays.
            std::copy(full->m_data[i][j], full->m_data[i][j] + nz, column.m_values->m_data);
            for (int32_t m = 0; m < count; ++m)
                out->m_data[i][j][m] = column.get(top - m * step);
        }
    return out;
}

// Works in two stages: the array is resampled vertically on the model grid, then each sample plane
// is interpolated to the bins. Bins outside the model grid are filled from the others, so the
// volume has a value in each bin. A missing or empty bin grid gives an empty volume.
std::shared_ptr<Array_Float_3D> AANS_Model::threeD_FullArray_Grid3D(const std::string& name,
                                                                    const std::shared_ptr<Grid3D>& grid, double top,
                                                                    double step, int32_t count)
{
    if (!grid || grid->m_inlineCount < 1 || grid->m_crosslineCount < 1)
        return std::make_shared<Array_Float_3D>(0, 0, 0);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto model = threeD_FullArray(name, top, step, count);
    const int32_t nIL = grid->m_inlineCount;
    const int32_t nXL = grid->m_crosslineCount;
    auto out = std::make_shared<Array_Float_3D>(nIL, nXL, count);
    // Each bin's model-grid cell, found once for every sample plane.
    struct Cell {
        int32_t i0 = -1;
        int32_t j0 = -1;
        float fx = 0;
        float fy = 0;
    };
    std::vector<Cell> cells(static_cast<size_t>(nIL) * static_cast<size_t>(nXL));
    for (int32_t a = 0; a < nIL; ++a)
        for (int32_t b = 0; b < nXL; ++b) {
            const double il = grid->m_inlineMin + a;
            const double xl = grid->m_crosslineMin + b;
            // A bin outside the grid keeps i0 = -1, which the planes below skip. The conversion
            // result is copied into the cell straight away, as the next bin overwrites it.
            if (!m_modelGrid->setWorldCoords(grid->worldX(il, xl), grid->worldY(il, xl)))
                continue;
            Cell& cell = cells[static_cast<size_t>(a) * nXL + b];
            cell.i0 = m_modelGrid->m_lowerIndexX;
            cell.j0 = m_modelGrid->m_lowerIndexY;
            cell.fx = m_modelGrid->m_fractionX;
            cell.fy = m_modelGrid->m_fractionY;
            // Interpolation also reads the nodes at i0 + 1 and j0 + 1, so a cell on the far edge
            // is treated as outside.
            if (cell.i0 + 1 >= model->m_length1 || cell.j0 + 1 >= model->m_length2)
                cell.i0 = -1;
        }
    Interpolator_EmptyGrid plane(nIL, nXL);
    for (int32_t m = 0; m < count; ++m) {
        std::cout << "AANS_Model::threeD_FullArray_Grid3D percent " << m * 100 / count << std::endl;
        plane.clear();
        for (int32_t a = 0; a < nIL; ++a)
            for (int32_t b = 0; b < nXL; ++b) {
                const Cell& c = cells[static_cast<size_t>(a) * nXL + b];
                if (c.i0 < 0)
                    continue;
                float*** v = model->m_data;
                // Bilinear between the cell's four nodes; with fx = 0.25 and fy = 0.5 their
                // weights are 0.375, 0.375, 0.125 and 0.125 in this order.
                const float value = (1 - c.fx) * (1 - c.fy) * v[c.i0][c.j0][m] + (1 - c.fx) * c.fy * v[c.i0][c.j0 + 1][m] +
                                    c.fx * (1 - c.fy) * v[c.i0 + 1][c.j0][m] + c.fx * c.fy * v[c.i0 + 1][c.j0 + 1][m];
                plane.add(a, b, value, 1.0f);
            }
        const auto filled = plane.finish(12, false);
        for (int32_t a = 0; a < std::min(nIL, filled->m_length1); ++a)
            for (int32_t b = 0; b < std::min(nXL, filled->m_length2); ++b)
                out->m_data[a][b][m] = filled->m_data[a][b];
    }
    return out;
}

namespace {

ExportLayout modelGridLayout(const ModelGrid& g)
{
    ExportLayout l;
    l.rows = g.m_nodeCountX;
    l.columns = g.m_nodeCountY;
    // The grid is captured by reference, so the layout must not outlive it. The origin numbers
    // below are copied.
    l.position = [&g](int32_t i, int32_t j, double& x, double& y) {
        x = g.nodeX(i, j);
        y = g.nodeY(i, j);
    };
    const int32_t il = g.m_inlineAtOrigin;
    const int32_t xl = g.m_crosslineAtOrigin;
    l.inlineOf = [il](int32_t i) { return il + i; };
    l.crosslineOf = [xl](int32_t j) { return xl + j; };
    // The order matters to the corner file and text header. Here the row changes first;
    // binGridLayout() changes the column first.
    l.corners[0] = {0, 0};
    l.corners[1] = {l.rows - 1, 0};
    l.corners[2] = {0, l.columns - 1};
    l.corners[3] = {l.rows - 1, l.columns - 1};
    l.progress = [](int32_t i) { return i % 50 == 0; };
    return l;
}

ExportLayout binGridLayout(const Grid3D& g)
{
    ExportLayout l;
    l.rows = g.m_inlineCount;
    l.columns = g.m_crosslineCount;
    const int32_t il = g.m_inlineMin;
    const int32_t xl = g.m_crosslineMin;
    // Bins are addressed by their line numbers, not by their position in the volume, so the first
    // line is added to each index.
    l.position = [&g, il, xl](int32_t a, int32_t b, double& x, double& y) {
        x = g.worldX(il + a, xl + b);
        y = g.worldY(il + a, xl + b);
    };
    l.inlineOf = [il](int32_t a) { return il + a; };
    l.crosslineOf = [xl](int32_t b) { return xl + b; };
    l.corners[0] = {0, 0};
    l.corners[1] = {0, l.columns - 1};
    l.corners[2] = {l.rows - 1, 0};
    l.corners[3] = {l.rows - 1, l.columns - 1};
    // Goes by the inline number and not by the row: with a first inline of 1010, the first row
    // logged is row 10, inline 1020.
    l.progress = [il](int32_t a) { return (il + a) % 20 == 0; };
    return l;
}

} // namespace

// Runs an export from checks to finished files: it refuses what cannot work, claims the file
// names, computes the volume, writes it under hidden names and has these renamed. Without bins the
// model grid is used. On false, run tells why, and its writeFailed flag separates a failed write
// from a request that was refused.
bool AANS_Model::exportVolume(bool segy, const std::shared_ptr<Grid3D>& bins, const std::string& name,
                              const std::string& file, double top, double bottom, double step, ExportRun& run)
{
    // The files' claim goes with this export's end, whichever way it ends.
    const VolumeExport::ClaimKept claimKept{run};
    const auto refuse = [&run](const std::string& why, bool writeFailed) {
        run.failure = why;
        run.writeFailed = writeFailed;
        return false;
    };
    if (!m_modelGrid || (bins && (bins->m_inlineCount < 1 || bins->m_crosslineCount < 1)))
        return refuse("the model has no grid to export over", false);
    // Tested first because threeD_Get() would answer an unknown name with zeros, and the export
    // would then write a volume of them.
    if (!threeD_Exists(name))
        return refuse("the model has no attribute " + name, false);
    if (file.empty())
        return refuse("no file name was given", false);
    if (!VolumeExport::claim(segy, file, run))
        return false;
    // This may raise step to 1, so it comes before the interval check and the volume, which both
    // use the final step. The bottom sample is included for the model grid only.
    const int32_t count = exportSampleCount(top, bottom, step, !bins);
    // Checked before the volume is computed, so that a spacing the format cannot store is refused
    // without that work.
    if (segy && !SegyExporter::sampleIntervalFits(static_cast<float>(step), file))
        return refuse("the sample spacing does not fit the SEG-Y sample interval", false);

    std::shared_ptr<Array_Float_3D> volume;
    if (!bins) {
        volume = threeD_FullArray(name, top, step, count);
        std::cout << (segy ? "AANS_Model::exportSegy_ModelGrid got volume " : "AANS_Model::exportCSV_ModelGrid got volume ")
                  << std::endl;
    } else {
        if (segy)
            std::cout << "AANS_Model::exportSegy_ModelGrid, generating full volume...." << std::endl;
        volume = threeD_FullArray_Grid3D(name, bins, top, step, count);
        if (segy)
            std::cout << "AANS_Model::exportSegy_ModelGrid, generating full volume done" << std::endl;
    }
    // The layout refers to the bin grid or the model grid; both live until the export returns.
    const ExportLayout layout = bins ? binGridLayout(*bins) : modelGridLayout(*m_modelGrid);
    const char* label = segy ? (bins ? "AANS_Model::exportSegy_Grid3D" : "AANS_Model::exportSegy_ModelGrid")
                             : (bins ? "AANS_Model::exportCSV_Grid3D" : "AANS_Model::exportCSV_ModelGrid");
    run.rows = layout.rows;

    // Written beside the files they replace, each then renamed over its own: a reader, and a kill
    // meanwhile, find each file as it stood or whole. A kill between the two renames leaves the
    // new volume beside the old corner file, which names the volume it belongs to.
    return VolumeExport::replace(segy, file, [&](const std::vector<std::string>& hidden) {
        // hidden[0] is the volume, and hidden[1] is the corner file, which is used for SEG-Y only.
        const bool written = segy ? writeSegy(*this, label, layout, *volume, hidden[0], hidden[1], top, step, count, run)
                                  : writeCsv(label, layout, *volume, hidden[0], top, step, count, run);
        // The volume is no longer needed once the files are written, so its memory is released
        // before the renaming.
        volume.reset();
        return written;
    }, run);
}

void AANS_Model::exportReported(bool segy, const std::shared_ptr<Grid3D>& bins, const std::string& name,
                                const std::string& file, double top, double bottom, double step)
{
    ExportRun run;
    // Reports failed writes only. A refused request leaves its reason in run and ends without a
    // message here.
    if (!exportVolume(segy, bins, name, file, top, bottom, step, run) && run.writeFailed)
        Errors::handle(run.failure, __LINE__, kSource);
}

void AANS_Model::exportCSV_ModelGrid(const std::string& name, const std::string& file, double top, double bottom,
                                     double step)
{
    exportReported(false, nullptr, name, file, top, bottom, step);
}

void AANS_Model::exportSegy_ModelGrid(const std::string& name, const std::string& file, double top, double bottom,
                                      double step)
{
    exportReported(true, nullptr, name, file, top, bottom, step);
}

void AANS_Model::exportCSV_Grid3D(const std::shared_ptr<Grid3D>& grid, const std::string& name,
                                  const std::string& file, double top, double bottom, double step)
{
    // A null grid has to be stopped here, because exportVolume() takes it to mean the model grid
    // and would export that instead.
    if (grid)
        exportReported(false, grid, name, file, top, bottom, step);
}

void AANS_Model::exportSegy_Grid3D(const std::shared_ptr<Grid3D>& grid, const std::string& name,
                                   const std::string& file, double top, double bottom, double step)
{
    if (grid)
        exportReported(true, grid, name, file, top, bottom, step);
}

} // namespace Velmora

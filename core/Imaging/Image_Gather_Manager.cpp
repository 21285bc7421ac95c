/*
 * Opens a folder of image gathers and serves them by table row or by map position. The constructor
 * loads the grid, then the store, and opens the dictionary, SEG-Y file and table only when the
 * store names the single-file source. A null m_table is the sign that there is nothing to serve,
 * and the read methods test it. gather_nearest finds a row and passes it to gather_row, which
 * makes a new current gather and has gather fill it. The mutex is recursive because these calls
 * nest while the lock is held.
 */
#include "Imaging/Image_Gather_Manager.h"

#include "Gather/Gather.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_gather_manager";

} // namespace

Image_Gather_Manager::Image_Gather_Manager(const std::string& folder, const std::string& name)
    : m_name(name)
    , m_folder(folder)
    , m_grid(std::make_shared<Grid3D>())
    , m_gridPath(folder + "/grid.bin")
    , m_storePath(folder + "/store.bin")
{
    auto& fs = QuandorFileSystem::singleton();
    auto buffer = fs.buffer_read_file(m_gridPath);
    // Deserializing starts at the cursor, so it is set back to the beginning of the file's bytes.
    buffer->m_position = 0;
    m_grid->deserialize(buffer);

    // A folder without a usable store is reported once and serves empty gathers.
    bool damaged = false;
    m_store = fs.dataStore_readChecked(m_storePath, damaged);
    if (!m_store) {
        Errors::handle(std::string(damaged ? "damaged" : "no") + " gather store " + m_storePath, __LINE__, kSource);
        // An empty store stands in, so m_store is not null after construction; m_table stays null
        // and requests end in empty gathers.
        m_store = DataStore::instance();
        return;
    }
    m_store->printContents("Image_Gather_Manager ", false);
    m_dataSource = m_store->value_get("Image_DataSource", "");
    if (m_dataSource != SingleSegy)
        return;

    m_dictionary = SegyDictionary::instance();
    m_dictionary->readCSV(m_store->value_get("DictionaryFileName", ""));
    m_segy = Segy::instance();
    m_segy->setFileName(m_store->value_get("SegyFileName", ""));

    m_table = fs.table_read(m_folder + "/table.bin");
    Table& table = *m_table;
    m_colInline = table.column_index("Inline", DataType::Int64);
    m_colCrossline = table.column_index("Crossline", DataType::Int64);
    m_colFold = table.column_index("Fold", DataType::Int64);
    m_colIndexInFile = table.column_index("IndexInFile", DataType::Int64);
    m_colEasting = table.column_index("Easting", DataType::Float64);
    m_colNorthing = table.column_index("Northing", DataType::Float64);
    // Bin positions are computed from the grid into the in-memory table, so gather_nearest can
    // scan them without asking the grid again. If two rows carry the same inline and crossline,
    // the later one is kept in m_binIndex.
    for (uint64_t r = 0; r < table.row_count(); ++r) {
        const int32_t il = table.getInt32(r, static_cast<size_t>(m_colInline));
        const int32_t xl = table.getInt32(r, static_cast<size_t>(m_colCrossline));
        m_binIndex[{il, xl}] = r;
        table.putDouble(r, static_cast<size_t>(m_colEasting), m_grid->worldX(il, xl));
        table.putDouble(r, static_cast<size_t>(m_colNorthing), m_grid->worldY(il, xl));
    }
}

Image_Gather_Manager::~Image_Gather_Manager() = default;

// The output arguments are written only when the row exists. For a row out of range the gather
// comes back empty and the outputs keep what the caller had in them.
void Image_Gather_Manager::gather(uint64_t row, const std::shared_ptr<Gather>& gather, double& x, double& y,
                                  int32_t& inlineNumber, int32_t& crosslineNumber, int32_t& inlineIndex,
                                  int32_t& crosslineIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return;
    // Clearing comes before the row check so that a failed request cannot leave the traces of an
    // earlier one.
    gather->clearTraces();
    if (!m_table || row >= m_table->row_count())
        return;
    Table& table = *m_table;
    // The bin's traces lie consecutively in the file: IndexInFile is the first one and Fold is how
    // many to read.
    const int64_t first = table.getInt64(row, static_cast<size_t>(m_colIndexInFile));
    const int64_t count = table.getInt64(row, static_cast<size_t>(m_colFold));
    inlineNumber = table.getInt32(row, static_cast<size_t>(m_colInline));
    crosslineNumber = table.getInt32(row, static_cast<size_t>(m_colCrossline));
    x = m_grid->worldX(inlineNumber, crosslineNumber);
    y = m_grid->worldY(inlineNumber, crosslineNumber);
    // Indices count from the grid's lowest lines: inline 105 on a grid that starts at 100 has
    // index 5.
    inlineIndex = inlineNumber - m_grid->m_inlineMin;
    crosslineIndex = crosslineNumber - m_grid->m_crosslineMin;

    m_segy->sequentialEnsemble(gather, m_dictionary, true, true, first, count, false);

    const double sample0 = m_store->value_getDouble("Sample0", 0);
    const double interval = m_store->value_getDouble("SampleInterval", 0);
    // A store without a volume type counts as depth. For depth the first sample changes sign on
    // the axis, so a Sample0 of -500 starts the axis at 500; other types keep the sign.
    const bool depth = m_store->value_get("VolumeType", "Depth") == "Depth";
    gather->setAxis(static_cast<float>(depth ? -sample0 : sample0), static_cast<float>(interval));
}

std::shared_ptr<Gather> Image_Gather_Manager::gather_row(uint64_t row)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A new gather is made for every request, so one returned earlier is not refilled while its
    // holder still uses it.
    m_current = Gather::instance();
    m_currentRow = row;
    gather(row, m_current, m_currentX, m_currentY, m_currentInline, m_currentCrossline, m_currentInlineIndex,
           m_currentCrosslineIndex);
    return m_current;
}

std::shared_ptr<Gather> Image_Gather_Manager::gather_nearest(double x, double y)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Row 0 is the starting answer and remains so if no distance compares below the initial bound.
    m_currentRow = 0;
    if (!m_table || m_table->row_count() == 0) {
        m_current = Gather::instance();
        return m_current;
    }
    double best = 1e40;
    for (uint64_t r = 0; r < m_table->row_count(); ++r) {
        const double dx = x - m_table->getDouble(r, static_cast<size_t>(m_colEasting));
        const double dy = y - m_table->getDouble(r, static_cast<size_t>(m_colNorthing));
        const double d = std::sqrt(dx * dx + dy * dy);
        // The strict comparison keeps the first of equally distant rows. The scan visits the whole
        // table, so the cost grows with the number of bins.
        if (d < best) {
            best = d;
            m_currentRow = r;
        }
    }
    return gather_row(m_currentRow);
}

} // namespace Velmora

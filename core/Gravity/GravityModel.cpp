#include "Gravity/GravityModel.h"
#include "Gravity/GravityGeometryOptions.h"

#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModel_PointEntry.h"
#include "Gravity/GravitySaveSet.h"
#include "Gravity/gravity_files.h"
#include "Gravity/gravity_folder.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DraftInstall.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace Velmora {

std::function<void(const std::string&)> GravityModel::s_readStep;

namespace {

const char* const kSource = "Gravity/gravitymodel";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

bool sameSizes(const Array_Float_3D& v, int nx, int ny, int nz)
{
    return v.m_data && v.m_length1 == nx && v.m_length2 == ny && v.m_length3 == nz;
}

} // namespace

// ---- construction and options -------------------------------------------------------------------

GravityModel::GravityModel(const std::string& name, const std::string& path) : GravityModelFolder(path, name)
{
    openFolder(false);
}

std::shared_ptr<GravityModel> GravityModel::open(const std::string& name, const std::string& path,
                                                 std::string& refusal)
{
    std::shared_ptr<GravityModel> model(new GravityModel(DraftTag{}));
    model->m_path = path;
    model->m_name = name;
    const bool read = model->openFolder(true);
    refusal = model->m_refusal;
    return read ? model : nullptr;
}

bool GravityModel::openFolder(bool modelOnly)
{
    bool optionsAdded = false;
    {
        // Everything the object holds comes from one save: no write of the folder runs while it
        // is read, and a save cut short after its switch is put in place first (read before, the
        // model would be half new).
        const Reading held = reading(m_path);
        if (!held.why.empty()) {
            m_refusal = held.why;
            m_readLater = held.later;
            Errors::printLine("GravityModel: the model is not read: " + m_refusal);
            return false;
        }
        // Looked at before anything is made: the reading of an options file that is not whole
        // would end the process.
        bool damaged = false;
        m_options = std::filesystem::is_directory(m_path)
                        ? fs().dataStore_readChecked(m_path + "/options.data", damaged)
                        : nullptr;
        if (damaged) {
            Errors::handle("Damaged model options in " + m_path, __LINE__, kSource);
            m_refusal = "the options of the model " + m_path + " are damaged";
            m_options.reset();
            return false;
        }
        if (!m_options && modelOnly)
            return false;
        if (!m_options)
            m_options = DataStore::instance();
        // The save the object holds: every save of it is made only over this one.
        m_saveStamp = ModelSaveSet::stamp_read(m_path);
        m_reading = true;
        history_read();
        const size_t keys = m_options->value_keys().size();
        gravityGeometry_read(*this, *m_options);
        optionsAdded = m_options->value_keys().size() != keys;
        std::cout << "GravityModel::GravityModel m_numX  " << m_numX << std::endl;
        std::cout << "GravityModel::GravityModel m_numY  " << m_numY << std::endl;
        grid_read();
        std::cout << "GravityModel::GravityModel grids " << m_grids.size() << std::endl;
        if (s_readStep)
            s_readStep("grids");
        volume_read();
        std::cout << "GravityModel::GravityModel volumes read" << std::endl;
        generateLayerLabelLists();
        std::cout << "GravityModel::GravityModel layers " << m_layerLabelsDepth.size() << std::endl;
        m_reading = false;
    }
    // The opening's own writes, under the folder's lock, which a reading's hold would refuse:
    // missing keys take their defaults and are written back, volumes made are saved, and the
    // older volume file is converted (GravityModel::save_completing), all as one set.
    std::vector<std::string> made;
    made.swap(m_madeWhileReading);
    if (optionsAdded || !made.empty() || m_olderLayout) {
        save_setBegin();
        if (optionsAdded)
            store_save();
        for (const std::string& name : made)
            volume_save(name);
        save_inStepCommit(m_olderLayout ? "the volumes converted to one file each" : "what the opening completed");
    }
    return true;
}

GravityModel::GravityModel(const std::string& name, const std::string& path, double originX, double originY,
                           double size, int numX, int numY, int numBuffer, double modelBottomZ, double bottomTopRatio,
                           int numZ, std::shared_ptr<Table> surface, double surfaceScale, bool flatSurface,
                           const std::string& units)
    : GravityModelFolder(path, name), m_originX(originX), m_originY(originY), m_size(size), m_numX(numX),
      m_numY(numY), m_numBuffer(numBuffer), m_modelBottomZ(modelBottomZ), m_bottomTopRatio(bottomTopRatio),
      m_numZ(numZ), m_units(units), m_options(DataStore::instance())
{
    // Whatever stood in the folder before, its objects save nothing over the new model.
    save_madeBegin();
    options_put();
    auto surfaceGrid = grid_add(WG::Surface, surface, surfaceScale);
    if (flatSurface)
        surfaceGrid->m_values->clear(1000.0);

    auto density = volume_get(WG::Density);
    density->clear(2.0f);
    volume_save(WG::Density);

    auto centre = volume_get(WG::PrismCenterZ);
    auto height = volume_get(WG::PrismHeight);
    auto depths = Array_Float_1D::instance(static_cast<uint64_t>(std::max(m_numZ, 0)) + 1);
    const bool fits = sameSizes(*centre, m_numX, m_numY, m_numZ) && sameSizes(*height, m_numX, m_numY, m_numZ) &&
                      depths->length() >= static_cast<uint64_t>(m_numZ) + 1;
    for (int ix = 0; fits && ix < m_numX; ++ix)
        for (int iy = 0; iy < m_numY; ++iy) {
            const double s = surfaceGrid->m_values->get(ix, iy);
            Tools_VNS::depth_flat(depths, m_bottomTopRatio, s - m_modelBottomZ);
            for (int iz = 0; iz < m_numZ; ++iz) {
                const double top = s - depths->m_data[iz];
                const double bottom = s - depths->m_data[iz + 1];
                centre->m_data[ix][iy][iz] = static_cast<float>((top + bottom) * 0.5);
                height->m_data[ix][iy][iz] = static_cast<float>(std::fabs(top - bottom));
            }
        }
    grid_save();
    volume_save(WG::PrismCenterZ);
    volume_save(WG::PrismHeight);
    store_save();
    save_madeCommit();
}

GravityModel::GravityModel(DraftTag) {}

GravityModel::~GravityModel() = default;

void GravityModel::options_put()
{
    gravityGeometry_put(*this, *m_options);
}

void GravityModel::store_save()
{
    if (m_options)
        saveRecord("options.data", fs().dataStore_record(m_options), false);
}

// ---- drafts and saves as one set ----------------------------------------------------------------

std::shared_ptr<GravityModel> GravityModel::draft() const
{
    std::shared_ptr<GravityModel> copy(new GravityModel(DraftTag{}));
    GravityModel& d = *copy;
    d.m_path = m_path;
    d.m_name = m_name;
    d.m_originX = m_originX;
    d.m_originY = m_originY;
    d.m_size = m_size;
    d.m_numX = m_numX;
    d.m_numY = m_numY;
    d.m_numBuffer = m_numBuffer;
    d.m_layerLabelsZ = m_layerLabelsZ;
    d.m_layerLabelsDepth = m_layerLabelsDepth;
    d.m_modelBottomZ = m_modelBottomZ;
    d.m_bottomTopRatio = m_bottomTopRatio;
    d.m_numZ = m_numZ;
    d.m_units = m_units;
    d.m_options = m_options ? m_options->clone() : DataStore::instance();
    d.m_grids = m_grids;
    d.m_volumes = m_volumes;
    d.m_history = m_history;
    d.m_draftGrids = m_grids;
    d.m_draftVolumes = m_volumes;
    // Its saves are made over the save the model holds, and in the layout the folder is in.
    d.save_heldFrom(*this);
    d.m_olderLayout = m_olderLayout;
    return copy;
}

void GravityModel::install(const GravityModel& draft)
{
    draft_installMap(m_grids, draft.m_grids, draft.m_draftGrids);
    draft_installMap(m_volumes, draft.m_volumes, draft.m_draftVolumes);
    m_history = draft.m_history;
    save_heldFrom(draft);
    m_olderLayout = draft.m_olderLayout;
}

std::string GravityModel::path_sub(const std::string& sub)
{
    const std::string path = m_path + "/" + sub;
    fs().path_create(path);
    return path;
}

// ---- grids --------------------------------------------------------------------------------------

std::shared_ptr<GravityModel_Grid> GravityModel::grid_add(const std::string& name, std::shared_ptr<Table> table,
                                                          double scale)
{
    auto grid = std::make_shared<GravityModel_Grid>(m_originX, m_originY, m_size, m_numX, m_numY, table, name);
    m_grids[name] = grid;
    grid->m_values->multiply(scale);
    return grid;
}

std::shared_ptr<GravityModel_Grid> GravityModel::grid_get(const std::string& name)
{
    auto& grid = m_grids[name];
    if (!grid)
        grid = GravityModel_Grid::instance(m_numX, m_numY, name);
    return grid;
}

std::vector<std::string> GravityModel::grid_list() const
{
    return gravity_keys(m_grids);
}

void GravityModel::grid_save()
{
    auto buffer = Buffer::instance(100000);
    gravity_listWrite(buffer, GridListMagic, ListVersion, m_grids);
    saveRecord("grids.data", buffer);
}

void GravityModel::grid_read()
{
    grid_deserialize(fs().buffer_read_file(m_path + "/grids.data"));
}

void GravityModel::grid_serialize(std::shared_ptr<Buffer> buffer)
{
    gravity_listWrite(buffer, GridListMagic, ListVersion, m_grids);
}

void GravityModel::grid_deserialize(std::shared_ptr<Buffer> buffer)
{
    gravity_listRead(
        buffer, GridListMagic, ListVersion, m_grids, false,
        [](const std::shared_ptr<Buffer>& b) { return std::make_shared<GravityModel_Grid>(b); },
        [](const GravityModel_Grid& g) { return g.readOk(); }, kSource);
}

void GravityModel::grid_delete_all_suffix()
{
    for (auto it = m_grids.begin(); it != m_grids.end();) {
        std::vector<std::string> pieces;
        Tools_Strings::splitChar(it->first, pieces, '_');
        if (pieces.size() >= 2) {
            std::cout << "GravityModel::grid_delete_all_suffix() " << it->first << std::endl;
            it = m_grids.erase(it);
        } else {
            ++it;
        }
    }
    grid_save();
}

// ---- volumes ------------------------------------------------------------------------------------

std::string GravityModel::volume_fileName(std::string name)
{
    // Volume names become file names: one that is not one path component stays in memory. The
    // folder is not made here: its volumes are put there by a set, all of them or none.
    if (!QuandorFileSystem::name_valid(name))
        return {};
    return m_path + "/Volumes/" + name;
}

std::vector<std::string> GravityModel::volume_list()
{
    // The object's own: its opening read every volume of the folder with the rest of the model.
    const std::string folder = m_path + "/Volumes";
    std::vector<std::string> names;
    for (const auto& entry : m_volumes)
        if (QuandorFileSystem::name_valid(entry.first))
            names.push_back(entry.first);
    std::cout << "GravityModel::volume_list() " << folder << "   " << (fs().path_exists(folder) ? 1 : 0) << "   "
              << names.size() << std::endl;
    return names;
}

bool GravityModel::volume_exists(const std::string& name)
{
    if (name.empty())
        return false;
    if (m_volumes.count(name))
        return true;
    const std::string file = volume_fileName(name);
    return !file.empty() && fs().file_exists(file);
}

std::shared_ptr<Array_Float_3D> GravityModel::volume_get(const std::string& name)
{
    const auto held = m_volumes.find(name);
    if (held != m_volumes.end())
        return held->second;
    // A volume the opening did not find: another run may have saved it since. The opening's own
    // reading has looked already.
    if (!m_reading && QuandorFileSystem::name_valid(name)) {
        std::string why;
        {
            const Reading held = reading(m_path);
            if (held.why.empty()) {
                if (auto volume = volume_readFile(name))
                    return volume;
            } else {
                why = held.why;
            }
        }
        // Nothing is made in its place: a save would write over what could not be read.
        if (!why.empty()) {
            Errors::printLine("GravityModel: the volume " + name + " is not read: " + why);
            return std::make_shared<Array_Float_3D>(m_numX, m_numY, m_numZ);
        }
    }
    auto volume = std::make_shared<Array_Float_3D>(m_numX, m_numY, m_numZ);
    m_volumes[name] = volume;
    if (m_reading)
        m_madeWhileReading.push_back(name);
    else
        volume_save(name);
    return volume;
}

std::shared_ptr<Array_Float_3D> GravityModel::volume_readFile(const std::string& name)
{
    const std::string file = m_path + "/Volumes/" + name;
    if (!QuandorFileSystem::name_valid(name) || !fs().file_exists(file))
        return nullptr;
    auto buffer = fs().buffer_read_file(file);
    buffer->m_position = 0;
    auto volume = Array_Float_3D::instance(buffer);
    // A damaged file is reported by the reader and left as it is: the zero volume served in its
    // place is not saved over it.
    if (!volume->m_data)
        volume = std::make_shared<Array_Float_3D>(m_numX, m_numY, m_numZ);
    m_volumes[name] = volume;
    return volume;
}

void GravityModel::volume_put(const std::string& name, std::shared_ptr<Array_Float_3D> volume)
{
    if (!volume)
        return;
    if (!sameSizes(*volume, m_numX, m_numY, m_numZ)) {
        Errors::handle("bad lengths", __LINE__, kSource);
        return;
    }
    m_volumes[name] = volume;
    volume_save(name);
}

void GravityModel::volume_save(const std::string& name)
{
    auto volume = volume_get(name);
    if (volume_fileName(name).empty())
        return;
    auto buffer = Buffer::instance(100000);
    volume->serialize(buffer);
    saveRecord("Volumes/" + name, buffer);
}

void GravityModel::volume_read()
{
    m_volumes.clear();
    m_olderLayout = false;
    const std::string folder = m_path + "/Volumes";
    const std::string older = m_path + "/volumes.data";
    if (fs().path_exists(folder)) {
        for (const std::string& name : gravity_fileList(folder, ""))
            volume_readFile(name);
        // Every model holds its prism geometry: a folder without it beside the older file was
        // made by a save that wrote only its own volumes while the older file was not converted.
        // Taken alone it would give the model zero heights; the older file's volumes it lacks
        // are taken from there, and the next set puts them in the folder.
        if ((m_volumes.count(WG::PrismCenterZ) && m_volumes.count(WG::PrismHeight)) || !fs().file_exists(older))
            return;
        Errors::printLine("GravityModel: " + folder + " holds no prism geometry: the volumes it lacks are read from " +
                          older);
        std::map<std::string, std::shared_ptr<Array_Float_3D>> own;
        own.swap(m_volumes);
        volume_deserialize(fs().buffer_read_file(older));
        for (auto& [name, volume] : own)
            m_volumes[name] = std::move(volume);
        m_olderLayout = true;
        return;
    }
    // The older form: every volume in one file, converted to one file per volume once the
    // reading's hold is let go (or, when that cannot be made, with the next save).
    volume_deserialize(fs().buffer_read_file(older));
    m_olderLayout = true;
}

void GravityModel::save_completing(GravitySaveSet& set)
{
    if (!m_olderLayout)
        return;
    // A save that wrote only its own volumes into the per-volume folder would make that folder
    // hold them alone, which every later opening would take for the model: the conversion goes
    // with it, every volume in the one set.
    for (const auto& [name, volume] : m_volumes) {
        const std::string file = "Volumes/" + name;
        if (!volume || !QuandorFileSystem::name_valid(name) || set.holds(file))
            continue;
        auto buffer = Buffer::instance(100000);
        volume->serialize(buffer);
        if (!recordInto(set, file, buffer, true))
            return;
    }
}

void GravityModel::volume_serialize(std::shared_ptr<Buffer> buffer)
{
    gravity_listWrite(buffer, VolumeListMagic, ListVersion, m_volumes);
}

void GravityModel::volume_deserialize(std::shared_ptr<Buffer> buffer)
{
    gravity_listRead(
        buffer, VolumeListMagic, ListVersion, m_volumes, false,
        [](const std::shared_ptr<Buffer>& b) { return Array_Float_3D::instance(b); },
        [](const Array_Float_3D& v) { return v.m_data != nullptr; }, kSource);
}

void GravityModel::volume_convertToDensity(const std::string& name, double exponent, double factor)
{
    if (!(factor > 0)) {
        Errors::handle("bad density factor", __LINE__, kSource);
        return;
    }
    auto volume = volume_get(name);
    if (!volume->m_data)
        return;
    const double lnFactor = std::log(factor);
    for (int k = 0; k < volume->m_length3; ++k)
        for (int i = 0; i < volume->m_length1; ++i)
            for (int j = 0; j < volume->m_length2; ++j) {
                float& cell = volume->m_data[i][j][k];
                const double v = std::clamp(static_cast<double>(cell), 500.0, 25500.0);
                cell = static_cast<float>(std::exp(exponent * std::log(v) + lnFactor));
            }
    volume->m_rangeStale = true;
}

std::shared_ptr<Interpolator3D> GravityModel::volume_interp3D(const std::string& name)
{
    if (!volume_exists(name))
        return nullptr;
    auto field = std::make_shared<Interpolator3D>(m_size, 0.5 * m_size, 0.1 * m_size);
    auto volume = volume_get(name);
    auto centre = volume_get(WG::PrismCenterZ);
    if (!sameSizes(*volume, m_numX, m_numY, m_numZ) || !sameSizes(*centre, m_numX, m_numY, m_numZ)) {
        Errors::handle("Bad index", __LINE__, kSource);
        return field;
    }
    for (int ix = 0; ix < m_numX; ++ix)
        for (int iy = 0; iy < m_numY; ++iy)
            for (int iz = 0; iz < m_numZ; ++iz)
                field->add(m_originX + ix * m_size, m_originY + iy * m_size, centre->m_data[ix][iy][iz],
                           volume->m_data[ix][iy][iz]);
    return field;
}

std::shared_ptr<GravityModel_Grid> GravityModel::volume_getLayerGrid(const std::string& name, int layer)
{
    auto grid = GravityModel_Grid::instance(m_numX, m_numY, "Layer");
    grid->m_valid->clear(true);
    auto volume = volume_get(name);
    bool missed = false;
    for (int ix = 0; ix < m_numX; ++ix)
        for (int iy = 0; iy < m_numY; ++iy) {
            const bool inside = volume->inside(ix, iy, layer);
            missed = missed || !inside;
            grid->m_values->m_data[ix][iy] = inside ? volume->m_data[ix][iy][layer] : -999999.0;
        }
    // Once for the call: a report per node would end the process on any larger grid.
    if (missed)
        Errors::handle("Bad index", __LINE__, kSource);
    return grid;
}

void GravityModel::import(std::shared_ptr<Interpolator3D> field, const std::string& name)
{
    import(std::move(field), name, {});
}

void GravityModel::import(std::shared_ptr<Interpolator3D> field, const std::string& name, const Progress& progress)
{
    if (!field)
        return;
    auto volume = volume_get(name);
    auto centre = volume_get(WG::PrismCenterZ);
    auto mask = grid_get(WG::Tzz)->m_valid;
    if (!sameSizes(*volume, m_numX, m_numY, m_numZ) || !sameSizes(*centre, m_numX, m_numY, m_numZ)) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    // The nodes taken are those of the mask, the same in every layer: with fewer than 10 of them
    // no layer is filled.
    std::vector<std::pair<int, int>> nodes;
    for (int ix = 0; ix < m_numX; ++ix)
        for (int iy = 0; iy < m_numY; ++iy)
            if (mask->get(ix, iy))
                nodes.emplace_back(ix, iy);
    if (nodes.size() < 10 || m_numZ < 1)
        return;
    // The queries (the part that grows with nodes × points) run in slices of a layer's nodes on
    // the bounded runner, each slice writing only its own values; the thread that ends a layer's
    // last slice fills that layer alone, in node order. So the result is that of one thread, bit
    // for bit. The volume is filled as a copy and put in place once whole.
    const size_t perLayer = nodes.size();
    const int32_t slices = BoundedRunner::capFor(static_cast<int64_t>(perLayer), 2000);
    const size_t sliceSize = (perLayer + static_cast<size_t>(slices) - 1) / static_cast<size_t>(slices);
    std::vector<double> values(perLayer * static_cast<size_t>(m_numZ));
    std::vector<std::atomic<int32_t>> slicesLeft(static_cast<size_t>(m_numZ));
    for (auto& left : slicesLeft)
        left.store(slices);
    auto filled = std::make_shared<Array_Float_3D>(m_numX, m_numY, m_numZ);
    const int64_t total = m_numZ;
    std::atomic<int64_t> done{0};
    if (progress)
        progress(0, total);
    BoundedRunner::run(m_numZ * slices, [&](int32_t task) {
        const int32_t iz = task / slices;
        const size_t first = static_cast<size_t>(task % slices) * sliceSize;
        const size_t last = std::min(perLayer, first + sliceSize);
        double* layerValues = values.data() + static_cast<size_t>(iz) * perLayer;
        for (size_t n = first; n < last; ++n) {
            const auto [ix, iy] = nodes[n];
            layerValues[n] =
                field->interpolate(m_originX + ix * m_size, m_originY + iy * m_size, centre->m_data[ix][iy][iz], 2.0);
        }
        // The last slice sees every other slice's values of the layer.
        if (slicesLeft[static_cast<size_t>(iz)].fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        Interpolator_EmptyGrid_Double layer(m_numX, m_numY);
        for (size_t n = 0; n < perLayer; ++n)
            layer.add(nodes[n].first, nodes[n].second, layerValues[n], 1.0);
        auto grid = layer.finish(12, false);
        for (int ix = 0; ix < m_numX; ++ix)
            for (int iy = 0; iy < m_numY; ++iy)
                filled->m_data[ix][iy][iz] = static_cast<float>(grid->m_data[ix][iy]);
        const int64_t finished = done.fetch_add(1) + 1;
        if (progress)
            progress(finished, total);
    });
    filled->m_rangeStale = true;
    m_volumes[name] = filled;
}

void GravityModel::generateLayerLabelLists()
{
    m_layerLabelsZ.clear();
    m_layerLabelsDepth.clear();
    auto surface = grid_get(WG::Surface);
    auto centre = volume_get(WG::PrismCenterZ);
    for (int iz = 0; iz < m_numZ; ++iz) {
        GravityLayerRange range;
        for (int ix = 0; ix < m_numX; ++ix)
            for (int iy = 0; iy < m_numY; ++iy) {
                if (!centre->inside(ix, iy, iz) || ix >= surface->m_values->m_length1 ||
                    iy >= surface->m_values->m_length2)
                    continue;
                const double z = centre->m_data[ix][iy][iz];
                range.add(z, surface->m_values->m_data[ix][iy] - z);
            }
        range.label(iz + 1, m_layerLabelsZ, m_layerLabelsDepth);
    }
}

// ---- history ------------------------------------------------------------------------------------

void GravityModel::history_add(const std::string& text, bool withDate, bool blankLineFirst)
{
    gravity_historyAdd(m_history, text, withDate, blankLineFirst);
}

void GravityModel::history_block(const std::string& text)
{
    gravity_historyBlock(m_history, text);
}

void GravityModel::history_save()
{
    saveLines("History.txt", m_history);
}

std::vector<std::string> GravityModel::history_read()
{
    m_history = gravity_historyRead(m_path + "/History.txt");
    return m_history;
}

// ---- profiles -----------------------------------------------------------------------------------

void GravityModel::path_prep_interpolation(double x1, double y1, double x2, double y2, int count)
{
    // Fewer than two points make no line: one point at the start.
    const bool single = count < 2;
    m_pathCount = single ? 1 : count;
    while (static_cast<size_t>(m_pathCount) + 10 >= m_pathEntries.size())
        m_pathEntries.push_back(std::make_shared<GravityModel_PointEntry>());
    for (int i = 0; i < m_pathCount; ++i) {
        const double f = single ? 0.0 : static_cast<double>(i) / (count - 1);
        const double x = x1 + (x2 - x1) * f;
        const double y = y1 + (y2 - y1) * f;
        m_pathEntries[static_cast<size_t>(i)]->prep(this, x, y);
        m_pathEntries[static_cast<size_t>(i)]->m_distance = std::sqrt((x - x1) * (x - x1) + (y - y1) * (y - y1));
    }
}

// ---- forward computation ------------------------------------------------------------------------

void GravityModel::computeForward_Integration(const std::string& suffix, int radius, const std::string& densityName)
{
    computeForward_Integration(suffix, radius, densityName, true);
}

void GravityModel::computeForward_Integration(const std::string& suffix, int radius, const std::string& densityName,
                                              bool record)
{
    forward(suffix, radius, densityName, record, false);
}

void GravityModel::computeForward_Integration(const std::string& suffix, int radius, const std::string& densityName,
                                              bool record, const Progress& progress)
{
    forward(suffix, radius, densityName, record, false, progress);
}

void GravityModel::computeForward_Derivatives(const std::string& suffix, int radius, const std::string& densityName)
{
    forward(suffix, radius, densityName, true, true);
}

bool GravityModel::forward_inputsFit(const std::string& densityName)
{
    auto acquisition = grid_get(WG::AcquisitionElevation)->m_values;
    const bool fit = sameSizes(*volume_get(densityName), m_numX, m_numY, m_numZ) &&
                     sameSizes(*volume_get(WG::PrismCenterZ), m_numX, m_numY, m_numZ) &&
                     sameSizes(*volume_get(WG::PrismHeight), m_numX, m_numY, m_numZ) && acquisition &&
                     acquisition->m_length1 >= m_numX && acquisition->m_length2 >= m_numY;
    // Once, instead of a "Bad index" report per cell that would end the process.
    if (!fit)
        Errors::handle("Forward computation: the volumes or the acquisition elevation do not fit the model",
                       __LINE__, kSource);
    return fit;
}

void GravityModel::forward(const std::string& suffix, int radius, const std::string& densityName, bool record,
                           bool derivatives, const Progress& progress)
{
    const auto start = std::chrono::steady_clock::now();
    const int r = std::min(radius, m_numBuffer);
    if (!forward_inputsFit(densityName))
        return;
    if (record) {
        history_add(derivatives ? "Forward computation - use derivatives to compute Tij"
                                : "Forward computation - integrate to compute Tij",
                    true, true);
        history_add("Input density field: " + densityName, false, false);
        history_add("Integration radius in nodes: " + std::to_string(r), false, false);
    }
    auto mask = grid_get(WG::Txx)->m_valid;
    auto shares = GravityComputation::shares(this, r, densityName, mask, GravityComputation::forwardParts());
    ElapsedTimer& timer = ElapsedTimer::singleton();
    if (derivatives)
        timer.time_milli(true);

    GravityComputation::runAll(shares, progress);
    if (derivatives) {
        timer.milli("integration", false);
        timer.time_milli(true);
    }
    auto gathered = GravityComputation::gather(shares, m_numX, m_numY, [](const GravityComputation& share) {
        return std::array<std::shared_ptr<Array_Double_2D>, 9>{
            share.m_tzArray,  share.m_txArray,  share.m_tyArray,  share.m_txxArray, share.m_tyyArray,
            share.m_tzzArray, share.m_txyArray, share.m_txzArray, share.m_tyzArray};
    });
    if (derivatives) {
        timer.milli("array copy", false);
        timer.time_milli(true);
    } else {
        std::cout << "GravityModel::computeForward_Integration call finishForward" << std::endl;
    }
    // The nine gap fills side by side (each interpolator its own), then the grids in order.
    std::vector<std::shared_ptr<Array_Double_2D>> finished(gathered.size());
    BoundedRunner::run(static_cast<int32_t>(gathered.size()), [&](int32_t k) {
        const auto c = static_cast<size_t>(k);
        finished[c] = gathered[c]->finish(10, false);
    });
    for (size_t c = 0; c < 9; ++c)
        finishForwardValues(GravityComputation::componentNames()[c], suffix, finished[c], record, 5, mask);
    if (!derivatives)
        std::cout << "GravityModel::computeForward_Integration call save" << std::endl;
    if (!record)
        return;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto milli = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
    history_add("Forward computation time (millisec): " + std::to_string(static_cast<int>(milli)), false, false);
    if (derivatives) {
        timer.milli("interpolation", false);
        timer.time_milli(true);
    }
    // The grids and the history line that tells of them take effect together.
    save_within("the forward computation", [&] {
        grid_save();
        history_save();
    });
}

void GravityModel::finishForward(const std::string& name, const std::string& suffix,
                                 std::shared_ptr<Interpolator_EmptyGrid_Double> values, bool compare, int window,
                                 std::shared_ptr<Array_Bool_2D> mask)
{
    finishForwardValues(name, suffix, values->finish(10, false), compare, window, std::move(mask));
}

void GravityModel::finishForwardValues(const std::string& name, const std::string& suffix,
                                       std::shared_ptr<Array_Double_2D> finished, bool compare, int window,
                                       std::shared_ptr<Array_Bool_2D> mask)
{
    const std::string output = suffix.empty() ? name : name + "_" + suffix;
    // A grid of its own in place of the one of that name: a draft shares its grids with the
    // model, which others draw meanwhile.
    auto grid = std::make_shared<GravityModel_Grid>(*grid_get(output));
    m_grids[output] = grid;
    grid->m_values = finished;
    grid->m_valid = mask ? mask->clone() : Array_Bool_2D::instance(finished->m_length1, finished->m_length2);
    if (!compare || !m_grids.count(name))
        return;
    auto xc = GravityModel_Grid::crossCorr(grid_get(name), grid, window);
    xc->computeStatistics();
    history_add("Average windowed cross-correlation of " + name + " and " + output + " = " +
                    Tools_Strings::toStr(static_cast<float>(xc->m_average), 6),
                false, false);
}

void GravityModel::synthetic_create()
{
    grid_get(WG::AcquisitionElevation)->m_values->clear(2000.0);
    auto density = volume_get(WG::Density);
    bool missing = false;
    for (int i = 0; i < m_numX; ++i)
        for (int j = 0; j < m_numY; ++j)
            for (int k = 0; k < 10; ++k) {
                if (!density->inside(i, j, k)) {
                    missing = true;
                    continue;
                }
                density->m_data[i][j][k] = (i / 20 + j / 20) % 2 == 1 ? 1.5f : 2.0f;
            }
    density->m_rangeStale = true;
    // Once: a model of fewer than ten layers gets the layers it has.
    if (missing)
        Errors::handle("Bad index", __LINE__, kSource);
    save_within("the synthetic model", [&] {
        computeForward_Integration("", 60, WG::Density, true);
        volume_save(WG::Density);
        grid_save();
    });
}

} // namespace Velmora

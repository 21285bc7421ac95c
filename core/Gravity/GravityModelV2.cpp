/*
 * Builds, stores and reads a layered prism model whose horizontal cells grow with depth, and runs
 * a forward computation over it. Layers count from 0 at the top down, and a layer's block size s
 * (1, 2 or 4) means that one cell covers s × s nodes, so node i falls in cell i / s. One
 * constructor lays the geometry under a surface and writes the new folder as one set, while the
 * other reads a stored model under one hold of its folder. Grids and volumes live in maps that
 * fill on first request. The forward computation shares the nodes among workers, gathers nine
 * components, fills their gaps, puts them into the grids and saves these together with the
 * history.
 */
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityGeometryOptions.h"

#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModelV2Computer.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Gravity/GravityModelV2_Volume.h"
#include "Gravity/gravity_folder.h"
#include "Gravity/gravity_mask.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodelv2";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

// Rounds up so that 4 × 4 blocks tile the grid without a remainder: 10 becomes 12, and 8 stays 8.
// The constructor tests the count it was given, not the rounded one, so a count below 1 is still
// refused.
int raisedToFour(int n)
{
    return n % 4 == 0 ? n : n + (4 - n % 4);
}

// The format must take two strings and then one double, in that order. snprintf cuts the text at
// 599 characters rather than running past the array.
std::string formatted(const char* format, const std::string& a, const std::string& b, double v)
{
    char text[600];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str(), v);
    return text;
}

// A layer larger than asked for passes; a null one, or one without data, does not. Callers ask
// this before they index m_data directly.
bool covers(const Array_Double_2D* layer, int nx, int ny)
{
    return layer && layer->m_data && layer->m_length1 >= nx && layer->m_length2 >= ny;
}

} // namespace

// ---- construction and options -------------------------------------------------------------------

GravityModelV2::GravityModelV2(const std::string& name, const std::string& path, double originX, double originY,
                               double size, int numX, int numY, int numBuffer, double modelBottomZ,
                               double bottomTopRatio, int numZ, int indexBlockSize2, int indexBlockSize4,
                               std::shared_ptr<Table> surface, double surfaceScale, bool flatSurface,
                               const std::string& units)
    : GravityModelFolder(path, name), m_originX(originX), m_originY(originY), m_size(size),
      m_numX(raisedToFour(numX)), m_numY(raisedToFour(numY)), m_numBuffer(numBuffer), m_modelBottomZ(modelBottomZ),
      m_bottomTopRatio(bottomTopRatio), m_numZ(numZ), m_units(units), m_options(DataStore::instance())
{
    // Fewer than three layers leave no room for the three block sizes, and a block whose surface
    // lies within 10 of the bottom would get negative layer heights: neither is a model.
    if (numZ < 3 || numX < 1 || numY < 1 || !(size > 0)) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "Cannot create the layered model: numZ %d (at least 3), numX %d, numY %d, size %g", numZ, numX,
                      numY, size);
        Errors::handle(text, __LINE__, kSource);
        // Nothing of a model that was not made is saved later either.
        m_refusal = text;
        return;
    }
    // With numZ at least 3 this keeps 1 <= m_indexBlockSize2 < m_indexBlockSize4 <= m_numZ - 1, so
    // each of the three block sizes gets at least one layer and the thickness sums that
    // layers_fill divides by are never empty. For numZ 3 and both indexes given as 10, the results
    // are 2 and 1, which is one layer of each size.
    m_indexBlockSize4 = std::min(m_numZ - 1, std::max(indexBlockSize4, 2));
    m_indexBlockSize2 = std::min(m_indexBlockSize4 - 1, std::max(indexBlockSize2, 1));
    m_numBlockSize1 = m_indexBlockSize2;
    m_numBlockSize2 = m_indexBlockSize4 - m_indexBlockSize2;
    m_numBlockSize4 = m_numZ - m_indexBlockSize4;

    auto surfaceGrid = std::make_shared<GravityModelV2_Grid>(m_originX, m_originY, m_size, 1, m_numX, m_numY, surface,
                                                             Tools_Strings::to_lower(WG::Surface));
    surfaceGrid->m_values->multiply(surfaceScale);
    // Comes after the scaling, so a flat surface lies at 1000 whatever the scale is, and the test
    // of the lowest point below sees the flat value.
    if (flatSurface)
        surfaceGrid->m_values->clear(1000.0);
    double lowest = 1e300;
    for (int i = 0; i < m_numX; ++i)
        for (int j = 0; j < m_numY; ++j)
            lowest = std::min(lowest, surfaceGrid->m_values->m_data[i][j]);
    // Written as a negated >= so that a bottom that is NaN is refused too. Over a bottom of 1000,
    // a lowest point of 1009 is refused and one of 1010 is accepted.
    if (!(lowest - m_modelBottomZ >= 10)) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "Cannot create the layered model: the surface reaches %f, less than 10 above the bottom %f",
                      lowest, m_modelBottomZ);
        Errors::handle(text, __LINE__, kSource);
        m_refusal = text;
        return;
    }

    // Has to run before the first volume_get: a new volume takes its layer dimensions from
    // blockSize(k), which answers 1 for each layer while the array does not exist.
    blockSize_build();
    options_put();
    volume_get(WG::PrismCenterZ);
    volume_get(WG::PrismHeight);
    m_grids[surfaceGrid->m_name] = surfaceGrid;
    layers_fill(*surfaceGrid);
    auto density = volume_get(WG::Density);
    // The starting density grows evenly with depth: with 20 layers, layer 0 gets 1.7 and layer 10
    // gets 1.7 + 0.8 * 10 / 20 = 2.1.
    for (int k = 0; k < m_numZ; ++k)
        density->m_layers[static_cast<size_t>(k)]->clear(1.7 + 0.8 * k / m_numZ);
    // Whatever stood in the folder before, its objects save nothing over the new model.
    save_madeBegin();
    // These three writes find the set that save_madeBegin opened and go into it, so the folder
    // gets grids, volumes and options together. The result of save_madeBegin needs no test here,
    // because it leaves its reason in m_refusal and save_madeCommit then refuses and reports it.
    grid_save();
    volume_save();
    store_save();
    save_madeCommit();
}

GravityModelV2::GravityModelV2(const std::string& name, const std::string& path) : GravityModelFolder(path, name)
{
    // Everything the object holds comes from one save, a save cut short put in place first.
    const Reading held = reading(m_path);
    // `held` lives until the constructor returns, so the options, the stamp, the grids and the
    // volumes are all read under the same hold. Letting it go earlier would allow another save to
    // come between two of these files.
    if (!held.why.empty()) {
        m_refusal = held.why;
        m_readLater = held.later;
        Errors::printLine("GravityModelV2: the model is not read: " + m_refusal);
        m_options = DataStore::instance();
        return;
    }
    history_read();
    bool damaged = false;
    m_options = fs().dataStore_readChecked(m_path + "/options.data", damaged);
    if (!m_options) {
        // No default geometry may stand in for a stored one: the model stays empty and unwritten.
        Errors::handle(std::string(damaged ? "Damaged " : "Missing ") + m_path + "/options.data", __LINE__, kSource);
        m_refusal = std::string(damaged ? "the options of the model " + m_path + " are damaged"
                                        : "the model " + m_path + " has no options");
        // An empty store takes the place of the missing one, so that m_options is not null in an
        // object that was refused; m_refusal keeps it from being saved.
        m_options = DataStore::instance();
        return;
    }
    // The save the object holds: every save of it is made only over this one.
    m_saveStamp = ModelSaveSet::stamp_read(m_path);
    // Read first because the check of the block sizes below runs over m_numZ layers.
    gravityGeometry_read(*this, *m_options);
    // Both indexes fall back to 10 when they are not stored. A rebuild from these defaults gives
    // size 1 to layers 0 to 9 and size 4 to the layers below, with none of size 2.
    m_indexBlockSize2 = m_options->value_getInt32("m_indexBlockSize2", 10);
    m_indexBlockSize4 = m_options->value_getInt32("m_indexBlockSize4", 10);
    m_numBlockSize1 = m_options->value_getInt32("m_numBlockSize1", 10);
    m_numBlockSize2 = m_options->value_getInt32("m_numBlockSize2", 10);
    m_numBlockSize4 = m_options->value_getInt32("m_numBlockSize4", 10);
    m_blockSize = m_options->buffer_IARR1_get("m_blockSize");
    // Every layer needs a block size of 1, 2 or 4: anything else would divide by zero or read
    // past a layer.
    if (!blockSize_fits()) {
        Errors::handle("Bad m_blockSize: rebuilt from m_indexBlockSize2 and m_indexBlockSize4", __LINE__, kSource);
        blockSize_build();
        // Puts the rebuilt array in the store as well, so that the next store_save writes it in
        // place of the bad one.
        m_options->buffer_IARR1_put("m_blockSize", m_blockSize);
    }
    grid_read();
    volume_read();
    // Comes last because the labels are worked out from the surface grid and the prism centres
    // read just above.
    generateLayerLabelLists();
}

void GravityModelV2::blockSize_build()
{
    // At least one element is allocated, even for a model without layers. With indexes 10 and 15
    // and 20 layers, layers 0 to 9 get size 1, 10 to 14 size 2 and 15 to 19 size 4.
    m_blockSize = Array_I32_1D::instance(static_cast<uint64_t>(std::max(m_numZ, 1)));
    for (int k = 0; k < m_numZ; ++k)
        m_blockSize->m_data[k] = k < m_indexBlockSize2 ? 1 : k < m_indexBlockSize4 ? 2 : 4;
}

// A longer array is accepted, since entries past m_numZ are not looked at. A missing or shorter
// one is refused before the loop can read past its end.
bool GravityModelV2::blockSize_fits() const
{
    if (!m_blockSize || m_numZ < 0 || m_blockSize->length() < static_cast<uint64_t>(m_numZ))
        return false;
    for (int k = 0; k < m_numZ; ++k) {
        const int32_t s = m_blockSize->m_data[k];
        if (s != 1 && s != 2 && s != 4)
            return false;
    }
    return true;
}

// Answers 1 for a layer outside the array or when there is no array, so callers can divide by the
// result without a test of their own.
int GravityModelV2::blockSize(int k) const
{
    if (!m_blockSize || k < 0 || static_cast<uint64_t>(k) >= m_blockSize->length())
        return 1;
    return m_blockSize->m_data[k];
}

// Changes the store in memory and leaves the folder alone. store_save writes the store and not the
// fields, so a changed field reaches options.data only if it is put here first.
void GravityModelV2::options_put()
{
    gravityGeometry_put(*this, *m_options);
    m_options->value_putInt32("m_indexBlockSize2", m_indexBlockSize2);
    m_options->value_putInt32("m_indexBlockSize4", m_indexBlockSize4);
    m_options->value_putInt32("m_numBlockSize1", m_numBlockSize1);
    m_options->value_putInt32("m_numBlockSize2", m_numBlockSize2);
    m_options->value_putInt32("m_numBlockSize4", m_numBlockSize4);
    m_options->buffer_IARR1_put("m_blockSize", m_blockSize);
}

void GravityModelV2::store_save()
{
    saveRecord("options.data", fs().dataStore_record(m_options), false);
}

// The layer geometry: thicknesses planned per 4 × 4 block from its lowest surface point, the
// deep layers laid from the bottom, the middle layers stretched to the lowest point of each
// 2 × 2 block, the top layers stretched to each node's own surface.
void GravityModelV2::layers_fill(const GravityModelV2_Grid& surface)
{
    auto centre = volume_get(WG::PrismCenterZ);
    auto height = volume_get(WG::PrismHeight);
    const auto cell = [](const std::shared_ptr<GravityModelV2_Volume>& v, int k) -> Array_Double_2D& {
        return *v->m_layers[static_cast<size_t>(k)];
    };
    const auto s = [&surface](int i, int j) { return surface.m_values->m_data[i][j]; };
    // One more depth than there are layers, because thickness k is the difference between depths k
    // and k + 1.
    auto depths = Array_Float_1D::instance(static_cast<uint64_t>(m_numZ) + 1);
    std::vector<double> t(static_cast<size_t>(m_numZ));
    double sumTop = 0;
    for (int bi = 0; m_numX >= 4 && bi < m_numX / 4; ++bi)
        for (int bj = 0; bj < m_numY / 4; ++bj) {
            // The lowest of the block's 16 nodes sets the plan, so the planned layers fit under
            // the surface at each of them.
            double minS4 = 1e300;
            for (int i = 4 * bi; i < 4 * bi + 4; ++i)
                for (int j = 4 * bj; j < 4 * bj + 4; ++j)
                    minS4 = std::min(minS4, s(i, j));
            Tools_VNS::depth_flat(depths, m_bottomTopRatio, minS4 - m_modelBottomZ);
            for (int k = 0; k < m_numZ; ++k)
                t[static_cast<size_t>(k)] =
                    std::fabs(static_cast<double>(depths->m_data[k + 1]) - static_cast<double>(depths->m_data[k]));
            double top = m_modelBottomZ;
            // Layers are stacked upwards from the bottom, with `top` as the elevation reached so
            // far. From a bottom of 0, a layer 40 thick gets its centre at 20 and the next one
            // starts at 40.
            for (int k = m_numZ - 1; k >= m_indexBlockSize4; --k) {
                const double h = t[static_cast<size_t>(k)];
                cell(centre, k).m_data[bi][bj] = top + h / 2;
                cell(height, k).m_data[bi][bj] = h;
                top += h;
            }
            const double top4 = top;
            // Sums the middle and the top layers together: the stretch below shares the remaining
            // height among both, so the middle layers must not take all of it.
            double heightLeft = 0;
            for (int k = 0; k < m_indexBlockSize4; ++k)
                heightLeft += t[static_cast<size_t>(k)];
            sumTop = 0;
            for (int k = 0; k < m_indexBlockSize2; ++k)
                sumTop += t[static_cast<size_t>(k)];
            // A 4 × 4 block holds two 2 × 2 blocks each way: bi = 3 gives ci 6 and 7, which cover
            // nodes 12 to 15.
            for (int ci = 2 * bi; ci <= 2 * bi + 1; ++ci)
                for (int cj = 2 * bj; cj <= 2 * bj + 1; ++cj) {
                    const double minS2 =
                        std::min({s(2 * ci, 2 * cj), s(2 * ci + 1, 2 * cj), s(2 * ci, 2 * cj + 1), s(2 * ci + 1, 2 * cj + 1)});
                    // If 30 is planned for the middle layers and 10 for the top ones, heightLeft
                    // is 40. A lowest point 44 above top4 then gives a stretch of 1.1, so the
                    // middle layers take 33 and leave 11 under that point.
                    const double stretch2 = (minS2 - top4) / heightLeft;
                    top = top4;
                    for (int k = m_indexBlockSize4 - 1; k >= m_indexBlockSize2; --k) {
                        const double h = t[static_cast<size_t>(k)] * stretch2;
                        cell(centre, k).m_data[ci][cj] = top + h / 2;
                        cell(height, k).m_data[ci][cj] = h;
                        top += h;
                    }
                    const double top2 = top;
                    for (int i = 2 * ci; i <= 2 * ci + 1; ++i)
                        for (int j = 2 * cj; j <= 2 * cj + 1; ++j) {
                            // What is left at this node between the middle layers and its own
                            // surface, shared in proportion to the planned thicknesses. Continuing
                            // those numbers, a node 46 above top4 has 13 to fill, and a layer
                            // planned as 4 of the 10 gets 5.2. The top layer thus ends at the
                            // surface of the node.
                            const double fill = s(i, j) - top2;
                            top = top2;
                            for (int k = m_indexBlockSize2 - 1; k >= 0; --k) {
                                const double h = fill * t[static_cast<size_t>(k)] / sumTop;
                                cell(centre, k).m_data[i][j] = top + h / 2;
                                cell(height, k).m_data[i][j] = h;
                                top += h;
                            }
                        }
                }
        }
}

// ---- grids --------------------------------------------------------------------------------------

std::shared_ptr<GravityModelV2_Grid> GravityModelV2::grid_add(const std::string& name, std::shared_ptr<Table> table,
                                                              double scale)
{
    const std::string key = Tools_Strings::to_lower(name);
    auto grid = std::make_shared<GravityModelV2_Grid>(m_originX, m_originY, m_size, 1, m_numX, m_numY, table, key);
    grid->m_values->multiply(scale);
    // Replaces a grid already kept under the same lower-case name; whoever still holds the old
    // pointer keeps the old grid.
    m_grids[key] = grid;
    return grid;
}

std::shared_ptr<GravityModelV2_Grid> GravityModelV2::grid_get(const std::string& name)
{
    const std::string key = Tools_Strings::to_lower(name);
    // Asking is enough to add: an unknown name gets a new grid in the map, which grid_list then
    // shows and the next grid_save writes. Use m_grids.count where a mere question is meant.
    auto& grid = m_grids[key];
    if (!grid)
        grid = GravityModelV2_Grid::instance(m_originX, m_originY, m_size, 1, m_numX, m_numY, key);
    return grid;
}

std::vector<std::string> GravityModelV2::grid_list() const
{
    return gravity_keys(m_grids);
}

void GravityModelV2::grid_save()
{
    auto buffer = Buffer::instance(100000);
    gravity_listWrite(buffer, GridListMagic, ListVersion, m_grids);
    // The record holds the whole map, so a save replaces the full list and not a single grid. With
    // no set open, it is committed at once as a set of its own.
    saveRecord("grids.data", buffer);
}

void GravityModelV2::grid_read()
{
    grid_deserialize(fs().buffer_read_file(m_path + "/grids.data"));
}

void GravityModelV2::grid_serialize(std::shared_ptr<Buffer> buffer)
{
    gravity_listWrite(buffer, GridListMagic, ListVersion, m_grids);
}

void GravityModelV2::grid_deserialize(std::shared_ptr<Buffer> buffer)
{
    // The flag passed as false is the one volume_deserialize sets to true in order to keep a
    // damaged entry.
    gravity_listRead(
        buffer, GridListMagic, ListVersion, m_grids, false,
        [](const std::shared_ptr<Buffer>& b) { return std::make_shared<GravityModelV2_Grid>(b); },
        [](const GravityModelV2_Grid& g) { return g.readOk(); }, kSource);
}

// ---- volumes ------------------------------------------------------------------------------------

std::shared_ptr<GravityModelV2_Volume> GravityModelV2::volume_get(const std::string& name)
{
    // Volume names are used as given, unlike grid names, so "Density" and "density" would be two
    // volumes. A volume already in the map is returned without a check of its layers, which is why
    // import and forward_nodeView test them before indexing.
    auto& volume = m_volumes[name];
    if (!volume) {
        volume = std::make_shared<GravityModelV2_Volume>(name);
        for (int k = 0; k < m_numZ; ++k) {
            const int s = blockSize(k);
            volume->m_layers.push_back(Array_Double_2D::instance(std::max(m_numX / s, 1), std::max(m_numY / s, 1)));
        }
    }
    return volume;
}

std::vector<std::string> GravityModelV2::volume_list() const
{
    return gravity_keys(m_volumes);
}

void GravityModelV2::volume_save()
{
    auto buffer = Buffer::instance(100000);
    gravity_listWrite(buffer, VolumeListMagic, ListVersion, m_volumes);
    saveRecord("volumes.data", buffer);
}

void GravityModelV2::volume_read()
{
    volume_deserialize(fs().buffer_read_file(m_path + "/volumes.data"));
}

void GravityModelV2::volume_serialize(std::shared_ptr<Buffer> buffer)
{
    gravity_listWrite(buffer, VolumeListMagic, ListVersion, m_volumes);
}

void GravityModelV2::volume_deserialize(std::shared_ptr<Buffer> buffer)
{
    // A damaged volume is kept with the layers it read.
    gravity_listRead(
        buffer, VolumeListMagic, ListVersion, m_volumes, true,
        [](const std::shared_ptr<Buffer>& b) { return std::make_shared<GravityModelV2_Volume>(b); },
        [](const GravityModelV2_Volume& v) { return v.readOk(); }, kSource);
}

void GravityModelV2::import(std::shared_ptr<Interpolator3D> field, const std::string& name)
{
    if (!field)
        return;
    auto centres = volume_get(WG::PrismCenterZ);
    auto target = volume_get(name);
    // Sized for the finest layer and used again for the coarser ones, which fill just its first nx
    // × ny cells; hence the clear at the start of each layer.
    Interpolator_EmptyGrid_Double layer(m_numX, m_numY);
    for (int k = 0; k < m_numZ; ++k) {
        layer.clear();
        const int s = blockSize(k);
        const int nx = m_numX / s;
        const int ny = m_numY / s;
        if (static_cast<size_t>(k) >= centres->m_layers.size() || static_cast<size_t>(k) >= target->m_layers.size() ||
            !covers(centres->m_layers[static_cast<size_t>(k)].get(), nx, ny) ||
            !covers(target->m_layers[static_cast<size_t>(k)].get(), nx, ny)) {
            // Once for the call: a report per cell would end the process on any larger model.
            Errors::handle("Bad index", __LINE__, kSource);
            // Layers above this one have already been written and keep their new values.
            return;
        }
        const Array_Double_2D& centre = *centres->m_layers[static_cast<size_t>(k)];
        for (int bi = 0; bi < nx; ++bi)
            for (int bj = 0; bj < ny; ++bj) {
                // The centre of the block, not its first node. With size 50, origin 0 and s = 4,
                // cell bi = 1 covers nodes at 200 to 350, and this gives 75 + 200 = 275. For s = 1
                // the offset is zero and x is the node itself.
                const double x = m_originX + (0.5 * s - 0.5) * m_size + bi * s * m_size;
                const double y = m_originY + (0.5 * s - 0.5) * m_size + bj * s * m_size;
                layer.add(bi, bj, field->interpolate(x, y, centre.m_data[bi][bj], 2.0), 1.0);
            }
        // A layer this coarse is left to the values it has, and so is every layer below it.
        if (nx * ny <= 9)
            return;
        auto filled = layer.finish(12, false);
        Array_Double_2D& out = *target->m_layers[static_cast<size_t>(k)];
        for (int bi = 0; bi < nx; ++bi)
            for (int bj = 0; bj < ny; ++bj)
                out.m_data[bi][bj] = filled->m_data[bi][bj];
    }
}

void GravityModelV2::generateLayerLabelLists()
{
    // Emptied first, so a repeated call replaces the labels instead of appending to them.
    m_layerLabelsZ.clear();
    m_layerLabelsDepth.clear();
    auto surface = grid_get(WG::Surface);
    auto centre = volume_get(WG::PrismCenterZ);
    for (int k = 0; k < m_numZ; ++k) {
        const int s = blockSize(k);
        GravityLayerRange range;
        const Array_Double_2D* layer =
            static_cast<size_t>(k) < centre->m_layers.size() ? centre->m_layers[static_cast<size_t>(k)].get() : nullptr;
        for (int bi = 0; layer && bi < layer->m_length1; ++bi)
            for (int bj = 0; bj < layer->m_length2; ++bj) {
                // The first node of the block stands for the cell, so the depth is taken from the
                // surface there and not from a mean over the block: cell 3 of a size 4 layer uses
                // node 12.
                const int i = bi * s, j = bj * s;
                // A cell beyond the surface grid has no depth: left out, not reported per cell.
                if (i >= surface->m_values->m_length1 || j >= surface->m_values->m_length2)
                    continue;
                const double c = layer->m_data[bi][bj];
                range.add(c, surface->m_values->m_data[i][j] - c);
            }
        // Labels count layers from 1. A missing layer, or one with no cell over the surface grid,
        // still comes here with its range empty, so the numbering has no holes.
        range.label(k + 1, m_layerLabelsZ, m_layerLabelsDepth);
    }
}

// ---- history ------------------------------------------------------------------------------------

void GravityModelV2::history_add(const std::string& text, bool withDate, bool blankLineFirst)
{
    gravity_historyAdd(m_history, text, withDate, blankLineFirst);
}

void GravityModelV2::history_block(const std::string& title)
{
    gravity_historyBlock(m_history, title);
}

void GravityModelV2::history_save()
{
    saveLines("History.txt", m_history);
}

std::vector<std::string> GravityModelV2::history_read()
{
    // Replaces the lines in memory, so any that were added but not saved are lost.
    m_history = gravity_historyRead(m_path + "/History.txt");
    return m_history;
}

// ---- forward computation ------------------------------------------------------------------------

std::shared_ptr<Array_Float_3D> GravityModelV2::forward_nodeView(const std::string& name)
{
    // An unknown name is not an error here: volume_get creates the volume, and the view then shows
    // its initial values. Null is returned when the model has no nodes or the layers do not fit
    // it.
    auto volume = volume_get(name);
    if (m_numX < 1 || m_numY < 1 || m_numZ < 1 || volume->m_layers.size() < static_cast<size_t>(m_numZ))
        return nullptr;
    for (int k = 0; k < m_numZ; ++k) {
        const int s = blockSize(k);
        // Asks for the cell of the last node plus one, which rounds up: 13 nodes at s = 4 need 12
        // / 4 + 1 = 4 cells, where 13 / 4 would give 3 and let node 12 read past the layer.
        if (!covers(volume->m_layers[static_cast<size_t>(k)].get(), (m_numX - 1) / s + 1, (m_numY - 1) / s + 1))
            return nullptr;
    }
    auto view = std::make_shared<Array_Float_3D>(m_numX, m_numY, m_numZ);
    std::vector<int> sizes(static_cast<size_t>(m_numZ));
    std::vector<double**> layers(static_cast<size_t>(m_numZ));
    for (int k = 0; k < m_numZ; ++k) {
        sizes[static_cast<size_t>(k)] = blockSize(k);
        layers[static_cast<size_t>(k)] = volume->m_layers[static_cast<size_t>(k)]->m_data;
    }
    // Each node's layers written side by side, rows of nodes shared among threads (each writes
    // only its own rows).
    constexpr int RowsPerTask = 8;
    // Rounded up so that the last rows get a task too: 20 rows make 3 tasks, the last with rows 16
    // to 19.
    const int tasks = (m_numX + RowsPerTask - 1) / RowsPerTask;
    BoundedRunner::run(tasks, BoundedRunner::capFor(tasks, 2), [&](int32_t t) {
        for (int i = t * RowsPerTask; i < std::min(m_numX, (t + 1) * RowsPerTask); ++i)
            for (int j = 0; j < m_numY; ++j) {
                float* to = view->m_data[i][j];
                for (int k = 0; k < m_numZ; ++k) {
                    const int s = sizes[static_cast<size_t>(k)];
                    // All nodes of a block read the same cell, so a coarse value is repeated: at s
                    // = 4, nodes 4 to 7 take cell 1.
                    to[k] = static_cast<float>(layers[static_cast<size_t>(k)][i / s][j / s]);
                }
            }
    });
    // The values went straight into m_data, so the array is told that its range no longer matches
    // them.
    view->m_rangeStale = true;
    return view;
}

std::vector<std::shared_ptr<GravityModelV2Computer>>
GravityModelV2::forward_shares(int radius, const std::string& densityName, int parts)
{
    auto first = std::make_shared<GravityModelV2Computer>(this, radius, densityName);
    // Once, before any thread starts, instead of a "Bad index" report per cell.
    if (!first->inputsFit()) {
        Errors::handle("Forward computation: the volumes or the acquisition elevation do not fit the model", __LINE__,
                       kSource);
        return {};
    }
    // Worked out on the first computer before any copy of it is made, so the cells are computed
    // once and not once per share.
    first->m_cells = GravityComputation::pointMassCells(*first->m_density, *first->m_centerZ, *first->m_height,
                                                        first->m_size, first->m_toMetres);
    // The nodes are shared out by the mask of the plain Txx grid, whatever suffix the results will
    // get. The local pointer keeps that mask alive while the shares are made.
    auto mask = grid_get(WG::Txx)->m_valid;
    bool firstTaken = false;
    return GravityComputation::share_parts<GravityModelV2Computer>(mask.get(), m_numX, m_numY, parts, [&] {
        // The computer that was checked and holds the cells serves as the first share itself;
        // later shares are built from it.
        if (!firstTaken) {
            firstTaken = true;
            return first;
        }
        return std::make_shared<GravityModelV2Computer>(*first, GravityModelV2Computer::SameComputation{});
    });
}

std::vector<std::shared_ptr<GravityModelV2Computer>> GravityModelV2::forward_workers(int radius,
                                                                                     const std::string& densityName)
{
    // T − 1 workers leave the calling thread its core; one thread or none gives one worker.
    return forward_shares(radius, densityName, std::max(Tools_System::maxThreads() - 1, 1));
}

void GravityModelV2::computeForward(const std::string& suffix, int radius, const std::string& densityName)
{
    const auto start = std::chrono::steady_clock::now();
    // The window may not reach beyond the buffer: a radius of 30 with a buffer of 20 runs as 20,
    // and the history states the 20. The cap is applied here and not in forward_shares or
    // forward_workers.
    const int r = std::min(radius, m_numBuffer);
    // Many small shares taken in turn by the runner's threads, as in the first generation: the
    // windows of nodes near the edges are smaller, and a thread may be slowed by others.
    auto workers = forward_shares(r, densityName, GravityComputation::forwardParts());
    // Leaves before anything is added to the history, so a computation that did not start is not
    // recorded as one.
    if (workers.empty())
        return;
    history_add("Forward computation", true, true);
    history_add("Input density field: " + densityName, false, false);
    history_add("Integration radius in nodes: " + std::to_string(r), false, false);

    ElapsedTimer& timer = ElapsedTimer::singleton();
    timer.time_milli(true);
    GravityComputation::runAll(workers);
    timer.milli("integration", false);
    timer.time_milli(true);
    auto gathered = GravityComputation::gather(workers, m_numX, m_numY, [](const GravityModelV2Computer& w) {
        // The order must match GravityComputation::componentNames(), since position c is stored
        // below under name c. Swapping two entries here would file both fields under the wrong
        // names.
        return std::array<std::shared_ptr<Array_Double_2D>, 9>{w.m_outTz,  w.m_outTx,  w.m_outTy,
                                                               w.m_outTxx, w.m_outTyy, w.m_outTzz,
                                                               w.m_outTxy, w.m_outTxz, w.m_outTyz};
    });
    timer.milli("array copy", false);
    timer.time_milli(true);

    // The nine gap fills side by side (each interpolator its own), then the grids in order.
    std::vector<std::shared_ptr<Array_Double_2D>> finished(gathered.size());
    BoundedRunner::run(static_cast<int32_t>(gathered.size()), [&](int32_t k) {
        const auto c = static_cast<size_t>(k);
        finished[c] = gathered[c]->finish(10, false);
    });
    // One after the other, because finishForwardValues changes m_grids and m_history, which all
    // components share.
    for (size_t c = 0; c < 9; ++c)
        finishForwardValues(GravityComputation::componentNames()[c], suffix, finished[c],
                            gravity_dataMask(*gathered[c]), true, 5);
    // Taken before the save, so the time in the history covers the integration, the gap fills and
    // the comparisons but not the writing of files.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto milli = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
    history_add("Forward computation time (millisec): " + std::to_string(static_cast<int>(milli)), false, false);
    timer.milli("interpolation", false);
    timer.time_milli(true);
    // The grids and the history line that tells of them take effect together.
    save_within("the forward computation", [&] {
        // Inside save_within both calls find a set open and join it. If the set is refused, the
        // results stay in memory and the reason is printed.
        grid_save();
        history_save();
    });
}

void GravityModelV2::finishForward(const std::string& component, const std::string& suffix,
                                   std::shared_ptr<Interpolator_EmptyGrid_Double> values, bool compare, int window)
{
    // The finished values have their gaps filled, so the mask is taken from the interpolator
    // itself, to tell computed nodes from filled ones.
    auto finished = values->finish(10, false);
    finishForwardValues(component, suffix, finished, gravity_dataMask(*values), compare, window);
}

void GravityModelV2::finishForwardValues(const std::string& component, const std::string& suffix,
                                         std::shared_ptr<Array_Double_2D> finished,
                                         std::shared_ptr<Array_Bool_2D> computed, bool compare, int window)
{
    const std::string base = Tools_Strings::to_lower(component);
    // Component "Txx" with suffix "A" is stored as "txx_a"; without a suffix the result replaces
    // the plain "txx".
    const std::string name = suffix.empty() ? base : Tools_Strings::to_lower(base + "_" + suffix);
    auto grid = grid_get(name);
    // Values and mask are exchanged together, since the mask describes exactly these values and
    // later decides how forward_shares divides the nodes.
    grid->m_values = std::move(finished);
    grid->m_valid = std::move(computed);
    // Looks with count rather than grid_get, which would add a new base grid and compare against
    // that.
    if (!compare || !m_grids.count(base))
        return;
    auto c = GravityModelV2_Grid::crossCorr(m_grids[base], grid, window);
    c->computeStatistics();
    history_add(formatted("Average windowed cross-correlation of %s and %s = %f", base, name,
                          static_cast<double>(static_cast<float>(c->m_average))),
                false, false);
}

void GravityModelV2::synthetic_create() {}

} // namespace Velmora

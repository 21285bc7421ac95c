#pragma once

#include "Gravity/GravityModelFolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Array_Float_3D;
class Array_I32_1D;
class Buffer;
class DataStore;
class GravityModelV2Computer;
class GravityModelV2_Grid;
class GravityModelV2_Volume;
class Interpolator3D;
class Interpolator_EmptyGrid_Double;
class Table;

// The layered (second-generation) 3-D density model of a gravity project: m_numX × m_numY
// horizontal nodes (multiples of 4) at spacing m_size from the origin, and m_numZ layers from
// the flat bottom m_modelBottomZ up to the "surface" grid, layer 0 at the top. Layer k holds one
// cell per s × s nodes, s = m_blockSize[k] (1, 2 or 4, coarser with depth). It keeps named grids
// under lower-case keys, named layered volumes (case-sensitive), options and a history in one
// folder: "options.data", "grids.data", "volumes.data", "History.txt". Changes stay in memory
// until the matching save. One thread at a time; the forward workers only read it. The opening
// reads the folder under a reader's hold, and every save is a set made only over the save the
// object read (GravityModelFolder), as the first generation's.
class GravityModelV2 : public GravityModelFolder {
public:
    // Creates the model in the folder and writes it, a save of its own (GravityModelFolder::
    // save_madeBegin). Fewer than 3 layers, no nodes, a spacing that is not positive, or a 4 × 4
    // block whose lowest surface point lies less than 10 above the bottom are refused with one
    // report: nothing is written, no grid or volume is held. Its lengths are in `units` (its
    // project's), which its options record; none is feet.
    GravityModelV2(const std::string& name, const std::string& path, double originX, double originY, double size,
                   int numX, int numY, int numBuffer, double modelBottomZ, double bottomTopRatio, int numZ,
                   int indexBlockSize2, int indexBlockSize4, std::shared_ptr<Table> surface, double surfaceScale,
                   bool flatSurface, const std::string& units = std::string());
    // Opens the model stored in the folder, under a reader's hold of it (a folder that cannot be
    // held is not read: m_refusal says why). Without a readable "options.data" it reports once
    // and holds no grid, volume or label, and writes nothing.
    GravityModelV2(const std::string& name, const std::string& path);

    void store_save();

    // ---- grids --------------------------------------------------------------------------------
    std::shared_ptr<GravityModelV2_Grid> grid_add(const std::string& name, std::shared_ptr<Table> table, double scale);
    // The grid of the lower-case name; a missing one is added empty.
    std::shared_ptr<GravityModelV2_Grid> grid_get(const std::string& name);
    std::vector<std::string> grid_list() const;
    void grid_save();
    void grid_read();
    void grid_serialize(std::shared_ptr<Buffer> buffer);
    void grid_deserialize(std::shared_ptr<Buffer> buffer);

    // ---- volumes ------------------------------------------------------------------------------
    // The volume of that exact name; a missing one is added with zero-filled layers.
    std::shared_ptr<GravityModelV2_Volume> volume_get(const std::string& name);
    std::vector<std::string> volume_list() const;
    void volume_save();
    void volume_read();
    void volume_serialize(std::shared_ptr<Buffer> buffer);
    void volume_deserialize(std::shared_ptr<Buffer> buffer);
    // Block size of layer k (1 outside the layers).
    int blockSize(int k) const;
    // Fills the named volume from the field at the cell centres, layer by layer from the top,
    // up to the first layer of 9 cells or fewer.
    void import(std::shared_ptr<Interpolator3D> field, const std::string& name);
    void generateLayerLabelLists();

    // ---- history ------------------------------------------------------------------------------
    void history_add(const std::string& text, bool withDate, bool blankLineFirst);
    void history_block(const std::string& title);
    void history_save();
    std::vector<std::string> history_read();

    // ---- forward computation ------------------------------------------------------------------
    // The nine components of the named density at the nodes valid in "txx", into the grids
    // "<component>_<suffix>" in lower case (the bare names for an empty suffix), compared with
    // the measured grids in the history; grids and history saved.
    void computeForward(const std::string& suffix, int radius, const std::string& densityName);
    void finishForward(const std::string& component, const std::string& suffix,
                       std::shared_ptr<Interpolator_EmptyGrid_Double> values, bool compare, int window);
    // Has no effect.
    void synthetic_create();
    // The shares of a computation: the nodes valid in "txx" in shares of n / parts + 5, all
    // sharing one per-node view of the volumes and one set of result arrays; empty (after one
    // report) when the volumes or the acquisition elevation do not fit. computeForward takes
    // GravityComputation::forwardParts() of them, the first generation's split.
    std::vector<std::shared_ptr<GravityModelV2Computer>> forward_shares(int radius, const std::string& densityName,
                                                                        int parts);
    // forward_shares in max(T − 1, 1) parts for T machine threads: one worker for each thread
    // but the caller's.
    std::vector<std::shared_ptr<GravityModelV2Computer>> forward_workers(int radius, const std::string& densityName);
    // The per-node view (NX × NY × NZ) of a layered volume: node (i, j) of layer k takes the cell
    // (i / s(k), j / s(k)). Null when a layer does not cover the nodes (not reported).
    std::shared_ptr<Array_Float_3D> forward_nodeView(const std::string& name);

    // ---- state (the folder's path and the model's name: GravityModelFolder) -------------------
    double m_originX = 0;
    double m_originY = 0;
    double m_size = 100;
    int32_t m_numX = 10;
    int32_t m_numY = 10;
    int32_t m_numBuffer = 80;
    std::vector<std::string> m_layerLabelsZ;
    std::vector<std::string> m_layerLabelsDepth;
    double m_modelBottomZ = 100;
    double m_bottomTopRatio = 100;
    int32_t m_numZ = 10;
    // The options' "Units": "Meters", or feet (any other word, or none: gravity_metresPerUnit).
    std::string m_units;
    std::shared_ptr<DataStore> m_options;
    std::map<std::string, std::shared_ptr<GravityModelV2_Grid>> m_grids;
    std::shared_ptr<Array_I32_1D> m_blockSize;
    int32_t m_numBlockSize1 = 10;
    int32_t m_numBlockSize2 = 10;
    int32_t m_numBlockSize4 = 10;
    int32_t m_indexBlockSize2 = 10;
    int32_t m_indexBlockSize4 = 10;
    std::map<std::string, std::shared_ptr<GravityModelV2_Volume>> m_volumes;
    std::vector<std::string> m_history;

    static constexpr int32_t GridListMagic = 9838320;
    static constexpr int32_t VolumeListMagic = 8565656;
    static constexpr int32_t ListVersion = 1000;

private:
    void options_put();
    // Block sizes from the two layer indices.
    void blockSize_build();
    // Whether m_blockSize holds 1, 2 or 4 for every layer.
    bool blockSize_fits() const;
    void layers_fill(const GravityModelV2_Grid& surface);
    // finishForward from the interpolator's finished values and data mask.
    void finishForwardValues(const std::string& component, const std::string& suffix,
                             std::shared_ptr<Array_Double_2D> finished, std::shared_ptr<Array_Bool_2D> computed,
                             bool compare, int window);
};

} // namespace Velmora

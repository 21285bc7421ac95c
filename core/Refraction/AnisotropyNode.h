#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;

// One point of an azimuthal-anisotropy lattice: observations near 1 binned by azimuth into 90
// bins of 2 degrees over a half turn, fitted by 1 + (m/100)·cos 2(azimuth − φ) with a grid search.
// The owner sets the indices, position, velocity and path length; the node has no lock, so one
// thread at a time fills or solves it, and per-thread copies are merged with add_other_node.
class AnisotropyNode {
public:
    AnisotropyNode();
    ~AnisotropyNode();

    AnisotropyNode(const AnisotropyNode&) = delete;
    AnisotropyNode& operator=(const AnisotropyNode&) = delete;

    // Empties the bins; indices, position, velocity, path length and the last fit stay.
    void update_prep();
    // Fits magnitude (0..maximumPercent in 30 steps) and azimuth (90 steps) to the bins holding
    // more than 0.2 weight; fewer than two such bins leave the node unsolved. Overwrites the sums
    // of the fitted bins with their normalised averages.
    void update_finish(double maximumPercent);
    // Adds the filled bins of another node (null: nothing); both must be unsolved.
    void add_other_node(const std::shared_ptr<AnisotropyNode>& other);
    // Isotropic and azimuth-dependent times in ms over m_pathLength at m_velocity; NoTime where
    // the velocity along the path is 0 or below.
    void compute_times(double azimuth);

    // ---- square lattices of nodes at (i·s, j·s), made on first reference ---------------------------
    using Lattice = std::map<std::pair<int32_t, int32_t>, std::shared_ptr<AnisotropyNode>>;
    // Node (i, j) of the lattice, placed at (i·spacing, j·spacing) when it is made.
    static std::shared_ptr<AnisotropyNode> lattice_node(Lattice& nodes, int32_t i, int32_t j, double spacing);
    // Index of the lattice node nearest a world coordinate: a half added, then cut toward zero, so
    // -40 with spacing 50 is node 0, as +10 is. Far-out values and NaN take ModelGrid::truncate's ends.
    static int32_t lattice_index(double coordinate, double spacing);

    // Bin of a finite azimuth in radians: folded into 0..Pi by whole steps of Pi, then the nearest
    // of the 90 bins (a half rounds up), clamped to 0..89.
    static int32_t azimuth_bin(double azimuth);

    // The folding constant on which the bin edges depend.
    static constexpr double Pi = 3.1415926;
    static constexpr int32_t BinCount = 90;
    static constexpr double NoTime = -9999.0;

    // ---- place, set by the owner ---------------------------------------------------------------
    int32_t m_i = 0;
    int32_t m_j = 0;
    double m_x = 0.0;
    double m_y = 0.0;

    // ---- fit -----------------------------------------------------------------------------------
    bool m_solved = false;
    double m_coverage = 0.0;
    double m_totalWeight = 0.0;
    std::vector<int32_t> m_usedBins;
    float m_magnitude = 0.0f;
    float m_azimuth = 0.0f;

    // ---- bins ----------------------------------------------------------------------------------
    std::shared_ptr<Array_Double_1D> m_binSums;
    std::shared_ptr<Array_Double_1D> m_binWeights;
    std::shared_ptr<Array_Bool_1D> m_binUsed;

    // ---- times ---------------------------------------------------------------------------------
    double m_pathLength = 0.0;
    float m_velocity = 0.0f;
    double m_velocitySum = 0.0;
    double m_velocityWeight = 0.0;
    double m_timeIsotropic = 0.0;
    double m_timeAnisotropic = 0.0;
};

} // namespace Velmora

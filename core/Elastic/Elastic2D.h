#pragma once

// A 2-D elastic earth with a free surface, modelled by an explicit velocity-stress scheme on a
// staggered grid: m_nx columns by m_nz rows of nodes m_node_spacing apart, row 0 at the top and
// the free surface on row 2, absorbing zones of m_taper nodes on the left, the right and the
// bottom. The named fields ("e2d_vx", "e2d_vz", "e2d_txx", "e2d_tzz", "e2d_txz", "e2d_vp",
// "e2d_vs", …) are m_nx × m_nz Array_Double_2D, [column][row], made all zero on first use. The
// shot sits in column 2·m_taper, receiver k in column 2·m_taper + k·m_nodes_per_station; seven
// gathers record the fields of their names. One thread at a time calls it; step_all spreads each
// time step over threads of its own, as many as poolSize() says.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Double_2D;
class Array_Float_1D;
class Elastic2D_NodeDefinition;
class Elastic2D_Thread;
struct Elastic2D_RecordEntry;
class Gather;

class Elastic2D {
public:
    // A bare grid of nx × nz nodes (each at least 1) spaced by spacing, for displays of fields.
    Elastic2D(int32_t nx, int32_t nz, double spacing);
    // The model for a receiver spread of the given width: grid, time step and recording, printed
    // on eight lines; zero fields, the taper and the seven gathers.
    Elastic2D(double width, double depth, double taper_width, double node_spacing,
              double receiver_station_spacing, double wavelet_frequency, double maximum_velocity,
              double trace_length, double sample_interval, double poisson_ratio, double unit_factor);
    ~Elastic2D();

    // The named field, first added as an all-zero nx × nz array when there is none.
    std::shared_ptr<Array_Double_2D> array_2d(const std::string& name);
    void array_2d_clear(const std::string& name, double value);
    // The named gather, made with one trace per receiver station when there is none.
    std::shared_ptr<Gather> gather(std::string name);

    // Vs (divided by factor) and density row by row from the definition at depth
    // row·spacing·factor, Vp from Poisson's ratio, then a reset. A null definition does nothing.
    void update_velocity_using_node_definition(const std::shared_ptr<Elastic2D_NodeDefinition>& definition,
                                               double factor);
    void compute_vp_using_poisson(double ratio);
    void compute_lame();
    // Smooths Vs and recomputes Vp; the fields and the step count stay, recording restarts at 0.
    void smooth_vertical(int32_t half_width);
    void create_taper();
    void apply_taper();
    void reset_propagation();
    // One time step on the calling thread: source on row 5, recording on row 4 from the wavelet
    // peak on.
    void step();
    void create_thread_workers();
    // The whole propagation from a reset: source and recording on row 2 from step 0.
    void step_all();

    // Test seams: the worker count (0: the machine's, clamped to 4 … 64) and the thread count
    // of step_all (0: poolSize's own choice).
    int32_t m_test_worker_count = 0;
    int32_t m_test_pool_size = 0;

    // The least grid nodes step_all gives each of the threads it chooses itself: every time
    // step meets its threads three times, and below about this many nodes per thread the
    // meetings and the waits for the last thread take more than a tenth of a step.
    static constexpr int64_t MinNodesPerThread = 16384;
    // The threads step_all runs on: m_test_pool_size when the caller set one, else one per
    // MinNodesPerThread nodes of the grid, at least one and never more than the machine's
    // (BoundedRunner::cap()); no more than the workers either way.
    int32_t poolSize() const;
    // The threads the last step_all ran on.
    int32_t m_run_threads = 0;

    std::string m_name_vx = "e2d_vx";
    std::string m_name_vz = "e2d_vz";
    std::string m_name_txx = "e2d_txx";
    std::string m_name_tzz = "e2d_tzz";
    std::string m_name_txz = "e2d_txz";
    std::string m_name_rho = "e2d_rho";
    std::string m_name_invrho = "e2d_invrho";
    std::string m_name_mu = "e2d_mu";
    std::string m_name_lm = "e2d_lm";
    std::string m_name_vp = "e2d_vp";
    std::string m_name_vs = "e2d_vs";
    std::string m_name_taper = "e2d_taper";
    std::string m_name_temp = "e2d_temp";
    std::string m_name_sum_vx = "e2d_sum_vx";
    std::string m_name_sum_vz = "e2d_sum_vz";

    int32_t m_nx = 1;
    int32_t m_nz = 1;
    int32_t m_taper = 1;
    double m_node_spacing = 1;
    double m_dt = 0;
    double m_poisson_ratio = 0;
    double m_wavelet_frequency = 0;
    double m_wavelet_alpha = 0;
    double m_wavelet_beta = 0;
    double m_time0 = 0;
    int32_t m_source_column = 2;
    int32_t m_steps_per_recording_sample = 1;
    int32_t m_step_count = 0;
    int32_t m_sample_index = 0;
    int32_t m_nodes_per_station = 1;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_arrays;
    std::vector<std::shared_ptr<Elastic2D_Thread>> m_workers;
    int32_t m_thread_count = 0;
    double m_propagation_time = 2.0;
    double m_sample_interval = 0;
    int32_t m_samples_per_trace = 0;
    int32_t m_traces_per_gather = 0;
    std::map<std::string, std::shared_ptr<Gather>> m_gathers;
    double m_unit_factor = 1;
    // The velocity the time step was chosen for.
    double m_maximum_velocity = 0;

private:
    bool densityIsPositive();
    void chooseTimeStep(double velocity);
    double wavelet() const;
    double waveletAt(int32_t step) const;
    void computeInvRho();
    // Where each trace of the recorded gathers takes its samples from: the cell of its
    // column ("IndexX") on the recording row of the array of the gather's name, by column.
    struct Recording {
        std::vector<Elastic2D_RecordEntry> entries;
        std::vector<std::shared_ptr<Array_Float_1D>> keep;
    };
    Recording recording(int32_t row);
    bool recordDue() const;
    // A worker of the interior columns [first, end).
    std::shared_ptr<Elastic2D_Thread> makeWorker(int32_t first, int32_t end);
    // Per column, the longest run of rows where the taper is exactly 1.
    std::shared_ptr<const std::vector<std::pair<int32_t, int32_t>>> taperOnes();
    // Per column, whether a step leaves the zeros of a column the wave has not reached as they
    // are (finite factors, a taper that is not negative); false on the edge columns.
    std::vector<char> zeroStableColumns();
    // The workers' blocks of this step's columns [first, end) and the edge columns: the first
    // `blocks` workers share them, the others get none. Gives the number of workers with work.
    int32_t dealColumns(int32_t first, int32_t end, int32_t blocks);
    // Worker k's block of [first, end) split into `blocks` (at least 1) blocks: of equal column
    // counts, or with `cost` (the column costs summed from column 0 on, m_nx + 1 of them) of
    // about equal costs.
    static void dealBlock(Elastic2D_Thread& worker, int32_t k, int32_t first, int32_t end, int32_t blocks,
                          const int64_t* cost = nullptr);
    // The summed column costs for dealBlock, from the taper's rows of exactly 1 per column: a
    // column's passes take a cost per row, and the taper more on the rows where it is not 1.
    std::vector<int64_t> columnCosts(const std::vector<std::pair<int32_t, int32_t>>& taperOnes) const;
};

} // namespace Velmora

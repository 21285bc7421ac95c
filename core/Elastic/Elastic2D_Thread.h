#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

// Where a recorded trace takes its next sample from: a cell of a field (none when its column
// lies outside the grid, recorded as −999999) and the trace's samples.
struct Elastic2D_RecordEntry {
    const double* value = nullptr;
    int32_t column = -1;
    float* samples = nullptr;
    uint64_t length = 0;
    // Stores sample `index`; false when the cell or the sample is out of range.
    bool write(uint64_t index) const
    {
        if (index < length)
            samples[index] = float(value ? *value : -999999.0);
        return value && index < length;
    }
};

// One worker of the elastic time step: a block of neighbouring interior columns
// [m_first, m_end), written straight into the modeller's arrays through their row tables, and
// the taper of the edge columns 0 (m_left_edge) and m_nx − 1 (m_right_edge) where it owns them.
//
// A column's passes run one after another while its rows are in cache: step1 walks the block
// once and does, a column or two behind the one whose velocities it updates, every pass whose
// inputs are final there. What needs a neighbouring block's columns waits for the later phases,
// each after a wait of all workers: step2 (the surface and the stresses of the block's first
// and last columns, which read the velocities either side), step3 (pass 5 of the first column,
// whose old value the left neighbour's pass 4 reads, and the taper of the columns that the
// neighbours' passes read). Every node gets the operations of the single-threaded order of
// passes, on the same values, whatever the blocks.
class Elastic2D_Thread {
public:
    void step1();
    void step2();
    void step3();

    double** m_vx = nullptr;
    double** m_vz = nullptr;
    double** m_txx = nullptr;
    double** m_tzz = nullptr;
    double** m_txz = nullptr;
    double** m_lm = nullptr;
    double** m_mu = nullptr;
    double** m_rho = nullptr;
    double** m_invrho = nullptr;
    double** m_temp = nullptr;
    double** m_taper = nullptr;
    double** m_sum_vx = nullptr;
    double** m_sum_vz = nullptr;
    double m_c = 0;
    int32_t m_surface = 2;
    int32_t m_nx = 0;
    int32_t m_nz = 0;
    int32_t m_first = 1;
    int32_t m_end = 1;
    bool m_left_edge = false;
    bool m_right_edge = false;
    // Per column, the longest run of rows [first, second) where the taper is exactly 1: there
    // the taper leaves every value as it is and is not applied.
    std::shared_ptr<const std::vector<std::pair<int32_t, int32_t>>> m_taper_ones;
    // After step3: the first and last columns of the block, before m_look_before or from
    // m_look_after on, that the wave has reached (m_nx and 0 when none): a column whose
    // fields are not the zeros a step leaves as they are, or whose m_stable entry is 0.
    const char* m_stable = nullptr;
    int32_t m_look_before = 0;
    int32_t m_look_after = 0;
    int32_t m_reached_first = 0;
    int32_t m_reached_last = 0;
    // When m_record_sample is not negative: that sample of the entries of the block's columns,
    // [m_record_begin, m_record_end) of the m_record_count entries sorted by column, in step2
    // where step1 finished the column and at the end of step3 for the columns next to the
    // block's ends. In step2 too the worker's share of the entries of columns outside every
    // block (m_record_spare), which no pass changes, but for the edge columns, whose entries
    // the edge workers record at the end of step3, after their taper.
    // m_record_bad tells whether one of this step's was out of range.
    const Elastic2D_RecordEntry* m_record = nullptr;
    int32_t m_record_count = 0;
    int32_t m_record_begin = 0;
    int32_t m_record_end = 0;
    std::pair<int32_t, int32_t> m_record_spare[2] = {{0, 0}, {0, 0}};
    int64_t m_record_sample = -1;
    bool m_record_bad = false;

private:
    // Passes of one column, in the names of the single-threaded order.
    void velocities(int32_t i);   // pass 2
    void surfaceTemp(int32_t i);  // pass 3
    void surfaceVz(int32_t i);    // pass 4
    void surfaceVx(int32_t i);    // pass 5
    void stresses(int32_t i);     // pass 6 below the surface row, then pass 7 on the stresses
    void taperVx(int32_t i);      // passes 7 and 8 on vx
    void taperVz(int32_t i);      // passes 7 and 8 on vz
    void taperEdge(int32_t i);    // passes 7 and 8 on a column the passes leave alone
    void taperRows(double* field, int32_t i);

    // The phase (0 step1, 1 step2, 2 step3) in which each pass runs on column i of the block.
    int32_t phaseSurfaceTemp(int32_t i) const;
    int32_t phaseSurfaceVz(int32_t i) const;
    int32_t phaseSurfaceVx(int32_t i) const;
    int32_t phaseStresses(int32_t i) const;
    int32_t phaseTaperVx(int32_t i) const;
    int32_t phaseTaperVz(int32_t i) const;
    // The passes of one of the later phases, on the few columns next to the block's ends.
    void edgePhase(int32_t phase);
    bool resting(int32_t i) const;
    void look();
    // Whether a pass of the later phases still changes column i of the block.
    bool changesAfterSweep(int32_t i) const;
    void record(int32_t from, int32_t to, bool afterSweep);
    void recordColumn(int32_t column);
};

} // namespace Velmora

#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Velmora {

// One worker of the elastic time step: the columns first+1, first+1+stride, … of the interior
// passes and first, first+stride, … of the taper and sums, the taper's below m_end and the
// interior passes' up to m_end, written straight into the modeller's arrays through their row
// tables. step_all's workers each own one block of neighbouring columns (stride 1), so that a
// column's neighbours are mostly read by the worker that has just read them. Every phase of one step must be finished by all workers
// before the next one starts: pass 3 reads vz of the column to the left after pass 2, pass 4
// reads vx of the column to the right before pass 5, pass 6 reads both neighbours' velocities
// after pass 5 and before the taper.
class Elastic2D_Thread {
public:
    // Pass 2: velocities from the stresses.
    void step1_velocities();
    // Passes 3 and 4: the new surface value of vx into temp, vz above the surface.
    void step1_surface();
    // Pass 5: vx on the surface from temp.
    void step2();
    // Pass 6: stresses from the velocities, then the free surface.
    void step3_stresses();
    // Passes 5 and 6 in one phase, the same values as step2 then step3_stresses with a wait
    // between: the surface value of vx right of a column is read from temp, where pass 5 takes it.
    // With m_taperOnes, also pass 8 on the rows where the taper is 1 (see step3_taper_rest).
    void step2_stresses();
    // Passes 7 and 8: the absorbing taper on the five fields, then the running sums.
    void step3_taper();
    // Passes 7 and 8 after step2_stresses, which added the rows where the taper is 1 to the sums
    // of the interior columns: the same values as step2, step3_stresses and step3_taper.
    void step3_taper_rest();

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
    int32_t m_first = 0;
    int32_t m_stride = 1;
    // The end of the worker's block of taper columns (exclusive); its interior columns end one
    // further. No end: every column from first on.
    int32_t m_end = std::numeric_limits<int32_t>::max();
    // Per column, the rows [begin, end) where the taper is exactly 1: a value times 1 is the value
    // itself, so the taper multiplies only the rows outside. Absent, every row is multiplied.
    std::shared_ptr<const std::vector<std::array<int32_t, 2>>> m_taperOnes;

private:
    // The end of the interior columns (exclusive).
    int32_t interiorEnd() const;
    // Pass 6 on column i, with the value to take for vx(i + 1, s).
    void stressesColumn(int32_t i, double vxRightSurface);
    // Pass 8 on rows [from, to) of column i.
    void addSums(int32_t i, int32_t from, int32_t to);
    void taperColumns(bool afterStep2Stresses);
};

} // namespace Velmora

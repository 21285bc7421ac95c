#pragma once

#include <cstdint>

namespace Velmora {

// One worker of the elastic time step: the columns k+1, k+1+K, … (K the worker count) of the
// interior passes and k, k+K, … of the taper and sums, written straight into the modeller's
// arrays through their row tables. Every phase of one step must be finished by all workers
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
    // Passes 7 and 8: the absorbing taper on the five fields, then the running sums.
    void step3_taper();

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
};

} // namespace Velmora

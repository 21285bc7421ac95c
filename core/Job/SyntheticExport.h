#pragma once

// A synthetic 3-D land survey: orthogonal shot and receiver lines on a 25 m bin grid over the
// four-layer refraction model, written as binary geometry files ("shot.dat", "rec.dat",
// "pick.dat"), optionally a GLI file beside the output folder and SEG-Y shot gathers in chunk
// files. The noise comes from one generator seeded with {1}, so equal options give equal files.
// Bad input ends the job "Failed" before any existing file is touched.

#include "Job/ExportBinary_TC.h"
#include "Job/Job_Base.h"
#include "Job/SyntheticModel.h"
#include "Shared/Base/ElapsedTimer.h"

#include <QRandomGenerator>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_1D;
class Gather;
class SegyDictionary;
class SegyExporter;

class SyntheticExport : public Job_Base {
public:
    explicit SyntheticExport(bool flag = true);
    ~SyntheticExport() override;

    void run() override;
    std::string processDescription() override;

    void compute_wavelet();
    // The eleven-word SEG-Y header map; opens no writer.
    void prep_dict();
    // The current pair's trace into the gather.
    void add_trace();
    void computeShot();
    void compute();
    double velTerm(int n, int i) const { return m_model.velTerm(n, i); }
    void flush_segy() {}

    SyntheticModel m_model;
    ElapsedTimer m_timer;
    QRandomGenerator m_random;
    double m_noise = 0.5;

    // Layout counters of the current pair.
    int32_t m_shotLineIndex = 0, m_shotLine = 0, m_shotPoint = 0, m_recLineIndex = 0, m_recLine = 0, m_recPoint = 0;

    // Traces.
    std::shared_ptr<Gather> m_gather;
    int32_t m_slot[11] = {};
    float m_interval = 4;
    int32_t m_samples = 0;
    std::shared_ptr<Array_Float_1D> m_trace;
    std::shared_ptr<Array_Float_1D> m_wavelet;
    float m_peak = 0;

    // SEG-Y.
    std::shared_ptr<SegyDictionary> m_dict;
    std::string m_segyFile;
    std::shared_ptr<SegyExporter> m_writer;
};

} // namespace Velmora

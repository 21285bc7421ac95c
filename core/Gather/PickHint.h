#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;
class Gather;

// Predicts first-break times for the traces of a gather from the user picks of another: a
// Gaussian-weighted average, by shot and receiver distance, of the learned picks, each moved out
// to the trace's offset at a fixed velocity. Predictions go to their own pick column. No lock.
class PickHint {
public:
    PickHint();
    ~PickHint();

    PickHint(const PickHint&) = delete;
    PickHint& operator=(const PickHint&) = delete;

    // Learns the traces picked above 2 ms, replacing what was learned before.
    void prep(std::shared_ptr<Gather> gather);
    // Writes a prediction, or -9999, into the hint column of every trace the iterator yields.
    void predict(std::shared_ptr<Gather> gather);

    static constexpr int32_t InitialEntries = 20000;
    // Room added past the trace count when a gather outgrows the arrays.
    static constexpr int32_t GrowthMargin = 1000;
    static constexpr double Missing = -9999.0;

    // Weighting distance D (world units) and moveout velocity V (world units per second).
    double m_distance = 100;
    double m_velocity = 10000;
    std::shared_ptr<Array_Double_1D> m_shotX;
    std::shared_ptr<Array_Double_1D> m_shotY;
    std::shared_ptr<Array_Double_1D> m_receiverX;
    std::shared_ptr<Array_Double_1D> m_receiverY;
    std::shared_ptr<Array_Double_1D> m_offset;
    std::shared_ptr<Array_Double_1D> m_pick;
    int32_t m_count = 0;
    std::string m_hintColumn = "Pick_Back3";

private:
    void allocate(int32_t entries);
};

} // namespace Velmora

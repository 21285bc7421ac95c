#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Velmora {

class AANS_Model;

// The horizontal smoothing of one Z layer: gathers the layer's covered values into a full grid
// and writes back the distance-weighted mean within a radius that shrinks with depth below the
// surface. Reads and writes only its own layer.
class AANS_SmoothHorz_Thread {
public:
    AANS_SmoothHorz_Thread(int32_t layer, AANS_Model* model, const std::string& name, int32_t maximumRadius,
                           int32_t minimumRadius);

    void run();
    void run_weight();

    AANS_Model* m_model = nullptr;
    std::string m_name;
    int32_t m_layer = 0;
    int32_t m_maximumRadius = 0;
    int32_t m_minimumRadius = 0;
    float*** m_weight = nullptr;
    int32_t m_weightLength3 = 0;
    // Covered columns the array lacks, counted for the operation's one report.
    std::atomic<int64_t>* m_missing = nullptr;

private:
    void smooth(bool weighted);
};

} // namespace Velmora

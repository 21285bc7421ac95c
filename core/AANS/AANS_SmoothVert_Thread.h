#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Velmora {

class AANS_Model;

// The 3-D smoothing of one Z layer: reads a copy of the array around each covered node and
// writes layer k of the array only.
class AANS_SmoothVert_Thread {
public:
    AANS_SmoothVert_Thread(int32_t layer, AANS_Model* model, const std::string& name, int32_t verticalHalfWindow,
                           int32_t horizontalRadius, float verticalWeight);

    void run();
    void run_weight();

    AANS_Model* m_model = nullptr;
    std::string m_name;
    int32_t m_layer = 0;
    int32_t m_verticalHalfWindow = 0;
    int32_t m_horizontalRadius = 0;
    float m_verticalWeight = 0;
    float*** m_source = nullptr;
    float*** m_target = nullptr;
    float*** m_weight = nullptr;
    int32_t m_nx = 0;
    int32_t m_ny = 0;
    int32_t m_nz = 0;
    std::atomic<int64_t>* m_missing = nullptr;

private:
    void smooth(bool weighted);
};

} // namespace Velmora

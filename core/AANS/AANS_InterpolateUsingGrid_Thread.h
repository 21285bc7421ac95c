#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

class AANS_Model;

// The grid-guided interpolation of one Z layer of an AANS model: columns the guide grid marks
// or the rays sample little take values gap-filled from the well-sampled columns. Reads and
// writes only its own layer; the layer work is the one the VNS models use.
class AANS_InterpolateUsingGrid_Thread {
public:
    AANS_InterpolateUsingGrid_Thread(int32_t z, AANS_Model* model, const std::string& name,
                                     const std::string& interpName, bool flag, bool setToAverage);

    void run();

    AANS_Model* m_model = nullptr;
    std::string m_name;
    std::string m_interpName;
    bool m_setToAverage = false;
    int32_t m_z = 0;
};

} // namespace Velmora

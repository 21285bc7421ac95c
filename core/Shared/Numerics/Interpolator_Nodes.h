#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

// The strictly decreasing elevations of a model's node layers: prepWeights finds the two nodes
// around an elevation and their linear weights, which the caller reads from the fields
// (value = weight A × f(index A) + weight B × f(index B)).
class Interpolator_Nodes {
public:
    Interpolator_Nodes() = default;

    // A list that is empty or not strictly decreasing is reported and leaves the object empty.
    void insertNodes(const float* nodes, int n);
    // On an empty object the report "interpolator not ok" is made and the weights stay.
    void prepWeights(float z);
    void prepWeights(float z, const float* nodes, int n);

    std::vector<float> m_nodes;
    float m_top = 0;
    float m_bottom = 0;
    int32_t m_count = 0;
    float m_weightA = 0;
    float m_weightB = 0;
    int32_t m_indexA = 0;
    int32_t m_indexB = 0;

private:
    // Step 4 of the search over any node array; false when no interval holds z.
    bool search(float z, const float* nodes, int n);
};

} // namespace Velmora

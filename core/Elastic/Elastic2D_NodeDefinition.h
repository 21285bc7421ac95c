#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Elastic2D_Node;

// A layered 1-D model given at depth nodes ordered by increasing depth; values between two nodes
// are linear.
class Elastic2D_NodeDefinition {
public:
    // n nodes whose four values are 0.
    static std::shared_ptr<Elastic2D_NodeDefinition> instance(int32_t n);

    // Attribute a (0 depth, 1 Vp, 2 Vs, 3 density) at depth d: the first node's above 0.1, the
    // last node's at or below it, linear between. Another attribute reports "att" and gives 1.0.
    double value_at_depth_linear(int32_t attribute, double depth) const;
    // Nodes spaced evenly from 0 to maximum_depth with Vs top_vs, the last node bottom_vs. One
    // node lies at depth 0 and, being the last, takes bottom_vs.
    void set_simple(double top_vs, double bottom_vs, double maximum_depth);
    // Copies the node values into other when it has the same positive node count.
    void copy_to(const std::shared_ptr<Elastic2D_NodeDefinition>& other) const;

    std::vector<std::shared_ptr<Elastic2D_Node>> m_nodes;
};

} // namespace Velmora

/*
 * Builds a depth-ordered list of nodes, fills it with a plain Vs profile or another definition's
 * values, and interpolates any attribute between the two nodes around a depth. The lookup relies
 * on the nodes' depths not decreasing.
 */
#include "Elastic/Elastic2D_NodeDefinition.h"

#include "Elastic/Elastic2D_Node.h"
#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
constexpr const char* Source = "Elastic/elastic2d";
}

std::shared_ptr<Elastic2D_NodeDefinition> Elastic2D_NodeDefinition::instance(int32_t n)
{
    auto definition = std::make_shared<Elastic2D_NodeDefinition>();
    for (int32_t i = 0; i < n; ++i)
        definition->m_nodes.push_back(Elastic2D_Node::instance());
    return definition;
}

double Elastic2D_NodeDefinition::value_at_depth_linear(int32_t attribute, double depth) const
{
    if (attribute < 0 || attribute > 3) {
        Errors::handle("att", __LINE__, Source);
        return 1.0;
    }
    if (m_nodes.empty())
        return 0.0;
    const auto& first = m_nodes.front()->m_values;
    const auto& last = m_nodes.back()->m_values;
    if (depth < 0.1)
        return first[attribute];
    if (m_nodes.size() == 1 || depth >= last[0])
        return last[attribute];
    for (size_t i = 0; i + 1 < m_nodes.size(); ++i) {
        const auto& a = m_nodes[i]->m_values;
        const auto& b = m_nodes[i + 1]->m_values;
        if (a[0] <= depth && depth <= b[0]) {
            // Two nodes at the same depth would divide by 0, so the upper one's value counts.
            if (b[0] == a[0])
                return a[attribute];
            return a[attribute] + (depth - a[0]) * (b[attribute] - a[attribute]) / (b[0] - a[0]);
        }
    }
    // Reached when no pair encloses the depth, as for a depth that is not a number.
    return last[attribute];
}

void Elastic2D_NodeDefinition::set_simple(double top_vs, double bottom_vs, double maximum_depth)
{
    const size_t n = m_nodes.size();
    if (n == 0)
        return;
    for (size_t i = 0; i < n; ++i) {
        // Five nodes down to 20 lie at 0, 5, 10, 15 and 20; Vp and density stay as they were.
        m_nodes[i]->m_values[0] = n > 1 ? double(i) * maximum_depth / double(n - 1) : 0.0;
        m_nodes[i]->m_values[2] = top_vs;
    }
    m_nodes.back()->m_values[2] = bottom_vs;
}

void Elastic2D_NodeDefinition::copy_to(const std::shared_ptr<Elastic2D_NodeDefinition>& other) const
{
    if (!other || other.get() == this || m_nodes.empty() || other->m_nodes.size() != m_nodes.size())
        return;
    // Values are copied, not pointers, so later changes to one definition leave the other alone.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        other->m_nodes[i]->m_values = m_nodes[i]->m_values;
}

} // namespace Velmora

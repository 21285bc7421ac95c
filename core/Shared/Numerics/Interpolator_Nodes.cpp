/*
 * Turns a position on a decreasing list of nodes into two indices and two weights, left in the
 * members for the caller to blend its own values. One prepWeights uses the nodes stored by
 * insertNodes, the other takes a list per call; both handle the ends themselves and leave the
 * inside to search.
 */
#include "Shared/Numerics/Interpolator_Nodes.h"

#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
const char* const kSource = "Shared/interpolators";
}

void Interpolator_Nodes::insertNodes(const float* nodes, int n)
{
    m_count = n;
    Errors::ok(m_count > 0, "insertNodes not ok", __LINE__, kSource);
    if (n <= 0 || !nodes) {
        m_nodes.clear();
        m_count = 0;
        return;
    }
    m_nodes.assign(nodes, nodes + n);
    for (int i = 1; i < n; ++i) {
        // Equal neighbours would make search divide by zero, and the negation rejects NaN as well.
        // A refused list leaves no nodes at all.
        if (!(m_nodes[i] < m_nodes[i - 1])) {
            m_nodes.clear();
            m_count = 0;
            Errors::handle("NodeZ must decrease in value", __LINE__, kSource);
            return;
        }
    }
    m_top = m_nodes[0];
    m_bottom = m_nodes[n - 1];
}

bool Interpolator_Nodes::search(float z, const float* nodes, int n)
{
    for (int i = 1; i < n; ++i) {
        if (nodes[i] <= z && z <= nodes[i - 1]) {
            m_indexA = i;
            m_indexB = i - 1;
            // With nodes 100, 80, 50 and z = 60, i is 2: weightB is 10 / 30 for node 80 and
            // weightA is 2 / 3 for node 50.
            m_weightB = (z - nodes[i]) / (nodes[i - 1] - nodes[i]);
            m_weightA = 1 - m_weightB;
            return true;
        }
    }
    Errors::handle("Should never get here", __LINE__, kSource);
    return false;
}

void Interpolator_Nodes::prepWeights(float z)
{
    Errors::ok(m_count > 0, "interpolator not ok", __LINE__, kSource);
    // Without nodes there is nothing to weigh: the previous weights stay.
    if (m_count <= 0)
        return;
    // At or beyond an end both indices name the same node and the weights sum to 1, so a blend
    // gives that node's value.
    if (z >= m_top) {
        m_weightA = 1;
        m_weightB = 0;
        m_indexA = m_indexB = 0;
    } else if (z <= m_bottom) {
        m_weightA = 0;
        m_weightB = 1;
        m_indexA = m_indexB = m_count - 1;
    } else {
        search(z, m_nodes.data(), m_count);
    }
}

void Interpolator_Nodes::prepWeights(float z, const float* nodes, int n)
{
    // Set first so that an empty list, or a NaN z that search cannot place, still leaves usable
    // weights on node 0.
    m_weightA = 1;
    m_weightB = 0;
    m_indexA = m_indexB = 0;
    if (n <= 0 || !nodes || z >= nodes[0])
        return;
    if (z <= nodes[n - 1]) {
        m_weightA = 0;
        m_weightB = 1;
        m_indexA = m_indexB = n - 1;
        return;
    }
    search(z, nodes, n);
}

} // namespace Velmora

/*
 * Writes a node's indices, fraction, distance and position to standard output as one line; the
 * times and slowness are not printed.
 */
#include "AANS/AANS_PathNode.h"

#include <iostream>

namespace Velmora {

void AANS_PathNode::print(const std::string& prefix) const
{
    std::cout << "AANS_PathNode::print " << " prefix " << prefix << " IndexX " << IndexX << " IndexZ " << IndexZ
              << " IsVertical " << IsVertical << " Distance " << Distance << " Fraction " << Fraction << " X " << X
              << " Z " << Z << std::endl;
}

} // namespace Velmora

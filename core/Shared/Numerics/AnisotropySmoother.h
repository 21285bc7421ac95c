#pragma once

#include <memory>
#include <vector>

namespace Velmora {

// One axial observation: a direction in radians (repeating every π), a magnitude and a weight.
class AnisotropySmoother_Entry {
public:
    AnisotropySmoother_Entry(double angle, double magnitude, double weight)
        : m_angle(angle)
        , m_magnitude(magnitude)
        , m_weight(weight)
    {
    }
    double m_angle = 0;
    double m_magnitude = 0;
    double m_weight = 0;
};

// Averages axial directions carried with a magnitude and a weight: the direction is searched on
// a one-degree grid over 0 ... π, so a direction and its opposite count as the same.
class AnisotropySmoother {
public:
    AnisotropySmoother() = default;

    void add_radians(double angle, double magnitude, double weight);
    void add_degrees(double degrees, double magnitude, double weight);
    void compute();
    void clear();
    void test();

    std::vector<std::shared_ptr<AnisotropySmoother_Entry>> m_entries;
    double m_magnitude = 0;
    double m_angle = 0;
    double m_weight = 0;
    double m_misfit = 0;
    bool m_verbose = false;
};

} // namespace Velmora

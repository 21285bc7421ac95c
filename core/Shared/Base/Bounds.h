#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;

// A one-dimensional value range that grows as values are shown to it. The ends of a range
// that has never been valid stay 0.
class Bounds {
public:
    Bounds();
    explicit Bounds(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<Bounds> instance();
    static std::shared_ptr<Bounds> instance(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    void expand(double value);
    void expand(const std::shared_ptr<Bounds>& other);
    void addPercent(double percent);
    void print(const std::string& label);

    static constexpr int32_t Magic = 467812;
    static constexpr int32_t Version = 1000;

    bool m_valid = false;
    double m_min = 0;
    double m_max = 0;
};

} // namespace Velmora

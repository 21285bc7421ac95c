#pragma once

namespace Velmora {

// Kept for the moveout stream items that name it; it holds nothing yet.
class KinematicMoveout {
public:
    KinematicMoveout() = default;

    void* m_first = nullptr;
    void* m_second = nullptr;
};

} // namespace Velmora

#pragma once

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"

#include <memory>

// A branch definition of one refractor (branch 1) with one location at (x, y): picks between the
// two offsets belong to it wherever they lie, at the given velocity and delay time.
inline std::shared_ptr<Velmora::Branch> oneRefractorBranch(double x, double y, double minOffset, double maxOffset,
                                                           float velocity, float delayTime)
{
    auto branch = std::make_shared<Velmora::Branch>();
    auto location = std::make_shared<Velmora::BranchLocation>(x, y);
    location->m_enabled->put(1, true);
    location->m_minOffsets->put(uint64_t{1}, static_cast<float>(minOffset));
    location->m_maxOffsets->put(uint64_t{1}, static_cast<float>(maxOffset));
    location->m_velocities->put(uint64_t{1}, velocity);
    location->m_delayTimes->put(uint64_t{1}, delayTime);
    branch->m_list.push_back(location);
    return branch;
}

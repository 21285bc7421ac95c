#pragma once

// The offset window of the jobs that keep traces by offset: the horizontal shot-station
// distance, since the "Trace"/"Offset" header carries a small constant under its root and would
// drop a trace lying exactly at the largest offset kept.

#include <memory>

namespace Velmora {

class Gather;

// Keeps the traces whose horizontal shot-station distance lies in [minOffset, maxOffset].
void keepOffsetWindow(const std::shared_ptr<Gather>& gather, double minOffset, double maxOffset);

} // namespace Velmora

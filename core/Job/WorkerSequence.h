#pragma once

// A job worker's own processing sequence: read from the stored sequence (its cursor set back to
// 0 first, so every worker reads it whole) on the given shared data, or empty without one.

#include <memory>

namespace Velmora {

class Buffer;
class StreamItemSequence;
class StreamSharedData;

std::shared_ptr<StreamItemSequence> workerSequence(const std::shared_ptr<StreamSharedData>& shared,
                                                   const std::shared_ptr<Buffer>& stored, bool batchMode);

} // namespace Velmora

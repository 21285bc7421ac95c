#pragma once

// The loop the synthetic-pick jobs share: every live gather of the merge's primary sort (shots,
// or stations when every connection is station-ordered) is loaded, handed to the model's
// prediction and written back as "Pick_User". The prediction flags "PickModified" on the traces
// it timed and leaves every other trace's pick as it was, so a trace the model cannot time keeps
// its pick on disk. Returns the number of traces left without a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Gather;
class Job_Base;
class Program_Merge;

int64_t tomoSyntheticPicks_run(Job_Base& job, const std::string& caller, Program_Merge& merge,
                               const std::function<int64_t(const std::shared_ptr<Gather>&)>& predict);

} // namespace Velmora

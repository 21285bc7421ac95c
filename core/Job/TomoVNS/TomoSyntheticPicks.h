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

// The prediction of one gather: the number of its traces left without a time.
using TomoSyntheticPredict = std::function<int64_t(const std::shared_ptr<Gather>&)>;

// The whole job: reads "Merge_Name", "QuandorPath" and the model name under `modelKey`, opens
// the merge, asks `open` for the named model's prediction (empty when the merge has no such
// model), then the loop. A merge that does not open or a missing model ends the job "Failed"
// with the cause before any pick is read.
void tomoSyntheticPicks_job(Job_Base& job, const std::string& caller, const std::string& modelKey,
                            const std::string& kind,
                            const std::function<TomoSyntheticPredict(Program_Merge&, const std::string&)>& open);

int64_t tomoSyntheticPicks_run(Job_Base& job, const std::string& caller, Program_Merge& merge,
                               const TomoSyntheticPredict& predict);

} // namespace Velmora

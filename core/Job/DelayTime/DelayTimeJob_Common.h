#pragma once

// Opening steps the three delay-time jobs share.

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Branch;
class DataStore;
class Model_DT;
class Program_Merge;

// `pattern` filled with one number, for history and status lines.
std::string delayTimeJob_format(const char* pattern, double value);

// Marks every branch location used, then drops the far ones when the options ask for it.
void delayTimeJob_prepBranchLocations(const std::shared_ptr<DataStore>& options, Branch& branch,
                                      Program_Merge& merge);

// Notes the chosen velocity compression in the model's history; method 0 notes nothing.
void delayTimeJob_historyCompression(Model_DT& model, int32_t method, double linearFactor, double nonlinearFactor,
                                     bool afterGradient);

} // namespace Velmora

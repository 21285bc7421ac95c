#pragma once

// Whether a delay-time model holds a solution that an analysis solved from the picks: what the
// model and statics shortcuts need before they turn delay times into layers. Delay times copied
// from the branch lines alone (the branch dialog's interpolation, an imported branch, a failed
// analysis after either) are no such solution.

#include <string>

namespace Velmora {

class Model_DT;

// Why the model holds no delay-time solution from picks, and the step to run; "" when it does.
// `operation` opens the reason ("Cannot assign the weathering velocity").
std::string delayTimeSolutionRefusal(Model_DT& model, const std::string& operation);

} // namespace Velmora

#pragma once

// What the imaging jobs share: ending a job as failed with its reason, before anything is written.

#include <string>

namespace Velmora {

class Job_Base;

// Prints the reason after the job's label and ends the job as failed with the reason as comment.
void imageJob_refuse(Job_Base& job, const std::string& label, const std::string& reason);

} // namespace Velmora

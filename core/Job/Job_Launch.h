#pragma once

// One run of the job runner: reads the execution data, creates the job that "ClassName" names
// from the registry, runs it, writes the summary, flow record, log and details files, sends
// "Event_JobFinished" and lets the job's destructor send its last status. A job that fails (it
// sets "Result" = "Failed", throws, ends the process through a fatal report, or a thread of it
// ends in std::terminate) still announces its end, with "Result" = "Failed"; the runner's exit
// status is then 1, as it is for an unknown or missing class name. Execution data that are
// missing or did not read whole run nothing and make no folder: the end is "Failed" with
// "execution data damaged: <path>" (or "missing"), exit status 1. Every status the job sends
// names its summary file under SummaryFileKey.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Job_Base;

// One row of the registry: the "ClassName" text, the job's title (its processDescription()) and
// how to make it; no factory while the class is not part of this build.
struct Job_Registry_Row {
    std::string name;
    std::string title;
    std::function<std::unique_ptr<Job_Base>()> factory;
    // False for a class that is built but computes nothing in this system: the windows say so
    // before they start it.
    bool computes = true;
};

class Job_Launch {
public:
    // The status key that names the run's summary file, so that a window can open it: the
    // file's stamp has seconds, the start date only minutes.
    static constexpr const char* SummaryFileKey = "SummaryFile";

    Job_Launch();
    // The same run over another registry (the fixed one plus rows of test jobs).
    explicit Job_Launch(const std::vector<Job_Registry_Row>& registry);

    // The job classes in the order their names are compared.
    static const std::vector<Job_Registry_Row>& registry();

    // Whether a window may offer the job: a row with a factory whose class computes something.
    // An unknown name gives false. The hook, while set, answers in place of the registry.
    static bool classAvailable(const std::string& name);
    static bool classAvailable(const std::string& name, const std::vector<Job_Registry_Row>& registry);
    // For tests of windows; an empty function restores the registry's answer.
    static void classAvailable_setHook(std::function<bool(const std::string&)> hook);

    // 0 when the job ran and did not fail; 1 otherwise.
    int exitStatus() const { return m_exitStatus; }

    // Test seam: runs started after this read the given time as their start (0: the clock).
    static void setClockForTest(std::time_t fixed);

private:
    void launch(const std::vector<Job_Registry_Row>& registry);
    static std::time_t now();

    int m_exitStatus = 1;
};

} // namespace Velmora

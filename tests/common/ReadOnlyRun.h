#pragma once

// A job run in this process, made as the runner makes it, while its data root is seen read-only
// (ReadOnlyMount): how it ended, its status comments and what it printed. The job goes once the
// root can be written again. skipped says why, where the machine would not mount the root so.

#include "Shared/Base/DataStore.h"

#include "Capture.h"
#include "ReadOnlyMount.h"

#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

struct ReadOnlyRun {
    std::string skipped;
    std::string result;
    std::vector<std::string> comments;
    Captured out;

    std::string last() const { return comments.empty() ? std::string() : comments.back(); }
};

template <class Job>
ReadOnlyRun runOnReadOnlyRoot(const std::string& root, const std::shared_ptr<Velmora::DataStore>& options)
{
    struct Commented : Job {
        Commented() : Job(true) {}
        using Job::m_statusComments;
    };
    ReadOnlyRun run;
    ReadOnlyMount view(root);
    if (!view.ok()) {
        run.skipped = view.why();
        return run;
    }
    auto job = std::make_unique<Commented>();
    run.out = capture([&] { job->execute(options); });
    view.release();
    run.result = job->status_Get("Result");
    run.comments = job->m_statusComments;
    job.reset();
    return run;
}

} // namespace QuandorTest

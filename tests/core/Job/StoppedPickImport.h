#pragma once

// A text pick import run in a child process and stopped there with kill -9 at one of its steps
// (PickImportReader's step seam), as the out-of-memory killer or a power cut would stop it: what
// such an import leaves on the disk, for the tests of whoever meets it next.

#include "Job/PickImportReader.h"
#include "Job/PickImport_XYP_Job.h"
#include "Shared/Base/DataStore.h"

#include "SteppedChild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace QuandorTest {

// The import options of a dialog that imports `file` into "Pick_User" of the merge.
inline std::shared_ptr<Velmora::DataStore> pickImportOptions(const std::string& merge, const std::string& root,
                                                             const std::string& file)
{
    auto o = Velmora::DataStore::instance();
    o->value_put("Merge_Name", merge);
    o->value_put("QuandorPath", root);
    o->value_put("pickName", "Pick_User");
    o->value_put("File", file);
    o->value_put("Delimit", "Comma");
    o->value_putBool("Kill", false);
    o->value_put("ClassName", "PickImport_XYP_Job");
    return o;
}

// Runs the import in a child until it meets step `at` for the `occurrence`-th time (for
// "written", counting only the steps with `rows` rows of a table done when rows >= 0), kills it
// there and reaps it; its process id (-1 when the import ended before the step).
inline pid_t stopPickImportAt(const std::shared_ptr<Velmora::DataStore>& options, const std::string& at,
                              int64_t rows = -1, int occurrence = 1)
{
    SteppedChild child([&](const SteppedChild::Side& side) {
        int met = 0;
        Velmora::PickImportReader::s_stepHook = [&](const std::string& step, int64_t done) {
            if (step == at && (rows < 0 || done == rows) && ++met == occurrence)
                side.sayAndStay('s');
        };
        Velmora::PickImport_XYP_Job job(true);
        job.execute(options);
        return 0;
    });
    const char said = child.next();
    child.kill();
    EXPECT_EQ(said, 's') << "the import ended before it reached " << at;
    return said == 's' ? child.pid() : -1;
}

} // namespace QuandorTest

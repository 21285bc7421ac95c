// The job base: status map and its datagrams, options, details lines and file.

#include "Job/Job_Base.h"
#include "Shared/Base/DataStore.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <latch>
#include <regex>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A job whose body is given by the test through m_work. With no work set, run() does nothing, so a
// test can drive the base's setters directly without execute.
class TestJob : public Job_Base {
public:
    using Job_Base::Job_Base;
    void run() override
    {
        // Calling an empty std::function throws std::bad_function_call, so a job without work has
        // to skip the call.
        if (m_work)
            m_work(*this);
    }
    std::string processDescription() override { return "Test job"; }

    std::function<void(TestJob&)> m_work;
};

// Checks the shape alone, two digits per group and no seconds: 99/99/99 99:99 would match too.
const std::regex kShortDate("^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}$");

} // namespace

TEST(JobBase, ConstructedAndDestroyedSendsOneFinishedStatus)
{
    // Made before the job, because the one datagram expected here leaves while the job is being
    // destroyed.
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    { TestJob job(true); }
    const auto events = decodeEvents(reader.drain());
    ASSERT_EQ(eventTypes(events), std::vector<std::string>{"Event_JobUpdate"});
    auto data = events[0]->tree_get("JobData");
    ASSERT_TRUE(data);
    // The key list is compared whole, so a key added to the status map, or JobName or Merge_Name
    // appearing in a job that never ran, fails here.
    EXPECT_EQ(data->value_keys(), (std::vector<std::string>{"Current", "ElapsedTime", "EndDate", "PID", "Percent",
                                                            "StartDate", "Status", "Type"}));
    EXPECT_EQ(data->value_get("Status"), "Finished");
    EXPECT_EQ(data->value_get("Percent"), "100");
    EXPECT_EQ(data->value_get("Current"), "");
    EXPECT_EQ(data->value_get("Type"), "Local");
    EXPECT_EQ(data->value_get("PID"), std::to_string(::getpid()));
    EXPECT_TRUE(std::regex_match(data->value_get("StartDate"), kShortDate));
    EXPECT_TRUE(std::regex_match(data->value_get("EndDate"), kShortDate));
    EXPECT_EQ(data->list_keys(), std::vector<std::string>{"Comments"});
    EXPECT_TRUE(data->list_get("Comments").empty());
}

TEST(JobBase, OptionsGiveMergeAndModelNames)
{
    // One set of options and the names the status map must show after execute; nullOptions passes
    // a null pointer instead of the store.
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        bool nullOptions;
        std::string merge;
        std::string model; // "" = absent
    };
    // The last two rows fix the precedence of the model names. DelayTime is put first in one and
    // second in the other and loses both times, so the order of the puts does not decide.
    const std::vector<Case> cases = {
        {{}, false, "NA", ""},
        {{}, true, "NA", ""},
        {{{"Merge_Name", "M1"}}, false, "M1", ""},
        {{{"ModelName_DelayTime", "D"}}, false, "NA", "D"},
        {{{"ModelName_DelayTime", "D"}, {"ModelName_AANS", "A"}}, false, "NA", "A"},
        {{{"ModelName_VNS", "V"}, {"ModelName_DelayTime", "D"}, {"Merge_Name", "M"}}, false, "M", "V"},
    };
    EventReader reader;
    for (const Case& c : cases) {
        TestJob job;
        auto options = DataStore::instance();
        for (const auto& [key, value] : c.options)
            options->value_put(key, value);
        bool ran = false;
        job.m_work = [&](TestJob& self) {
            ran = true;
            // Holds for the null row as well: the work finds a store even when execute was given
            // none.
            EXPECT_TRUE(self.m_options);
        };
        job.execute(c.nullOptions ? nullptr : options);
        EXPECT_TRUE(ran);
        EXPECT_EQ(job.status_Get("Merge_Name"), c.merge);
        // status_Get gives "" for an absent key, so status_Has is needed to tell absent from
        // empty.
        EXPECT_EQ(job.status_Has("ModelName"), !c.model.empty());
        EXPECT_EQ(job.status_Get("ModelName"), c.model);
        if (!c.nullOptions) {
            // Compares the pointers, not the contents; a job that took a copy of the options would
            // fail.
            EXPECT_EQ(job.m_options, options); // one store with the runner
        }
    }
    // execute itself sends nothing: only the destructors did.
    EXPECT_EQ(reader.drain().size(), cases.size());
}

TEST(JobBase, EverySetterThatAnnouncesSendsOneUpdate)
{
    EventReader reader;
    {
        TestJob job;
        // These three change the status without sending. The drain below proves it and also
        // empties the reader, so the later count starts from zero.
        job.status_SetMap("JobName", "quiet");
        job.status_AddComment("first");
        job.status_ElapsedTime();
        EXPECT_TRUE(reader.drain().empty());
        job.status_SetJob("Test run");
        job.status_Current("Reading");
        job.status_Percent(42.5);
        // Sends nothing itself; the comment travels with the next update, the one for 33.333333.
        job.status_AddComment("second");
        job.status_Percent(100.0 / 3.0);
    }
    const auto events = decodeEvents(reader.drain());
    // Four announcing setters plus the destructor make five.
    ASSERT_EQ(events.size(), 5u);
    auto at = [&](size_t i) { return events[i]->tree_get("JobData"); };
    EXPECT_EQ(at(0)->value_get("JobName"), "Test run");
    // The comment added quietly before this update is carried by it, while the name "quiet" has
    // been overwritten.
    EXPECT_EQ(at(0)->list_get("Comments"), std::vector<std::string>{"first"});
    EXPECT_EQ(at(1)->value_get("Current"), "Reading");
    EXPECT_EQ(at(2)->value_get("Percent"), "42.500000");
    EXPECT_EQ(at(3)->value_get("Percent"), "33.333333");
    EXPECT_EQ(at(3)->list_get("Comments"), (std::vector<std::string>{"first", "second"}));
    // This one comes from the destructor, which clears Current but keeps the job name.
    EXPECT_EQ(at(4)->value_get("Status"), "Finished");
    EXPECT_EQ(at(4)->value_get("Current"), "");
    EXPECT_EQ(at(4)->value_get("JobName"), "Test run");
}

TEST(JobBase, PercentUnderADecimalCommaLocale)
{
    // C formatting such as printf's %f follows the locale and would give 42,500000 here; both the
    // status map and the details line must keep the point.
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no decimal-comma locale could be made";
    EventReader reader;
    TestJob job;
    job.status_Percent(42.5);
    EXPECT_EQ(job.status_Get("Percent"), "42.500000");
    job.details_add_double("Value", 1.25, false);
    EXPECT_EQ(job.m_details.back(), "Value:    1.250000");
}

TEST(JobBase, ThreadJobIsQuietButWritesItsDetails)
{
    EventReader reader;
    TempDir dir;
    {
        TestJob job;
        job.m_detailsPath = (dir / "details.txt").string();
        // Takes the place of execute for a job run inside another. Null options still give the
        // merge name "NA", and from here on neither the setters nor the destructor send a
        // datagram.
        job.prep_thread(nullptr);
        EXPECT_EQ(job.status_Get("Merge_Name"), "NA");
        job.status_SetJob("x");
        job.status_Percent(5);
        // Needs more than 32 bits, so a value narrowed to int on the way would come out different.
        job.details_add_int64("Count", -12345678901LL, false);
        job.details_add_double("Ratio", 0.5, false);
        job.details_add_text("Name", std::string(5000, 'n'), false);
        // With both leading flags true the message brings two extra lines, a blank and a time
        // line, so four calls give six lines. The final false leaves the file unwritten until the
        // job is destroyed.
        job.details_add_message("Done", true, true, false);
        EXPECT_FALSE(std::filesystem::exists(dir / "details.txt"));
    }
    EXPECT_TRUE(reader.drain().empty());
    const auto lines = fileLines(dir / "details.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Count:    -12345678901");
    EXPECT_EQ(lines[1], "Ratio:    0.500000");
    EXPECT_EQ(lines[2], "Name:    " + std::string(5000, 'n'));
    EXPECT_EQ(lines[3], " ");
    // The day needs two digits, so the fourth of a month must be written 04.
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [0-9]{2} "
                                                      "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$")))
        << lines[4];
    EXPECT_EQ(lines[5], "Done");
}

TEST(JobBase, NoDetailsLinesNoFileAndFlushOnRequest)
{
    EventReader reader;
    TempDir dir;
    const auto details = dir / "d.txt";
    const auto log = dir / "l.txt";
    {
        TestJob job;
        job.m_detailsPath = details.string();
        job.m_logPath = log.string();
        // With no lines collected, a flush must not leave an empty file behind.
        job.details_flush();
        job.log_flush();
        EXPECT_FALSE(std::filesystem::exists(details));
        EXPECT_FALSE(std::filesystem::exists(log));
        // The last argument asks for an immediate write; the next call passes false, and the file
        // keeps its single line until the job ends.
        job.details_add_message("Start", false, false, true);
        EXPECT_EQ(fileLines(details), std::vector<std::string>{"Start"});
        job.details_add_text("Key", "v", false);
        EXPECT_EQ(fileLines(details), std::vector<std::string>{"Start"});
        job.m_log.push_back("log line");
        job.log_flush();
        EXPECT_EQ(fileLines(log), std::vector<std::string>{"log line"});
    }
    // The destructor writes the details once more, whole.
    EXPECT_EQ(fileLines(details), (std::vector<std::string>{"Start", "Key:    v"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));
}

TEST(JobBase, FinishedFailedIsTheLastWord)
{
    EventReader reader;
    {
        TestJob job;
        job.status_Current("Working");
        job.status_FinishedFailed("disk full");
        job.status_Percent(50); // after the last word nothing more goes out
    }
    const auto events = decodeEvents(reader.drain());
    // One update for "Working" and one for the failed end. Neither the later percent nor the
    // destructor adds a third.
    ASSERT_EQ(events.size(), 2u);
    auto data = events[1]->tree_get("JobData");
    EXPECT_EQ(data->value_get("Status"), "Finished");
    EXPECT_EQ(data->value_get("Result"), "Failed");
    // The reason takes the place of "Working", and Percent stays at 100 rather than the 50 set
    // afterwards.
    EXPECT_EQ(data->value_get("Current"), "disk full");
    EXPECT_EQ(data->value_get("Percent"), "100");
}

// The failure path may end a job from another thread (the distributed worker's listener, a
// fatal end on a worker) while the job's own thread goes on setting its status: the job is
// quiet from then on, and under ThreadSanitizer the two threads share nothing unguarded.
TEST(JobBase, FinishedFailedFromAnotherThreadIsTheLastWord)
{
    EventReader reader;
    {
        TestJob job;
        // Holds both threads until each has arrived, so that the status loop and the failure are
        // likely to overlap.
        std::latch start(2);
        // Set after status_FinishedFailed has returned. Once the job's thread sees it, whatever it
        // sets next is certainly later than the end.
        std::atomic<bool> ended{false};
        std::thread failure([&] {
            start.arrive_and_wait();
            job.status_FinishedFailed("rank 1: cannot read the model");
            ended.store(true);
        });
        start.arrive_and_wait();
        // Status while the other thread ends the job; a bounded number, so that no datagram is
        // dropped for want of room.
        for (int k = 0; k < 200 && !ended.load(); ++k)
            job.status_Current("working");
        while (!ended.load())
            std::this_thread::yield();
        job.status_Current("after the end");
        job.status_Percent(70);
        // The thread uses the job by reference, so it must be joined before the job leaves this
        // scope.
        failure.join();
    }
    // One end with the reason, and it is the last word: an update composed before it went out
    // before it, none set after it goes out.
    const auto events = decodeEvents(reader.drain());
    // The number of updates varies from run to run, from the end alone up to 200 "working" updates
    // before it, so the checks below are about order and content, not a fixed count.
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(events.back() && events.back()->tree_get("JobData"));
    EXPECT_EQ(events.back()->tree_get("JobData")->value_get("Current"), "rank 1: cannot read the model");
    int ends = 0;
    for (const auto& e : events) {
        auto data = e->tree_get("JobData");
        ASSERT_TRUE(data);
        EXPECT_NE(data->value_get("Current"), "after the end");
        if (data->value_get("Current") == "rank 1: cannot read the model") {
            ++ends;
            EXPECT_EQ(data->value_get("Result"), "Failed");
            EXPECT_EQ(data->value_get("Status"), "Finished");
            EXPECT_EQ(data->value_get("Percent"), "100");
        }
    }
    EXPECT_EQ(ends, 1);
}

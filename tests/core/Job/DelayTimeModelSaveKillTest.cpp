// The large-merge analysis launched through the runner as a window launches it, and killed
// (SIGKILL, as the out-of-memory killer or a power cut ends a job) right after each step of its
// model save, through the save's own test hook: the model read back is the one from before the
// run or the finished run's, column for column, with the grids, the history and the
// description's flags that go with it, and nothing of the save is left in the model folder.

#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "SolvedLine.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
namespace {

// What a user meets of a model on opening it: every column of both tables (type and value bits),
// the grids, the history and the description. Time stamps are masked: the runs that are
// compared start at different moments.
struct ModelState {
    std::map<std::string, std::string> parts;

    bool operator==(const ModelState& other) const { return parts == other.parts; }
};

std::string masked(const std::string& text)
{
    static const std::regex stamp("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]{8} [0-9]{4}$");
    return std::regex_match(text, stamp) ? std::string("<time>") : text;
}

std::string bits(const void* data, size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

ModelState readState(const SyntheticMergeFixture& f)
{
    ModelState s;
    capture([&] {
        auto merge = Program_Merge::instance(f.mergeName, f.root);
        auto model = merge ? merge->delayTime(f.modelName, true) : nullptr;
        if (!model) {
            s.parts["model"] = "does not open";
            return;
        }
        for (const auto& table : {model->m_shotTable, model->m_stationTable})
            for (size_t c = 0; c < table->column_count(); ++c) {
                std::string values = std::to_string(table->column_datatype(c)) + ":";
                if (table->column_datatype(c) != DataType::Text)
                    for (uint64_t r = 0; r < table->row_count(); ++r) {
                        const double v = table->getDouble(r, c);
                        values += bits(&v, sizeof v);
                    }
                s.parts["column " + table->name() + "/" + table->column_name(c)] = values;
            }
        for (const std::string& name : model->grid_list()) {
            auto grid = model->grid_get(name);
            std::string values;
            for (int32_t i = 0; grid && i < grid->m_length1; ++i)
                values += bits(grid->m_data[i], sizeof(float) * static_cast<size_t>(grid->m_length2));
            s.parts["grid " + name] = values;
        }
        std::string history;
        for (const std::string& line : model->m_history)
            history += masked(line) + "\n";
        s.parts["history"] = history;
        for (const std::string& key : model->m_options->value_keys())
            s.parts["description " + key] = key == "UpdateTime" || key == "Time" ? "<time>"
                                                                                   : model->m_options->value_get(key, "");
    });
    return s;
}

// "before", "after", or the parts that hold neither state (each said to be before's or after's).
std::string whichState(const ModelState& s, const ModelState& before, const ModelState& after)
{
    if (s == before)
        return "before";
    if (s == after)
        return "after";
    std::string mixed = "mixed:";
    std::set<std::string> keys;
    for (const auto* state : {&s, &before, &after})
        for (const auto& part : state->parts)
            keys.insert(part.first);
    for (const std::string& key : keys) {
        const auto find = [&](const ModelState& m) {
            const auto at = m.parts.find(key);
            return at == m.parts.end() ? std::string("(none)") : at->second;
        };
        const std::string v = find(s);
        if (v == find(before) && v == find(after))
            continue;
        mixed += " " + key + (v == find(after) ? "=after" : v == find(before) ? "=before" : "=neither");
    }
    return mixed;
}

// One launch of the built runner with the kill hook at step k (0: none): the raw wait status and
// what it printed.
struct Launch {
    int status = 0;
    std::string out;
};

Launch launchRunner(long k)
{
    Launch l;
    int out[2];
    if (pipe(out) != 0)
        return l;
    if (k > 0)
        setenv(ModelSaveSet::KillVariable, std::to_string(k).c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(QUANDOR_RUNNER), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, QUANDOR_RUNNER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv(ModelSaveSet::KillVariable);
    close(out[1]);
    if (rc == 0) {
        char chunk[4096];
        for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            l.out.append(chunk, static_cast<size_t>(n));
        }
        while (waitpid(pid, &l.status, 0) < 0 && errno == EINTR) {
        }
    }
    close(out[0]);
    return l;
}

// The step the run was killed after, as its last hook line names it.
std::string lastStep(const std::string& out, long k)
{
    const std::string tag = "ModelSaveSet step " + std::to_string(k) + ": ";
    const size_t at = out.rfind(tag);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + tag.size();
    return out.substr(begin, out.find('\n', begin) - begin);
}

// The entries a save leaves in the model folder: its staging folders and its committed set.
std::vector<std::string> saveLeftovers(const std::string& model)
{
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(model)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".ModelSave.", 0) == 0)
            left.push_back(name);
    }
    return left;
}

void replaceFolder(const std::string& from, const std::string& to)
{
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

} // namespace

TEST(DelayTimeModelSaveKill, KilledAtEachStepOfTheSaveLeavesTheModelBeforeOrAfter)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    // The model holds a solution already, saved; the run replaces every one of its solution columns.
    saveStartingSolution(*f.model);
    f.model.reset();
    const std::string model = f.modelPath();
    const ModelState before = readState(f);
    const std::string kept = (f.dir / "model-before").string();
    fs::copy(model, kept, fs::copy_options::recursive);

    EventReader reader;
    const HomeAt home(f.root);
    const auto run = [&](long k) {
        replaceFolder(kept, model);
        // The scratch that killed runs leave is not this test's matter.
        fs::remove_all(f.dir / "ScratchDisk");
        capture([&] { QuandorAppData::singleton().executionData_Save(f.options()); });
        Launch l = launchRunner(k);
        reader.drain();
        return l;
    };

    const Launch finished = run(0);
    ASSERT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0) << finished.out.substr(0, 4000);
    const ModelState after = readState(f);
    ASSERT_TRUE(saveLeftovers(model).empty());
    // Every part the run saves differs between the two states, so that a mix shows.
    for (const char* part : {"column Shot/DelayTime_1", "column Station/DelayTime_1", "column Shot/Velocity_1",
                             "column Station/Velocity_1", "history", "description SolutionDirty"})
        EXPECT_NE(before.parts.count(part) ? before.parts.at(part) : "", after.parts.at(part)) << part;
    // The history tells the two apart as well: no analysis before, the run's after.
    const auto runs = [](const ModelState& s) {
        const std::string& h = s.parts.at("history");
        size_t n = 0;
        for (size_t at = h.find("\nBegin analysis \n"); at != std::string::npos; at = h.find("\nBegin analysis \n", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(runs(before), 0u);
    EXPECT_EQ(runs(after), 1u);

    std::ostringstream table;
    bool switched = false;
    long k = 1;
    for (;; ++k) {
        ASSERT_LT(k, 400) << "the save never ended";
        const Launch l = run(k);
        if (WIFEXITED(l.status)) {
            // Past the save's last step: the run ends as the first one did, with the same model.
            EXPECT_EQ(WEXITSTATUS(l.status), 0) << l.out.substr(0, 4000);
            EXPECT_EQ(whichState(readState(f), before, after), "after");
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(l.status) && WTERMSIG(l.status) == SIGKILL) << "step " << k << " status " << l.status;
        const std::string step = lastStep(l.out, k);
        ASSERT_FALSE(step.empty()) << "step " << k << ": killed outside the save\n" << l.out.substr(0, 4000);
        switched = switched || step == "switch";
        const auto left = saveLeftovers(model);
        const std::string onDisk = left.empty() ? "nothing of the save" : left.front().substr(0, 20);
        const std::string found = whichState(readState(f), before, after);
        table << "  " << k << " after " << step << ": left " << onDisk << ", read back " << found << "\n";
        EXPECT_EQ(found, switched ? "after" : "before") << "killed after step " << k << " (" << step << ")";
        EXPECT_TRUE(saveLeftovers(model).empty()) << "killed after step " << k << " (" << step << ")";
    }
    EXPECT_TRUE(switched);
    // The table of kill points, for the record.
    std::cout << "kill points of the model save (" << k - 1 << "):\n" << table.str();
}
#endif

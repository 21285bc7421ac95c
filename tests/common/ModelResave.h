#pragma once

// A second save of a saved delay-time model, made as an analysis makes it (a new column in both
// tables, a history line and a description flag, all in one save set), by a child process that
// the save's own test hook kills (SIGKILL) right after step k of the save: what every reader of
// the model must meet afterwards is the model before that save or the whole of it. The model as
// the whole save leaves it is read straight from a copy's files that a save ran through to its
// end, so that a reader is compared with no reading path of its own.

#include "DelayTime/Model_DT.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace QuandorTest {

struct ModelResave {
    // What the save adds: the column (shots 100 + row, stations 200 + row), the history line and
    // the description's flag.
    static constexpr const char* Column = "Resaved_1";
    static constexpr const char* HistoryLine = "Resaved by the second save";
    static constexpr const char* Flag = "ResavedFlag";

    // How the child ended: killed (after the step named), or ended with a status.
    struct Outcome {
        bool killed = false;
        int exitStatus = -1;
        std::string step; // the step the hook named last ("switch", "ShotTable/Resaved_1", …)
        std::string out;
    };

    // Runs the save on the model folder in a child opened with the given project tables, killed
    // right after step k (0: the save runs to its end).
    static Outcome run(const std::string& folder, const std::function<std::shared_ptr<Velmora::Table>(bool shots)>& tables,
                       long k)
    {
        Outcome o;
        int out[2];
        if (::pipe(out) != 0)
            return o;
        std::cout.flush();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(out[0]);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            if (k > 0)
                ::setenv(Velmora::ModelSaveSet::KillVariable, std::to_string(k).c_str(), 1);
            else
                ::unsetenv(Velmora::ModelSaveSet::KillVariable);
            bool ok = false;
            {
                Velmora::Model_DT model(folder, tables(true), tables(false));
                model.save_setBegin();
                for (const auto& [table, base] : {std::make_pair(model.m_shotTable, 100.0),
                                                  std::make_pair(model.m_stationTable, 200.0)}) {
                    const auto c = static_cast<size_t>(table->column_index(Column, Velmora::DataType::Float64));
                    for (uint64_t r = 0; r < table->row_count(); ++r)
                        table->putDouble(r, c, base + static_cast<double>(r));
                }
                model.history_add(HistoryLine, false, false, false);
                model.m_options->value_putBool(Flag, true);
                model.save_base();
                model.geom_columnSave(Column);
                std::string reason;
                ok = model.save_setCommit(reason);
                if (!ok)
                    std::cout << "save refused: " << reason << std::endl;
            }
            std::cout.flush();
            ::_exit(ok ? 0 : 3);
        }
        ::close(out[1]);
        if (pid < 0) {
            ::close(out[0]);
            return o;
        }
        char chunk[4096];
        for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            o.out.append(chunk, static_cast<size_t>(n));
        }
        ::close(out[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        o.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        o.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (k > 0) {
            const std::string tag = "ModelSaveSet step " + std::to_string(k) + ": ";
            const size_t at = o.out.rfind(tag);
            if (at != std::string::npos) {
                const size_t begin = at + tag.size();
                o.step = o.out.substr(begin, o.out.find('\n', begin) - begin);
            }
        }
        return o;
    }

    // For each step of the save from its switch on: the model folder put back as kept (a copy of
    // it before the save), the save killed right after that step, then check(step). The steps met,
    // in order; the last run is the one the hook did not kill.
    static std::vector<std::string> eachKillPastTheSwitch(
        const std::string& folder, const std::string& kept,
        const std::function<std::shared_ptr<Velmora::Table>(bool shots)>& tables,
        const std::function<void(const std::string& step)>& check)
    {
        std::vector<std::string> steps;
        bool switched = false;
        for (long k = 1; k < 200; ++k) {
            std::filesystem::remove_all(folder);
            std::filesystem::copy(kept, folder, std::filesystem::copy_options::recursive);
            const Outcome o = run(folder, tables, k);
            if (!o.killed)
                break;
            switched = switched || o.step == "switch";
            if (!switched)
                continue;
            steps.push_back(o.step);
            check(o.step);
        }
        return steps;
    }

    // What a reader meets of the model, read straight from its files as they stand (no save set
    // finished first): the stored columns of both tables, the new column's values, the history.
    struct Raw {
        std::vector<std::string> shotColumns;
        std::vector<std::string> stationColumns;
        std::vector<double> shotValues;
        std::vector<double> stationValues;
        std::vector<std::string> history;

        bool operator==(const Raw& other) const = default;
    };

    static std::vector<double> values(const std::shared_ptr<Velmora::Table>& table)
    {
        std::vector<double> v;
        if (!table || !table->column_exists(Column))
            return v;
        const auto c = static_cast<size_t>(table->column_index(Column, Velmora::DataType::Float64));
        for (uint64_t r = 0; r < table->row_count(); ++r)
            v.push_back(table->getDouble(r, c));
        return v;
    }

    static Raw raw(const std::string& folder)
    {
        Raw r;
        Velmora::TableFileManager shots(folder + "/ShotTable", "Shot");
        Velmora::TableFileManager stations(folder + "/StationTable", "Station");
        r.shotColumns = shots.column_list();
        r.stationColumns = stations.column_list();
        r.shotValues = values(shots.table_read());
        r.stationValues = values(stations.table_read());
        Velmora::QuandorFileSystem::singleton().ascii_read(folder + "/History.txt", r.history, false);
        return r;
    }
};

} // namespace QuandorTest

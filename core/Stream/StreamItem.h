#pragma once

#include "Shared/Base/ElapsedTimer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Model;
class DataStore;
class Gather;
class GatherDictionary;
class MathTools;
class Model_DT;
class Picker;
class StreamBatchPickData;
class StreamSharedData;
class TomoVNS;

// One trace operator of a processing sequence: takes a gather, works on its traces and returns
// a gather (the one given, changed in place, or a new one). Every item class derives from it,
// reads its options from m_options when it uses them (so the store fills with the defaults
// used), and is held by a shared pointer. An item serves one thread at a time.
class StreamItem {
public:
    virtual ~StreamItem();

    StreamItem(const StreamItem&) = delete;
    StreamItem& operator=(const StreamItem&) = delete;

    // ---- models some moveout items hold (none here) ----------------------------------------------
    virtual std::shared_ptr<Model_DT> model_dt();
    virtual std::shared_ptr<AANS_Model> model_aans();
    virtual std::shared_ptr<TomoVNS> model_vns();

    // ---- the item's work ------------------------------------------------------------------------
    // A new item of the same class on the same shared data and the same (not copied) option
    // store, with fresh run state.
    virtual std::shared_ptr<StreamItem> clone() = 0;
    // A null gather gives a new empty gather.
    virtual std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) = 0;
    // One line per significant option ("Label: value").
    virtual void appendDescription(std::vector<std::string>& lines) = 0;
    // Picking items append the pick column they write and their title.
    virtual void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles);

    void setHeaderMap(std::shared_ptr<GatherDictionary> dictionary);

    // ---- batch picks ----------------------------------------------------------------------------
    // Records the gather's modified picks of the column per connection and trace counter.
    void addTempPicks(std::shared_ptr<Gather> gather, const std::string& column);
    // Hands the recorded picks to the run's merge and empties the record; without a merge the
    // picks are dropped.
    void appendBatchPicksToMerge();

    // ---- traces left without a pick ------------------------------------------------------------
    // Picking items tally the traces they were given and those they left without a pick, by
    // reason, so that the run's owner says it once per run (a batch job once at its end, a window
    // once per shown gather) instead of once per gather.
    void noPick_count(int64_t tracesGiven);
    void noPick_add(const std::string& reason, int64_t traces);
    // Adds another worker's tally of the same item.
    void noPick_merge(const StreamItem& other);
    void noPick_clear();
    // "<title>: N of M traces got no pick (k: reason; ...)"; empty when no trace went without.
    std::string noPickSummary() const;
    int64_t m_tracesGiven = 0;
    std::map<std::string, int64_t> m_noPickReasons;
    // Set by a sequence that says the summary for its run; an item run on its own says its
    // reasons itself, once.
    bool m_noPickSummarized = false;

    // ---- timing ---------------------------------------------------------------------------------
    // Adds the microseconds since the last reading to the label; returns the label's total.
    int64_t detailed_time_add(const std::string& label);
    void detailed_time_print(const std::string& text);

    // ---- state ----------------------------------------------------------------------------------
    ElapsedTimer m_timer;
    std::shared_ptr<DataStore> m_options;
    std::shared_ptr<StreamSharedData> m_shared;
    std::shared_ptr<MathTools> m_math;
    std::shared_ptr<Picker> m_picker;
    std::string m_category;
    std::string m_typeName;
    std::string m_title;
    bool m_firstRun = true;
    // Copied from the sequence's batch mode before every run: picking items then record their
    // picks with addTempPicks.
    bool m_tempPicksOn = false;
    std::shared_ptr<GatherDictionary> m_headerMap;
    // The pick column the item writes.
    std::string m_pickName = "NotUsed";
    // Set by picking items when they write picks in the current run; cleared before every run.
    bool m_picksModified = false;
    // Lines the interface's in-process run writes about this item (emptied before each run);
    // empty at construction and in a clone.
    std::vector<std::string> m_runNotes;
    std::shared_ptr<StreamBatchPickData> m_batchPicks;
    ElapsedTimer m_detailTimer;
    std::map<std::string, int64_t> m_detailTimes;
    // Microseconds spent in process during batch runs, added by the sequence.
    int64_t m_totalRunTime = 0;

protected:
    StreamItem(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options,
               const std::string& typeName, const std::string& category, const std::string& title);

    // An item without an option store reports the message ("Options null???" unless the item
    // has its own text) at the caller's line and source and goes on with a fresh store, so its
    // options read their defaults.
    void options_confirm(int line, const char* source, const char* message = "Options null???");
};

} // namespace Velmora

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class StreamItem;
class StreamItemSequence_Pump;
class StreamSharedData;

// An ordered list of processing items that runs gathers through them, and its stored record:
// int32 3343366, int32 1000, int32 count, then per item its type name (string) and its option
// store (DataStore record). The reading constructor is the item factory of the library.
// A record that cannot be read whole (bad header, damaged store, unknown type name) is kept
// byte for byte and written back unchanged until the sequence is changed with add, so a caller
// that stores the sequence again never replaces a stored sequence by a shorter one.
// One sequence serves one thread at a time.
class StreamItemSequence {
public:
    StreamItemSequence();
    // Reads one record at the buffer's cursor; its items share the given run data.
    StreamItemSequence(std::shared_ptr<StreamSharedData> shared, const std::shared_ptr<Buffer>& buffer);
    ~StreamItemSequence();

    StreamItemSequence(const StreamItemSequence&) = delete;
    StreamItemSequence& operator=(const StreamItemSequence&) = delete;

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    void add(std::shared_ptr<StreamItem> item);
    // Whether the record this sequence came from was read whole (true for a sequence built in
    // memory).
    bool readOk() const { return m_readOk; }

    // ---- running --------------------------------------------------------------------------------
    // All items in order on the caller's thread; a null gather gives a new empty gather.
    std::shared_ptr<Gather> processGather(std::shared_ptr<Gather> gather);
    // The pipelined run: one stage per item, each on its own thread for one step; a new gather
    // enters at stage 0 while the others move one stage on (as deep copies). No results are
    // handed back.
    void pump_add(std::shared_ptr<Gather> gather, bool verbose);
    // Steps with no new gathers until every stage's output is empty; returns the steps taken.
    int pump_finish();

    // ---- reports and hand-over -------------------------------------------------------------------
    void description(const std::string& prefix, std::vector<std::string>& lines);
    void appendDescription(std::vector<std::string>& lines);
    void printTimes(const std::string& text);
    // The pick columns of the items that wrote picks in the last run, in item order.
    std::vector<std::string> pick_modifiedList();
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles);
    void appendBatchPicksToMerge();
    // One line per item that left traces without a pick since its tally was last cleared (every
    // call of processGather outside batch mode clears it and prints these lines).
    std::vector<std::string> noPickSummaries() const;
    // Adds the tallies of another worker's sequence of the same items.
    void noPick_merge(const StreamItemSequence& other);

    // ---- queries --------------------------------------------------------------------------------
    bool has_sorvane();
    bool has_moveouttrend();
    bool has_moveouttrend_azimuth();
    // The first neural picking item, its options printed; null when there is none.
    StreamItem* sorvane_item();

    static constexpr int32_t Magic = 3343366;
    static constexpr int32_t Version = 1000;

    std::vector<std::shared_ptr<StreamItem>> m_items;
    bool m_batchMode = false;
    std::vector<std::shared_ptr<StreamItemSequence_Pump>> m_pumps;

private:
    bool hasType(const std::string& typeName) const;
    // Each stage's input becomes a deep copy of the previous stage's output (stage 0 excepted).
    void handOn();
    // One thread per stage for one step, all joined before the return.
    void runStages(bool verbose);

    bool m_readOk = true;
    // A record not read whole is written back in its place until the sequence is changed.
    bool m_keepRecord = false;
    std::vector<unsigned char> m_keptRecord;
};

} // namespace Velmora

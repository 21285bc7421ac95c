/*
 * Fills a pick column with predictions from an outside service. For each gather, process checks
 * the address, then the model, then numbers the traces and makes sure a predictor exists; only
 * then does it send data. The reply is matched to traces by counter, and sample positions are
 * turned into times on each trace's own axis. The predictor is kept between gathers and dropped
 * when the address or model changes. The steps share their state through members, so they must run
 * in the order process gives them.
 */
#include "Stream/Stream_Sorvane_Block.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Gather/sorvane.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_picker";
const char* const kProcess = "Stream_Sorvane_Block::process  ";
const char* const kMoveout = "Stream_Sorvane_Block::predict_moveout_picks  ";

// Counter -> prediction over the reply's entries. "counters" must be int64 and "predictions"
// float32; a reply without either is a failed step.
std::map<int64_t, float> predictionsByCounter(const numpy::npz_t& reply)
{
    const auto counters = reply.find("counters");
    const auto predictions = reply.find("predictions");
    if (counters == reply.end() || predictions == reply.end())
        throw Sorvane::error("Sorvane reply without counters or predictions");
    // The loop below reads the raw elements as int64 and float, so their widths must be 8 and 4
    // bytes before they are touched.
    if (counters->second.word_size != sizeof(int64_t) || predictions->second.word_size != sizeof(float))
        throw Sorvane::error("Sorvane reply with counters or predictions of another type");
    // Only the part both arrays cover is used: 100 counters with 98 predictions give at most 98
    // entries.
    const size_t n = std::min(counters->second.num_vals, predictions->second.num_vals);
    std::map<int64_t, float> map;
    // A counter that occurs twice keeps its last prediction.
    for (size_t i = 0; i < n; ++i)
        map[counters->second.data<int64_t>()[i]] = predictions->second.data<float>()[i];
    return map;
}

float lookUp(const std::map<int64_t, float>& map, int64_t counter)
{
    const auto it = map.find(counter);
    if (it != map.end())
        return it->second;
    Errors::printLine("counter not found " + std::to_string(counter));
    return 0;
}

// Sample range of the trace's own samples, recomputed.
float sampleSpan(Trace& trace)
{
    // A trace without samples reports a span of 0, which both prediction loops turn into NoPick,
    // just as they do for a flat trace.
    if (!trace.m_samples)
        return 0;
    trace.m_samples->computeMinMax();
    return trace.m_samples->max() - trace.m_samples->min();
}

} // namespace

Stream_Sorvane_Block::Stream_Sorvane_Block(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Sorvane_Block", StreamItemCategory::Picking, "Sorvane")
{
    m_pickName = "Pick_NN";
}

Stream_Sorvane_Block::~Stream_Sorvane_Block() = default;

std::shared_ptr<StreamItem> Stream_Sorvane_Block::clone()
{
    return std::make_shared<Stream_Sorvane_Block>(m_shared, m_options);
}

// The step methods take no gather argument and work on m_gather, which is why it is set first and
// why null and empty gathers leave before the steps. The checks are joined by short-circuit tests:
// creating the predictor relies on the address from configure and the model from
// check_model_and_predictor, so the first false skips the rest.
std::shared_ptr<Gather> Stream_Sorvane_Block::process(std::shared_ptr<Gather> gather)
{
    m_gather = gather;
    if (!gather)
        return Gather::instance();
    if (gather->traceCount() <= 0)
        return gather;
    options_confirm(__LINE__, kSource);
    m_pickColumn = m_options->value_get("Pick", "Pick_NN");
    // Counted before the checks, so gathers that end without a prediction are part of the total as
    // well.
    noPick_count(gather->traceCount());
    // create_predictor_if_needed numbers the traces ("Counter_Sorvane") the replies are matched by.
    if (!configure() || !check_model_and_predictor() || !create_predictor_if_needed())
        return gather;
    bool ok = false;
    if (!m_moveOut)
        ok = predict_no_moveout_picks();
    else if (!m_probability)
        ok = predict_moveout_picks();
    // Temporary picks are added only after a prediction loop ran to its end; a partly written
    // column is not shown this way.
    if (ok && m_tempPicksOn)
        addTempPicks(gather, m_pickColumn);
    return gather;
}

bool Stream_Sorvane_Block::configure()
{
    // The user's default is looked up only while the item has no address of its own.
    const std::string address = m_options->value_exists("m_leIP")
                                    ? m_options->value_get("m_leIP", "")
                                    : m_options->value_get("m_leIP", Sorvane::defaultAddress());
    // The usual path from the second gather on: an unchanged, accepted address keeps the existing
    // predictor.
    if (m_addressAccepted && address == m_address)
        return true;
    // A predictor is built for one address and must not outlive it. The accepted flag stays false
    // until the test below succeeds, so a refused address is tested again at the next gather.
    m_predictor.reset();
    m_addressAccepted = false;
    m_address = address;
    try {
        if (address.empty())
            throw Sorvane::error("Sorvane::Config no service address (set \"SorvaneAddress\" or \"m_leIP\")");
        // Constructing the object is the whole test: an exception means the address is refused,
        // otherwise the object is discarded and only the text in m_address is kept.
        Sorvane::Config test(address);
    } catch (const std::exception& e) {
        Errors::printLine(std::string(kProcess) + e.what());
        return false;
    }
    m_addressAccepted = true;
    return true;
}

bool Stream_Sorvane_Block::check_model_and_predictor()
{
    m_modelName = m_options->value_get("Model_Name", "");
    m_moveOut = m_options->value_getBool("Model_Moveout", true);
    // The model's kind is read from its name, without regard to case, and matters only for moveout
    // models.
    m_probability = Tools_Strings::to_lower(m_modelName).find("probability") != std::string::npos;
    if (m_modelName.size() < 2) {
        // Without a model nothing can be sent. The run says so once with its count of traces
        // (a batch at its end, a window per shown gather), not once per gather.
        noPick_add("no model chosen: reload the models in the item's editor and choose one",
                   m_gather ? m_gather->traceCount() : 0);
        // The line is printed only if no summary will report the count, and then once per item,
        // because m_noModelSaid is never cleared here.
        if (!m_noPickSummarized && !m_noModelSaid)
            Errors::printLine(std::string(kProcess) +
                              "no model chosen: reload the models in the item's editor and choose one; the gather "
                              "goes on without picks");
        m_noModelSaid = true;
        return false;
    }
    // Dropping the predictor here makes create_predictor_if_needed build one for the new model.
    if (m_predictor && m_predictorModel != m_modelName)
        m_predictor.reset();
    return true;
}

bool Stream_Sorvane_Block::create_predictor_if_needed()
{
    // Must stay above the early return: the predictor serves many gathers, but each gather needs
    // its own counters to match the reply by.
    m_gather->setHeaderInt64("Trace", "Counter_Sorvane", 0, 1);
    if (m_predictor)
        return true;
    const std::vector<std::string> names = m_options->list_get("listName");
    const std::vector<std::string> hosts = m_options->list_get("listHost");
    const std::vector<std::string> addresses = m_options->list_get("listAddress");
    std::vector<Sorvane::GPU> gpus;
    // "listName" decides how many entries there are; shorter host or address lists are padded with
    // empty text. Three names and one host give entries two and three an empty host.
    for (size_t i = 0; i < names.size(); ++i)
        gpus.push_back({names[i], i < hosts.size() ? hosts[i] : "", i < addresses.size() ? addresses[i] : "", ""});
    if (gpus.empty()) {
        Errors::printLine(std::string(kProcess) + "no gpu? ");
        return false;
    }
    try {
        m_predictor = std::make_unique<Sorvane::Predict>(m_address, m_modelName, gpus, m_moveOut);
        // Reached only if construction did not throw. After a failure m_predictor is still null,
        // so the next gather tries again.
        m_predictorModel = m_modelName;
    } catch (const std::exception& e) {
        Errors::printLine(std::string(kProcess) + e.what());
        return false;
    }
    return true;
}

// The pick is a time on the trace's own axis. With a start of -100, a pick of -20 becomes NoPick
// while 0 is kept; a trace starting at 0 or later gets its value back unchanged.
double Stream_Sorvane_Block::firstBreakOrNoPick(const Trace& trace, double pick)
{
    // A first break cannot come before the shot: where the trace starts before its time zero, a
    // prediction there is no pick, and the run says how many once, as the pickers do.
    if (trace.m_initialTime0 < 0 && pick < 0) {
        noPick_add("the service's pick lay before the shot instant", 1);
        return Picker::NoPick;
    }
    return pick;
}

bool Stream_Sorvane_Block::predict_no_moveout_picks()
{
    try {
        m_timer.time_milli(true);
        const numpy::npz_t reply = m_predictor->predict(m_gather, "Pick_User", false);
        if (!m_tempPicksOn)
            m_timer.milli("Stream_Sorvane_Block::process no moveout m_dtp->predict");
        // A reply that cannot be used throws here, before any header is written, so the old picks
        // stay untouched.
        const std::map<int64_t, float> predictions = predictionsByCounter(reply);
        if (!m_tempPicksOn)
            Errors::printLine("after dtp.predict 2 ");
        GatherDictionary& d = *m_gather->m_dictionary;
        const int32_t counterSlot = d.index_if_exists("Trace", "Counter_Sorvane");
        const int32_t pickSlot = d.index("Trace", m_pickColumn, DataType::Float64);
        const int n = m_gather->traceCount();
        for (int i = 0; i < n; ++i) {
            const std::shared_ptr<Trace> trace = m_gather->getTrace(i, false);
            const float prediction = lookUp(predictions, trace->getHeader_Int64(counterSlot));
            // The prediction is a fractional sample index. With a start of -100 and an interval of
            // 4, prediction 50.5 gives -100 + 202 = 102, while 20 gives -20 and so NoPick.
            if (sampleSpan(*trace) < 0.0001f)
                trace->putHeader_Double(pickSlot, Picker::NoPick);
            else
                // Picks are times on the trace's own axis, which starts at its time zero.
                trace->putHeader_Double(pickSlot, firstBreakOrNoPick(*trace, double(trace->m_initialTime0) +
                                                                                double(prediction * trace->m_sampleInterval)));
            // Set for NoPick too, since that also overwrites whatever the column held.
            trace->flag_put("PickModified", true);
        }
    } catch (const std::exception& e) {
        Errors::printLine(std::string(kProcess) + e.what());
        return false;
    }
    return true;
}

bool Stream_Sorvane_Block::predict_moveout_picks()
{
    try {
        // The service sees 200 samples at step 4 from -300, so the last lies at 496. The model
        // works on this copy, while the picks are written to the original gather.
        const std::shared_ptr<Gather> window = m_gather->clone_TimeWindow(-300, 4, 200);
        const numpy::npz_t reply = m_predictor->predict(window, "Pick_User", false);
        const std::map<int64_t, float> predictions = predictionsByCounter(reply);
        const int32_t counterSlot = window->m_dictionary->index_if_exists("Trace", "Counter_Sorvane");
        const int32_t shiftSlot = window->m_dictionary->index_if_exists("Trace", "TimeWindow_TimeShift");
        const int32_t pickSlot = m_gather->m_dictionary->index("Trace", m_pickColumn, DataType::Float64);
        // Traces are paired by position in the two gathers, so the loop must not run past the
        // shorter one.
        const int n = std::min(m_gather->traceCount(), window->traceCount());
        for (int i = 0; i < n; ++i) {
            const std::shared_ptr<Trace> trace = m_gather->getTrace(i, false);
            const std::shared_ptr<Trace> windowed = window->getTrace(i, false);
            const float prediction = lookUp(predictions, windowed->getHeader_Int64(counterSlot));
            // Worked example: prediction 75 is window time 4 * 75 - 300 = 0. With a shift of -150
            // and an initial time of -100 the pick is 0 + 150 - 100 = 50. Without the shift
            // header, 0 is used.
            const double shift = shiftSlot >= 0 ? windowed->getHeader_Double(shiftSlot) : 0.0;
            // The window's time is on the shifted axis (the slot holds the trace's current time
            // zero); the pick goes back to the trace's own axis, which starts at its initial one.
            if (sampleSpan(*trace) > 0.000001f)
                trace->putHeader_Double(pickSlot, firstBreakOrNoPick(*trace, double(4.0f * prediction - 300.0f) -
                                                                                shift + double(trace->m_initialTime0)));
            else
                trace->putHeader_Double(pickSlot, Picker::NoPick);
            trace->flag_put("PickModified", true);
        }
    } catch (const std::exception& e) {
        Errors::printLine(std::string(kMoveout) + e.what());
        return false;
    }
    return true;
}

void Stream_Sorvane_Block::printTotalTimes()
{
}

void Stream_Sorvane_Block::appendDescription(std::vector<std::string>&)
{
}

void Stream_Sorvane_Block::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick", pickColumns, titles);
}

} // namespace Velmora

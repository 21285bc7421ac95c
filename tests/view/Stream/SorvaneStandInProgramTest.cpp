// The shipped stand-in picking service, started as a user starts it: what its editor reload
// offers, the picks the item gets through it on the traces' own time axis, and on the reference
// line how many of its picks lie near the person's hand picks.

#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItem_UI_Sorvane_Block.h"
#include "Stream/StreamSharedData.h"

#include "Capture.h"
#include "ReferenceLine.h"
#include "ShippedStandIn.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Texts = std::vector<std::string>;

// The search goes through all descendants of the form, not just its direct children, and takes the
// first button whose caption equals the text to the letter, so a changed caption ends in null.
QPushButton* button(QWidget* form, const QString& text)
{
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The editor's road: the address typed, the models and GPUs reloaded from the service, the
// first model and every GPU chosen, the options applied.
void chooseThroughEditor(StreamItem_UI_Sorvane_Block& editor, const std::string& broker)
{
    // The form is requested before its fields are used. The address has to be in the field before
    // the click, because the click asks the service at that address. The click also fills both
    // lists, so the choices come after it: index 0 of an empty combo box selects nothing.
    editor.editorWidget();
    editor.m_leIP->setText(QString::fromStdString(broker));
    QTest::mouseClick(button(editor.m_editorWidget, "Reload models and GPU information"), Qt::LeftButton);
    editor.m_cmbModel->setCurrentIndex(0);
    editor.m_listGPUs->selectAll();
    editor.applyOptions();
}

// Deterministic small noise.
struct Noise {
    // The seed is fixed, so each new Noise repeats the same sequence. The pick test makes one per
    // offer, which gives both offers identical traces.
    uint32_t state = 12345;
    float next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so the overflow of the product is defined and
        // gives the same values on every platform.
        state = state * 1664525u + 1013904223u;
        // The shift keeps 24 bits, 0 to 16777215. Taking off 2^23 centres them on zero and the
        // division scales them to -1 up to just under 1: a shifted value of 12582912 gives 4194304
        // / 8388608 = 0.5.
        return float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
    }
};


} // namespace

TEST(SorvaneStandInProgram, HelpNamesItsMethodAndBadArgumentsAreRefused)
{
    // Starting at -1 keeps a status that was not written from passing as the expected 0.
    int status = -1;
    const std::string help = runProgram({QUANDOR_SORVANE_STANDIN, "--help"}, &status);
    EXPECT_EQ(status, 0);
    for (const char* words : {"stand-in", "It is not a neural", "Akaike information criterion", "--model",
                              "--moveout-model", "--gpu"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
    // Each row is one complete bad command line: a port of zero, one above 65535, digits with a
    // letter after them, an empty model name, an option without its value and an unknown option.
    const struct {
        std::vector<std::string> arguments;
    } refused[] = {{{"--broker-port", "0"}}, {{"--worker-port", "70000"}}, {{"--broker-port", "12x"}},
                   {{"--model", ""}},        {{"--gpu"}},                  {{"--colour", "red"}}};
    for (const auto& c : refused) {
        // The argument list is rebuilt for each row with the program path in front, so nothing
        // carries over from the row before.
        std::vector<std::string> argv = {QUANDOR_SORVANE_STANDIN};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        runProgram(argv, &status);
        EXPECT_EQ(status, 1) << c.arguments[0];
    }
}

TEST(SorvaneStandInProgram, ReloadOffersItsModelsAndGpusAndTheItemPicksOnTheTracesOwnAxis)
{
    // By default one whole-trace model and one GPU; the options name others instead.
    const struct {
        QStringList arguments;
        Texts models;
        // Bare names. The rows in the editor's list add the host, the worker's address and a
        // description, which the check below appends to each name.
        Texts gpus;
    } offers[] = {
        {{}, {"AIC_onset - moveout NOT required"}, {"standin_gpu0"}},
        {{"--model", "first", "--moveout-model", "second", "--gpu", "g1", "--gpu", "g2"},
         {"first - moveout NOT required", "second - moveout required"},
         {"g1", "g2"}},
    };
    for (const auto& offer : offers) {
        // Models and GPUs are fixed by the command line, so each offer starts a service of its own
        // and stops it at the end of the loop body.
        ShippedStandIn program(offer.arguments);
        ASSERT_FALSE(program.broker().empty());
        ASSERT_FALSE(program.worker().empty());
        auto store = DataStore::instance();
        StreamItem_UI_Sorvane_Block editor(std::make_shared<StreamSharedData>(), store);
        const Captured reload = capture([&] { chooseThroughEditor(editor, program.broker()); });
        EXPECT_EQ(reload.out, "");
        Texts models, gpus;
        for (int k = 0; k < editor.m_cmbModel->count(); ++k)
            models.push_back(editor.m_cmbModel->itemText(k).toStdString());
        EXPECT_EQ(models, offer.models);
        for (int k = 0; k < editor.m_listGPUs->count(); ++k)
            gpus.push_back(editor.m_listGPUs->item(k)->text().toStdString());
        // The sizes must agree before the loop, which indexes offer.gpus by the length of the list
        // read from the editor.
        ASSERT_EQ(gpus.size(), offer.gpus.size());
        for (size_t k = 0; k < gpus.size(); ++k)
            EXPECT_EQ(gpus[k], offer.gpus[k] + " - 127.0.0.1 - " + program.worker() +
                                   " - stand-in worker: Akaike onset picker, no neural network");
        // The stored name is the row text up to its first space: "AIC_onset - moveout NOT
        // required" gives "AIC_onset".
        EXPECT_EQ(store->value_get("Model_Name"), offer.models[0].substr(0, offer.models[0].find(' ')));
        EXPECT_EQ(store->list_get("listName"), offer.gpus);
        // One worker process serves all the GPUs of an offer, so its address is repeated once per
        // GPU: g1 and g2 give two equal entries.
        EXPECT_EQ(store->list_get("listAddress"), Texts(offer.gpus.size(), program.worker()));

        // Traces of 800 samples at 0.5 ms that start 100 ms before the shot: noise, then an
        // arrival (a decaying 60 Hz sine) at a known sample; the last trace is dead.
        const int onsets[] = {300, 412, 555, 640};
        auto gather = Gather::instance();
        auto& d = *gather->m_dictionary;
        const int32_t offsetSlot = d.index("Trace", "Offset", DataType::Float64);
        Noise noise;
        for (int i = 0; i < 5; ++i) {
            // Trace 4 keeps this constant 1.0. It is dead in the sense of having no onset, though
            // its samples are not zero.
            std::vector<float> x(800, 1.0f);
            if (i < 4)
                for (int s = 0; s < 800; ++s) {
                    x[size_t(s)] = 0.02f * noise.next();
                    // Here t is in seconds, while the sample interval set on the trace below is in
                    // milliseconds. The sine starts from zero at the onset and reaches about 0.9
                    // some 4 ms later, far above noise that stays within 0.02.
                    const double t = (s - onsets[i]) * 0.0005;
                    if (t >= 0)
                        x[size_t(s)] += float(std::exp(-t / 0.04) * std::sin(2 * M_PI * 60 * t));
                }
            auto trace = gather->appendTrace();
            trace->insertArray(x.size(), x.data(), true);
            trace->m_sampleInterval = 0.5f;
            trace->m_initialTime0 = -100.0f;
            trace->putHeader_Double(offsetSlot, 2.0 * i);
        }
        std::shared_ptr<Gather> picked;
        // The picks are written into the trace headers of the gather passed in, which is also what
        // comes back. The captured output serves as the message if the pick column is not there.
        const Captured run = capture([&] { picked = editor.m_item->process(gather); });
        ASSERT_EQ(picked, gather);
        const int32_t pickSlot = d.index_if_exists("Trace", "Pick_NN");
        ASSERT_GE(pickSlot, 0) << run.out;
        // The tolerance of 1 ms is two samples. An axis that ignored the start time would be wrong
        // by 100 ms and fail on each trace.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(gather->getTrace(i, false)->getHeader_Double(pickSlot), -100.0 + 0.5 * onsets[i], 1.0)
                << "trace " << i;
        // The dead trace must carry exactly -9999, the value that marks a trace without a pick.
        EXPECT_EQ(gather->getTrace(4, false)->getHeader_Double(pickSlot), -9999.0);
        EXPECT_TRUE(program.stop());
    }
}

// On the reference line the stand-in's picks lie within 4 ms of the person's for at least 80 %
// of the hand-picked traces. Both sit on the shot-instant axis: the reader starts every trace at
// minus the lag time A (100 ms of pre-trigger), and the item writes picks on the trace's axis.
TEST(SorvaneStandInProgram, ReferenceLinePicksLieNearThePersonsPicks)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";

    std::string header;
    const auto picks = referenceLinePicks(folder, &header);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // further columns may follow, but these must come first and in this order.
    ASSERT_EQ(header.rfind("shot_point,seg2_file,receiver,source_x_m,receiver_x_m,offset_m,pick_ms", 0), 0u) << header;
    ASSERT_EQ(picks.size(), 1858u);

    ShippedStandIn program;
    ASSERT_FALSE(program.broker().empty());
    auto store = DataStore::instance();
    StreamItem_UI_Sorvane_Block editor(std::make_shared<StreamSharedData>(), store);
    capture([&] { chooseThroughEditor(editor, program.broker()); });
    ASSERT_EQ(store->value_get("Model_Name"), "AIC_onset");

    auto map = SegyDictionary::instance();
    // The added entries give a byte position counted from zero in the trace header, then the type
    // in the file and the type in memory. The offset, for example, is read at byte 36 as a 32-bit
    // integer and held as Float64.
    map->addPrestack();
    map->add(WG::Trace, SegyDictionary::LagTimeAColumn, SegyDictionary::LagTimeAByte, DataType::Int16,
             DataType::Int32, 1, SegyTraceHeaderOperations::None);
    map->add(WG::Shot, "ShotPoint", 16, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    map->add(WG::Station, "Receiver", 12, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    // The service's sort keys want the station's point index too: the receiver number.
    map->add(WG::Station, WG::PointIndex, 12, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    map->add(WG::Trace, "Offset", 36, DataType::Int32, DataType::Float64, 1, SegyTraceHeaderOperations::None);
    int compared = 0, near = 0;
    for (int shot = 1; shot <= 31; ++shot) {
        char name[16];
        std::snprintf(name, sizeof name, "/sp%02d.sgy", shot);
        auto segy = Segy::instance();
        segy->setFileName(folder + name);
        ASSERT_TRUE(segy->fileOkay()) << name;
        // Each shot gets a fresh gather, so the pick column found below was made by this run. The
        // header slots belong to that gather's dictionary and are looked up again for each shot.
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 0, segy->traceCount(), false), 60) << name;
        const Captured run = capture([&] { editor.m_item->process(gather); });
        const int32_t pickSlot = gather->m_dictionary->index_if_exists("Trace", "Pick_NN");
        ASSERT_GE(pickSlot, 0) << name << run.out;
        const int32_t shotSlot = gather->m_dictionary->index_if_exists(WG::Shot, "ShotPoint");
        const int32_t receiverSlot = gather->m_dictionary->index_if_exists(WG::Station, "Receiver");
        for (int i = 0; i < gather->traceCount(); ++i) {
            auto trace = gather->getTrace(i, false);
            // A pick can be compared with a hand pick only if the trace starts at -100 ms. Any
            // other start would shift all differences alike.
            ASSERT_FLOAT_EQ(trace->getInitialTime0(), -100.0f);
            const auto at = picks.find({trace->getHeader_Int32(shotSlot), trace->getHeader_Int32(receiverSlot)});
            // A trace without a hand pick counts neither way. The 31 files hold 31 * 60 = 1860
            // traces against 1858 hand picks, so two are passed over here.
            if (at == picks.end())
                continue;
            ++compared;
            // The comparison adds 0 or 1. A trace the item left at -9999 stays in the total and
            // counts as a miss.
            near += std::fabs(trace->getHeader_Double(pickSlot) - at->second.pick) <= 4.0;
        }
    }
    // All hand picks must have met their trace, or the percentage would describe just a part of
    // the line. This also keeps the divisor below from being zero. The bound of 80 % then needs at
    // least 1487 near picks.
    ASSERT_EQ(compared, 1858);
    const double percent = 100.0 * near / compared;
    std::printf("stand-in picks within 4 ms of the hand picks: %d of %d, %.1f %% (bound 80 %%)\n", near, compared,
                percent);
    EXPECT_GE(percent, 80.0);
    EXPECT_TRUE(program.stop());
}

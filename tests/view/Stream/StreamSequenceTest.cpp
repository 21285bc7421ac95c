// The edited sequence: its stream file byte by byte (checked by an independent decoder), the
// runnable form the data library reads, damaged files, in-process runs and index edits.

#include "ViewTest.h"

#include "Capture.h"
#include "FileContents.h"
#include "ShotLineGather.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI_AGC.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamSharedData.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Reads a stream file or a runnable form with Python's struct module alone: magic, version,
// count, then per item its name and its store's values (key=value), and whether every byte
// after the last item is zero.
const char* kDecoder = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 0
def i32():
    global pos
    v = struct.unpack_from('<i', data, pos)[0]; pos += 4; return v
def text():
    assert i32() == 837449
    n = i32()
    global pos
    s = data[pos:pos + n].decode(); pos += n; return s
def store(depth):
    assert i32() == 30922109 and i32() == 1000
    values = [text() + '=' + text() for _ in range(i32())]
    for _ in range(i32()):
        text(); [text() for _ in range(i32())]
    for _ in range(i32()):
        text(); store(depth + 1)
    assert i32() == 0
    return values
print(i32(), len(data), i32())
n = i32()
print(n)
for _ in range(n):
    name = text()
    print(name, ' '.join(store(0)))
print('zeros' if all(b == 0 for b in data[pos:]) else 'bytes')
)";

std::vector<std::string> decode(const std::string& path)
{
    // Starts at a failing value, so a run that sets no status cannot pass for a success.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", kDecoder, path}, &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One open stream with what it needs to build editors. Members are initialised in the order
// declared, so shared has to stay above registry, which is built from it.
struct Stream {
    std::shared_ptr<StreamSharedData> shared = std::make_shared<StreamSharedData>();
    std::shared_ptr<StreamItem_UI_List> registry = StreamItem_UI_List::instance(shared);
    StreamItemSequence_UI sequence;

    // Looks the editor up by its displayed title and gives it an empty store. The sequence holds
    // the same editor that is returned, so a test can change its parameters or its switch
    // afterwards and the sequence sees it.
    std::shared_ptr<StreamItem_UI> add(const std::string& title)
    {
        auto editor = registry->getUsingDescription(title, DataStore::instance());
        sequence.add(editor);
        return editor;
    }
};

// AGC "Window" 250, NLAMP (disabled) with its defaults, edge detector window 12.
void fillThree(Stream& s)
{
    s.add("AGC - Automatic gain control")->m_parameters->value_put("Window", "250");
    auto nlamp = s.add("Nonlinear amplitude adjustment");
    // Building the form is what puts the default values into the store; the file test below
    // expects them as 20.000000 and 300.000000. AGC and the edge detector get no form, so their
    // stores show just the one value set here.
    nlamp->editorWidget();
    nlamp->m_enabled = false;
    s.add("Edge detector")->m_parameters->value_put("m_lewindow", "12");
}

// Serializes a store into a buffer of its own, so that two stores can be compared byte for byte,
// including the parts decode() does not print.
std::vector<unsigned char> storeBytes(const std::shared_ptr<DataStore>& store)
{
    auto b = Buffer::instance(100);
    store->serialize(b);
    return written(b);
}

// Builds the 12 bytes a stream file opens with: magic at offset 0, version at 4, count at 8. The
// integers are copied in the machine's own byte order, which matches the decoder's little-endian
// '<i' on a little-endian machine.
std::vector<unsigned char> header(int32_t magic, int32_t version, int32_t count)
{
    std::vector<unsigned char> bytes(12);
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &version, 4);
    std::memcpy(bytes.data() + 8, &count, 4);
    return bytes;
}

void append(std::vector<unsigned char>& bytes, const std::shared_ptr<Buffer>& b)
{
    const auto w = written(b);
    bytes.insert(bytes.end(), w.begin(), w.end());
}

// Makes one item record, the class name followed by its store. A null store ends the record after
// the name, so that a caller can append a broken store in its place.
std::shared_ptr<Buffer> named(const std::string& name, const std::shared_ptr<DataStore>& store)
{
    auto b = Buffer::instance(100);
    b->putStdString(name);
    if (store)
        store->serialize(b);
    return b;
}

} // namespace

TEST(StreamSequence, StreamFileIsThousandBytesAndReadsBackWhole)
{
    TempDir dir;
    Stream s;
    fillThree(s);
    const std::string path = (dir / "three.stream").string();
    s.sequence.save(path);
    const auto bytes = readBytes(path);
    // The three records need less than this; the rest of the file is padding, which the "zeros"
    // line below confirms.
    EXPECT_EQ(bytes.size(), 1000u);

    const auto lines = decode(path);
    // One header line, one count line, three items and the closing line make six. It has to be an
    // ASSERT because the lines are indexed next.
    ASSERT_EQ(lines.size(), 6u);
    // The two 1000s are different things: the first is the file's length in bytes, the second the
    // format version.
    EXPECT_EQ(lines[0], "7888809 1000 1000");
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(lines[2], "StreamItem_UI_AGC Window=250");
    EXPECT_EQ(lines[3], "StreamItem_UI_NLAMP m_slider_percent=20.000000 m_slider_window=300.000000");
    EXPECT_EQ(lines[4], "StreamItem_UI_EdgeDetector m_lewindow=12");
    EXPECT_EQ(lines[5], "zeros");

    // A second Stream with its own registry, so that nothing compared below can come from the
    // editors that were saved.
    Stream back;
    back.sequence.read(path, back.registry);
    EXPECT_TRUE(back.sequence.readWhole());
    ASSERT_EQ(back.sequence.count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.sequence.m_items[i]->className(), s.sequence.m_items[i]->className());
        // Item 1 is the nonlinear amplitude item that fillThree() switched off; the other two have
        // to come back enabled.
        EXPECT_EQ(back.sequence.m_items[i]->m_enabled, i != 1);
        EXPECT_TRUE(back.sequence.m_items[i]->m_hotKeyLocked);
        EXPECT_EQ(storeBytes(back.sequence.m_items[i]->m_parameters), storeBytes(s.sequence.m_items[i]->m_parameters));
    }

    // A record beyond 1000 bytes is written as the grown allocation and reads back whole.
    s.sequence.m_items[0]->m_parameters->value_put("Window", std::string(1500, '7'));
    s.sequence.save(path);
    // The value alone takes 1500 bytes, so names, counts and the other items push the file beyond
    // that.
    EXPECT_GT(readBytes(path).size(), 1500u);
    Stream grown;
    grown.sequence.read(path, grown.registry);
    ASSERT_EQ(grown.sequence.count(), 3);
    EXPECT_EQ(grown.sequence.m_items[0]->m_parameters->value_get("Window"), std::string(1500, '7'));
}

TEST(StreamSequence, RunnableFormHoldsTheEnabledItemsAndTheLibraryReadsItWhole)
{
    TempDir dir;
    Stream s;
    fillThree(s);
    auto b = Buffer::instance(5000);
    s.sequence.serialize_STL(b);
    const std::string path = (dir / "runnable").string();
    writeBytes(path, written(b));
    const auto lines = decode(path);
    ASSERT_GE(lines.size(), 4u);
    // Just the magic is compared, with its trailing space; the length printed after it is not
    // pinned by this test.
    EXPECT_EQ(lines[0].substr(0, 8), "3343366 ");
    // Two of three: the switched-off item is left out of the runnable form, whereas the stream
    // file above keeps it.
    EXPECT_EQ(lines[1], "2");
    // The runnable form names the operator, Stream_AGC, where the stream file names its editor,
    // StreamItem_UI_AGC. The stored values are the same.
    EXPECT_EQ(lines[2], "Stream_AGC Window=250");
    EXPECT_EQ(lines[3], "Stream_EdgeDetector m_lewindow=12");

    auto flow = s.sequence.flowSequence_STL(s.shared);
    ASSERT_TRUE(flow);
    EXPECT_TRUE(flow->readOk());

    // No registered kind is lost on the way to a job.
    for (const auto& prototype : s.registry->m_items) {
        SCOPED_TRACE(prototype->className());
        // A sequence per kind, so the count read back has to be 1 and a failure points at a single
        // class name.
        StreamItemSequence_UI one;
        one.add(prototype->clone(nullptr));
        auto single = one.flowSequence_STL(s.shared);
        EXPECT_TRUE(single->readOk());
        auto again = Buffer::instance(100);
        single->serialize(again);
        // Rewinds the buffer so that the reads below start at the magic; they then have to follow
        // the written order of magic, version, count and name.
        again->m_position = 0;
        EXPECT_EQ(again->getInt32(), StreamItemSequence_UI::MagicRunnable);
        // Steps over the version to reach the count.
        again->getInt32();
        EXPECT_EQ(again->getInt32(), 1);
        EXPECT_EQ(again->getStdString(), prototype->m_item->m_typeName);
    }
}

TEST(StreamSequence, DamagedFilesLeaveTheOpenStreamAlone)
{
    TempDir dir;
    auto agcStore = DataStore::instance();
    agcStore->value_put("Window", "300");
    // Has the shape of a store's opening, but 12345 stands where the decoder expects 30922109, so
    // it has to be refused at its first integer.
    auto badStore = Buffer::instance(100);
    badStore->putInt32(12345);
    badStore->putInt32(1000);
    badStore->putInt32(0);

    // One damaged or odd file and what reading it must lead to. The name serves as trace label and
    // as file name, reports lists the expected messages in order, and whole is what readWhole()
    // must return afterwards.
    struct Row {
        std::string name;
        std::vector<unsigned char> bytes;
        std::vector<std::string> reports;
        int itemsAfter; // -1: the open stream (two items) is unchanged
        bool whole;
    };
    std::vector<Row> rows;
    // An empty stream is valid: it replaces the two open items with none, reports nothing and
    // counts as read whole.
    rows.push_back({"count 0", header(7888809, 1000, 0), {}, 0, true});
    // Pads the 12-byte header with 8 zero bytes, so that the rows made of a header alone are
    // longer than the header itself.
    rows.back().bytes.resize(20, 0);
    rows.push_back({"version 999", header(7888809, 999, 1), {"BAD VERSION"}, -1, false});
    rows.back().bytes.resize(20, 0);
    rows.push_back({"wrong magic", header(7888808, 1000, 1), {"BAD MAGIC"}, -1, false});
    rows.back().bytes.resize(20, 0);
    {
        auto bytes = header(7888809, 1000, 1);
        append(bytes, named("StreamItem_UI_AGC", nullptr));
        append(bytes, badStore);
        rows.push_back({"store magic", bytes, {"stream file damaged in the options of StreamItem_UI_AGC"}, -1, false});
    }
    {
        // The header promises five items but one follows. Items are counted from 0, so the report
        // names item 1, and the good item 0 must not reach the open stream either.
        auto bytes = header(7888809, 1000, 5);
        append(bytes, named("StreamItem_UI_AGC", agcStore));
        rows.push_back({"count past the end", bytes, {"stream file damaged at item 1"}, -1, false});
    }
    {
        // The unknown item stands in the middle with an intact store, so the reader has to step
        // over it to reach the RMS item behind it: 3 - 1 = 2 items remain. Unlike damage, this
        // does replace the open stream, but readWhole() is false because one item was lost.
        auto bytes = header(7888809, 1000, 3);
        append(bytes, named("StreamItem_UI_AGC", agcStore));
        append(bytes, named("StreamItem_UI_SpikingDecon", agcStore));
        append(bytes, named("StreamItem_UI_RMS", DataStore::instance()));
        rows.push_back({"unknown kind", bytes,
                        {"stream items of unknown kind left out: StreamItem_UI_SpikingDecon"}, 2, false});
    }
    // Ten bytes cannot hold the 12-byte header. Such a file is passed over without a message, and
    // readWhole() stays true.
    rows.push_back({"ten bytes", std::vector<unsigned char>(10, 1), {}, -1, true});

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a new stream with two known items, so no row can be affected by the
        // one before it.
        Stream s;
        s.add("Flip polarity");
        s.add("Amplitude squared");
        const std::string path = (dir / (row.name + ".stream")).string();
        writeBytes(path, row.bytes);
        const Captured c = capture([&] { s.sequence.read(path, s.registry); });
        EXPECT_EQ(c.messages(), row.reports);
        if (row.itemsAfter < 0) {
            EXPECT_EQ(s.sequence.descriptions(), (std::vector<std::string>{"Flip polarity", "Amplitude squared"}));
        } else {
            EXPECT_EQ(s.sequence.count(), row.itemsAfter);
        }
        EXPECT_EQ(s.sequence.readWhole(), row.whole);
    }
    // A file that does not exist is likewise passed over in silence, with the open item kept.
    Stream s;
    s.add("Flip polarity");
    const Captured c = capture([&] { s.sequence.read((dir / "missing.stream").string(), s.registry); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(s.sequence.count(), 1);
}

TEST(StreamSequence, ProcessGatherRunsTheEnabledItemsAndNotesEach)
{
    Stream s;
    auto agc = s.add("AGC - Automatic gain control");
    auto flip = s.add("Flip polarity");
    flip->m_enabled = false;
    auto rms = s.add("RMS trace amplitude balance");

    // A null gather: empty gather back, empty dictionaries, nothing run.
    auto none = s.sequence.processGather(nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->traceCount(), 0);
    for (const auto& editor : s.sequence.m_items) {
        ASSERT_TRUE(editor->m_headerDictionary);
        EXPECT_TRUE(editor->m_item->m_runNotes.empty());
    }
    // No traces: nothing runs.
    auto empty = s.sequence.processGather(Gather::instance());
    EXPECT_EQ(empty->traceCount(), 0);
    EXPECT_TRUE(agc->m_item->m_runNotes.empty());

    ShotLineGather g;
    std::vector<float> samples(200);
    for (int t = 0; t < 4; ++t) {
        // Subtracting the double 3.0 keeps the arithmetic signed; with an unsigned 3, k % 7 below
        // 3 would wrap around. The samples run from -3 to 3 times t + 1: for t = 1 and k = 0 the
        // value is 2 * (0 - 3.0) = -6.
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = static_cast<float>((t + 1) * ((k % 7) - 3.0));
        g.add(1, 0, 0, 10 + t, 10.0 * t, 0, samples.data(), samples.size(), 2.0f);
    }
    auto out = s.sequence.processGather(g.gather());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->traceCount(), 4);
    // A switched-off item gets this one note in place of a run.
    EXPECT_EQ(flip->m_item->m_runNotes, std::vector<std::string>{"Flow item switched off"});
    ASSERT_FALSE(agc->m_item->m_runNotes.empty());
    EXPECT_EQ(agc->m_item->m_runNotes.front(), "Stream_AGC");
    EXPECT_EQ(rms->m_item->m_runNotes.front(), "Stream_RMS");
    ASSERT_TRUE(rms->m_headerDictionary);
    // The editor must hold a dictionary object other than that of the gather handed back.
    EXPECT_NE(rms->m_headerDictionary, out->m_dictionary);
    EXPECT_TRUE(s.sequence.pick_modifiedList().empty());
    // Without a form the operator ran with its own default; with one, the form's text is
    // written before the run.
    EXPECT_EQ(agc->m_parameters->value_get("Window", "?"), "400.000000");
    // The form has to be built before its Window field is used on the next line.
    agc->editorWidget();
    static_cast<StreamItem_UI_AGC*>(agc.get())->m_leWindow->setText("123");
    s.sequence.processGather(out);
    EXPECT_EQ(agc->m_parameters->value_get("Window", "?"), "123");
}

TEST(StreamSequence, IndexEditsCheckTheirIndex)
{
    Stream s;
    s.add("AGC - Automatic gain control");
    s.add("Edge detector");
    s.add("Flip polarity");
    const auto titles = s.sequence.descriptions();
    // Four refused edits, one message each: the first item cannot go up, the last of three cannot
    // go down, 5 lies past the end and -1 before the start.
    const Captured c = capture([&] {
        s.sequence.moveSelectedUp(0);
        s.sequence.moveSelectedDown(2);
        s.sequence.toggle(5);
        s.sequence.deleteSelected(-1);
    });
    EXPECT_EQ(c.messages(), std::vector<std::string>(4, "bad index"));
    EXPECT_EQ(s.sequence.descriptions(), titles);

    s.sequence.moveSelectedDown(0);
    EXPECT_EQ(s.sequence.descriptions(),
              (std::vector<std::string>{"Edge detector", "AGC - Automatic gain control", "Flip polarity"}));
    // After the move AGC stands at index 1, so this removes AGC and leaves the edge detector and
    // the polarity flip.
    s.sequence.deleteSelected(1);
    EXPECT_EQ(s.sequence.descriptions(), (std::vector<std::string>{"Edge detector", "Flip polarity"}));
    s.sequence.toggle(1);
    EXPECT_FALSE(s.sequence.m_items[1]->m_enabled);

    std::shared_ptr<StreamItem_UI> fallback;
    // A bad index does not yield null: item() reports twice and hands back an AGC editor, so its
    // callers get something they can dereference.
    const Captured b = capture([&] { fallback = s.sequence.item(99); });
    EXPECT_EQ(b.messages(), (std::vector<std::string>{"bad count", "Invalid flow"}));
    EXPECT_EQ(fallback->className(), "StreamItem_UI_AGC");

    // Every editor's confirmed edit reaches the sequence's signal.
    QSignalSpy modified(&s.sequence, SIGNAL(sequenceModified()));
    // Calls the editor's handler directly; exactly one signal must come out, so an editor
    // connected twice would fail here too.
    s.sequence.m_items[0]->handleEditor();
    EXPECT_EQ(modified.count(), 1);
}

TEST(StreamSequence, GainBandPassAndThresholdPickerFileAndRunnableForm)
{
    TempDir dir;
    Stream s;
    s.add("AGC - Automatic gain control")->m_parameters->value_put("Window", "250");
    auto band = s.add("Bandpass filter");
    band->editorWidget();
    band->m_enabled = false;
    s.add("Threshold auto picker")->editorWidget();
    const std::string path = (dir / "picker.stream").string();
    s.sequence.save(path);
    // With every item's switch kept, these three outgrow the first 1000 bytes: the file is the
    // grown allocation.
    const size_t size = readBytes(path).size();
    EXPECT_GT(size, 1000u);

    const auto lines = decode(path);
    ASSERT_EQ(lines.size(), 6u);
    // The length is taken from the file itself, since a grown allocation has no fixed size to
    // compare with.
    EXPECT_EQ(lines[0], "7888809 " + std::to_string(size) + " 1000");
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(lines[2], "StreamItem_UI_AGC Window=250");
    // Cuts the line at its first space to compare the class name alone, leaving the filter's many
    // default values open.
    EXPECT_EQ(lines[3].substr(0, lines[3].find(' ')), "StreamItem_UI_Filter_BandPass");
    EXPECT_EQ(lines[4].substr(0, lines[4].find(' ')), "StreamItem_UI_PickerTAP");
    // The key is looked up with the spelling the store uses; saved files carry it, so another
    // spelling in the editor would no longer match them.
    EXPECT_NE(lines[4].find("Threshhold=50.000000"), std::string::npos);
    EXPECT_EQ(lines[5], "zeros");

    Stream back;
    back.sequence.read(path, back.registry);
    EXPECT_TRUE(back.sequence.readWhole());
    ASSERT_EQ(back.sequence.count(), 3);
    EXPECT_FALSE(back.sequence.m_items[1]->m_enabled); // the switch is stored
    EXPECT_TRUE(back.sequence.m_items[2]->m_enabled);
    EXPECT_EQ(storeBytes(back.sequence.m_items[2]->m_parameters), storeBytes(s.sequence.m_items[2]->m_parameters));

    auto b = Buffer::instance(5000);
    s.sequence.serialize_STL(b);
    const std::string runnable = (dir / "runnable").string();
    writeBytes(runnable, written(b));
    const auto items = decode(runnable);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].substr(0, 8), "3343366 ");
    EXPECT_EQ(items[1], "2");
    EXPECT_EQ(items[2], "Stream_AGC Window=250");
    EXPECT_EQ(items[3].substr(0, items[3].find(' ')), "Stream_PickerTAP");
    auto flow = s.sequence.flowSequence_STL(s.shared);
    ASSERT_TRUE(flow);
    EXPECT_TRUE(flow->readOk());
}

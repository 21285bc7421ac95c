// The header-word map form and its file editor inside the SEG-Y window: new map, values of the
// first traces, edits written at once, the add and remove buttons, clamping, signals, large and
// unusual maps, the time words, and saving without a file or to a read-only one.

#include "SegyWindowFixture.h"

#include "Capture.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "ReferenceLine.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Segy/SegyDictionaryEditorWidget.h"
#include "Segy/SegyMapWidgets.h"
#include "Segy/SegyWidget.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::vector<std::string> entryLines(SegyDictionary& map)
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < map.size(); ++i)
        lines.push_back(map.get(i)->generateCSV());
    return lines;
}

void enter(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

int rowOfEntry(SegyDictionary& map, const std::string& table, const std::string& column)
{
    for (unsigned i = 0; i < map.size(); ++i)
        if (map.get(i)->m_tableName == table && map.get(i)->m_columnName == column)
            return static_cast<int>(i);
    return -1;
}

void chooseItem(ComboStringList* combo, int item)
{
    // As a user does: the view's choice, which emits the form's change signal.
    combo->setCurrentIndex(item);
}

// The label as a user sees it: red text, and none of the blue of a saved map.
void expectRedLabel(SegyWidget& window, QWidget* label, const std::string& picture)
{
    window.resize(1400, 900);
    const QImage image = showAndGrab(&window, picture);
    const QRect rect = rectIn(label, &window);
    EXPECT_TRUE(anyPixel(image, rect, isRed)) << "no red text in the map file label";
    EXPECT_FALSE(anyPixel(image, rect, isBlue)) << "blue text in the map file label";
}

struct MapEditor : testing::Test {
    TempDir dir;
    std::string fixture = (dir / "fixture.sgy").string();
    void SetUp() override { ASSERT_TRUE(writeSegyFixture(fixture)); }

    void openSegy(SegyWidget& window)
    {
        ModalDriver driver;
        driver.expect("Select SEG-Y file", answerWith(QString::fromStdString(fixture), "Open"));
        window.open();
        driver.finish();
    }
    void newMap(SegyDictionaryEditorWidget* editor, const std::string& path)
    {
        ModalDriver driver;
        driver.expect("Name of new dictionary file", answerWith(QString::fromStdString(path), "Save"));
        editor->newMap();
        driver.finish();
    }
};

} // namespace

TEST_F(MapEditor, NewMapShowsValuesAndEditsReachTheFileAtOnce)
{
    SegyWidget window(false, false);
    openSegy(window);
    auto* editor = window.m_editor;
    auto* form = editor->m_form;
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { newMap(editor, (dir / "fixture").string()); }), 200);

    const std::string mapFile = (dir / "fixture.segy_csv").string();
    EXPECT_TRUE(editor->m_fileLabel->text().contains("blue"));
    EXPECT_TRUE(editor->m_fileLabel->text().contains(QString::fromStdString(mapFile)));
    ASSERT_TRUE(std::filesystem::exists(mapFile));
    auto expected = SegyDictionary::instance();
    expected->addPrestack();
    auto back = SegyDictionary::instance();
    back->readCSV(mapFile);
    EXPECT_EQ(entryLines(*back), entryLines(*expected));

    const int n = static_cast<int>(window.m_dictionary->size());
    for (int r = 0; r < form->rowCount(); ++r) {
        EXPECT_EQ(!form->m_status[r]->isHidden(), r <= n) << r;
        EXPECT_EQ(!form->m_table[r]->isHidden(), r < n) << r;
    }
    const int shotX = rowOfEntry(*window.m_dictionary, WG::Shot, WG::Easting);
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(form->m_values[shotX][t]->text(), QString::number(fixtureSourceX(0), 'g', 6));

    // The Station Easting byte from 81 to 85: only that line of the file changes.
    const int stationX = rowOfEntry(*window.m_dictionary, WG::Station, WG::Easting);
    EXPECT_EQ(form->m_byte[stationX]->text(), "81");
    const auto before = fileLines(mapFile);
    QSignalSpy modified(form, &SegyMapWidgets::modified);
    EXPECT_LT(meter.measure([&] { enter(form->m_byte[stationX], "85"); }), 200);
    EXPECT_EQ(modified.count(), 1);
    const auto after = fileLines(mapFile);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i] != before[i];
    EXPECT_EQ(changed, 1);
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(form->m_values[stationX][t]->text(), QString::number(fixtureReceiverY(t), 'g', 6));

    window.resize(1400, 900);
    const QImage image = showAndGrab(&window, "segy-map-form");
    // The add icon in the row after the last entry.
    auto* add = form->m_status[n];
    const QRect addRect(add->mapTo(&window, QPoint(0, 0)), add->size());
    ASSERT_TRUE(QRect(QPoint(0, 0), image.size()).contains(addRect)) << "add row outside the picture";
    EXPECT_TRUE(anyPixel(image, addRect, isGreen)) << "no add icon";
}

TEST_F(MapEditor, RowsAddRemoveAndClamp)
{
    auto segy = std::make_shared<Segy>();
    auto map = SegyDictionary::instance();
    SegyMapWidgets form(segy, map);
    EXPECT_FALSE(form.m_status[0]->isHidden());
    EXPECT_TRUE(form.m_status[1]->isHidden());
    EXPECT_TRUE(form.m_table[0]->isHidden());

    QSignalSpy modified(&form, &SegyMapWidgets::modified);
    form.m_status[0]->pressed();
    ASSERT_EQ(map->size(), 1u);
    EXPECT_EQ(map->get(0)->m_tableName, "None");
    EXPECT_EQ(map->get(0)->m_columnName, "None");
    EXPECT_EQ(form.m_byte[0]->text(), "1");
    EXPECT_EQ(form.m_headerType[0]->currentText(), "Int32");
    EXPECT_EQ(form.m_database[0]->currentText(), "Int32");
    EXPECT_EQ(form.m_operation[0]->currentText(), "None");
    EXPECT_FALSE(form.m_status[1]->isHidden());
    form.m_status[1]->pressed();
    EXPECT_EQ(map->size(), 1u);
    EXPECT_EQ(modified.count(), 2);

    // Divide enables the scalar, None disables it again.
    modified.clear();
    chooseItem(form.m_operation[0], SegyTraceHeaderOperations::Divide);
    EXPECT_TRUE(form.m_scalar[0]->isEnabled());
    EXPECT_EQ(modified.count(), 1);
    enter(form.m_scalar[0], "0");
    EXPECT_EQ(map->get(0)->m_scalar, 1);
    EXPECT_EQ(form.m_scalar[0]->text(), "1");
    chooseItem(form.m_operation[0], SegyTraceHeaderOperations::None);
    EXPECT_FALSE(form.m_scalar[0]->isEnabled());
    EXPECT_EQ(form.m_scalar[0]->text(), "unused");

    // Byte positions end inside the header for the row's word size.
    struct Case {
        int type;
        QString text;
        int byte;
    };
    const Case cases[] = {{0, "0", 1}, {0, "abc", 1}, {0, "238", 237}, {1, "240", 239}, {1, "239", 239}};
    for (const auto& c : cases) {
        chooseItem(form.m_headerType[0], c.type);
        enter(form.m_byte[0], c.text);
        EXPECT_EQ(map->get(0)->m_byte + 1, c.byte) << c.text.toStdString();
        EXPECT_EQ(form.m_byte[0]->text(), QString::number(c.byte));
    }

    // A column name of the user's own, typed key by key: one signal each.
    modified.clear();
    form.m_column[0]->lineEdit()->clear();
    modified.clear();
    QTest::keyClicks(form.m_column[0]->lineEdit(), "Mine");
    EXPECT_EQ(modified.count(), 4);
    EXPECT_EQ(map->get(0)->m_columnName, "Mine");

    // Refilling emits nothing.
    modified.clear();
    form.updateWidgets();
    EXPECT_EQ(modified.count(), 0);

    // Combo items by type code.
    const QStringList disk = {"Int32", "Int16", "Float_IBM", "Float_IEEE"};
    const QStringList db = {"Int32", "Int64", "Float64"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.m_headerType[0]->itemText(i), disk[i]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form.m_database[0]->itemText(i), db[i]);
}

TEST_F(MapEditor, ValueFormatsLargeAndUnusualMaps)
{
    // Float64 with six digits; Int64 from an IEEE word of 3e9 in full.
    const std::string path = (dir / "values.sgy").string();
    auto writeMap = SegyDictionary::instance();
    writeMap->add("Trace", "Value", 100, DataType::FloatIEEE, DataType::Float64, 0, SegyTraceHeaderOperations::None);
    writeMap->add("Trace", "Big", 120, DataType::FloatIEEE, DataType::Float64, 0, SegyTraceHeaderOperations::None);
    const std::vector<SegyFixtureWord> words = {{"Trace", "Value", [](int, int) { return 1234.5678; }},
                                                {"Trace", "Big", [](int, int) { return 3.0e9; }}};
    ASSERT_TRUE(writeSegyFixture(path, {}, writeMap, words));
    auto segy = std::make_shared<Segy>();
    segy->setFileName(path);
    ASSERT_TRUE(segy->fileOkay());
    auto map = SegyDictionary::instance();
    map->add("Trace", "Value", 100, DataType::FloatIEEE, DataType::Float64, 0, SegyTraceHeaderOperations::None);
    map->add("Trace", "Big", 120, DataType::FloatIEEE, DataType::Int64, 0, SegyTraceHeaderOperations::None);
    SegyMapWidgets form(segy, map);
    EXPECT_EQ(form.m_values[0][0]->text(), "1234.57");
    EXPECT_EQ(form.m_values[1][4]->text(), "3000000000");

    // 60 entries: 60 rows and the add row; removing entry 55 keeps the others.
    map->clear();
    for (int i = 0; i < 60; ++i)
        map->add("Trace", "C" + std::to_string(i), i, DataType::Int16, DataType::Int32, 0, SegyTraceHeaderOperations::None);
    map->add("Receiver", "Odd", 10, DataType::Int64, DataType::Int32, 0, SegyTraceHeaderOperations::None);
    form.updateWidgets();
    EXPECT_GE(form.rowCount(), 62);
    EXPECT_FALSE(form.m_table[60]->isHidden());
    EXPECT_FALSE(form.m_status[61]->isHidden());
    auto linesBefore = entryLines(*map);
    form.m_status[55]->pressed();
    auto linesAfter = entryLines(*map);
    linesBefore.erase(linesBefore.begin() + 55);
    EXPECT_EQ(linesAfter, linesBefore);
    // An edit in another row keeps the unusual table and header type.
    enter(form.m_byte[0], "7");
    const auto odd = map->get(59);
    EXPECT_EQ(odd->m_tableName, "Receiver");
    EXPECT_EQ(odd->m_headerType, 3);
}

TEST_F(MapEditor, DialogsTimeWordsAndSavingWithoutAFile)
{
    SegyWidget window(false, false);
    auto* editor = window.m_editor;
    auto* form = editor->m_form;
    QSignalSpy modified(form, &SegyMapWidgets::modified);

    // Without a file: edits stay in the map, nothing is written or reported.
    const Captured c = capture([&] {
        form->m_status[0]->pressed();
        for (int i = 0; i < 150; ++i)
            enter(form->m_byte[0], QString::number(1 + i % 200));
    });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(window.m_dictionary->get(0)->m_byte + 1, 150);
    EXPECT_TRUE(editor->m_fileLabel->text().contains("Map not saved - use Save as"));
    expectRedLabel(window, editor->m_fileLabel, "segy-map-not-saved");

    // "Save" asks for a name; "x.csv" becomes "x.segy_csv".
    {
        ModalDriver driver;
        driver.expect("Name of new dictionary file", answerWith(QString::fromStdString((dir / "x.csv").string()), "Save"));
        editor->saveButton();
        driver.finish();
    }
    const std::string saved = (dir / "x.segy_csv").string();
    EXPECT_EQ(editor->m_fileName, saved);
    EXPECT_FALSE(editor->m_fileLabel->text().contains("blue"));
    auto back = SegyDictionary::instance();
    back->readCSV(saved);
    EXPECT_EQ(entryLines(*back), entryLines(*window.m_dictionary));

    // Time words twice: each once, saved, no modified().
    modified.clear();
    editor->add_time_entries();
    editor->add_time_entries();
    EXPECT_EQ(modified.count(), 0);
    back->readCSV(saved);
    const char* time[] = {"Year", "DayOfYear", "Hour", "Minute", "Second"};
    for (int i = 0; i < 5; ++i) {
        const int row = rowOfEntry(*back, "Trace", time[i]);
        ASSERT_GE(row, 0) << time[i];
        EXPECT_EQ(back->get(row)->m_byte, 156 + 2 * i);
        EXPECT_EQ(back->get(row)->m_headerType, DataType::Int16);
        EXPECT_EQ(back->get(row)->m_databaseType, DataType::Int32);
    }
    EXPECT_EQ(back->size(), 6u);

    // A cancelled dialog changes nothing.
    {
        ModalDriver driver;
        driver.expect("Select dictionary file", cancel());
        editor->open();
        driver.finish();
    }
    EXPECT_EQ(editor->m_fileName, saved);

    // A map file without valid lines: an empty map and only the add button.
    const std::string empty = (dir / "empty.segy_csv").string();
    {
        std::ofstream out(empty);
        out << "# nothing\n";
    }
    {
        ModalDriver driver;
        driver.expect("Select dictionary file", answerWith(QString::fromStdString(empty), "Open"));
        editor->open();
        driver.finish();
    }
    EXPECT_EQ(window.m_dictionary->size(), 0u);
    EXPECT_FALSE(form->m_status[0]->isHidden());
    EXPECT_TRUE(form->m_table[0]->isHidden());
}

TEST_F(MapEditor, UnwritableMapFileFailsOnce)
{
    SegyWidget window(false, false);
    auto* editor = window.m_editor;
    newMap(editor, (dir / "ro").string());
    const std::string path = (dir / "ro.segy_csv").string();
    // A folder in the file's place refuses the write for every user, root included.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    auto* form = editor->m_form;
    const Captured first = capture([&] { enter(form->m_byte[0], "5"); });
    EXPECT_EQ(first.reports, 1);
    EXPECT_TRUE(first.has("could not open " + path)) << first.out;
    EXPECT_TRUE(first.printed("QuandorFileSystem::ascii_save ERROR " + path)) << first.out;
    EXPECT_TRUE(editor->m_fileLabel->text().contains(QString::fromStdString("Map not saved to " + path)));
    expectRedLabel(window, editor->m_fileLabel, "segy-map-write-failed");
    const Captured more = capture([&] {
        for (int i = 0; i < 150; ++i)
            enter(form->m_byte[0], QString::number(1 + i % 100));
    });
    EXPECT_EQ(more.reports, 0);
    EXPECT_EQ(window.m_dictionary->get(0)->m_byte + 1, 50);
}

namespace {

// The 16-bit big-endian word at a 0-based header byte of every trace of a fixture file.
std::vector<int> traceWords(const std::string& path, int byte0, int bytesPerTrace)
{
    const std::string bytes = readFile(path);
    std::vector<int> words;
    for (size_t at = 3600; at + static_cast<size_t>(bytesPerTrace) <= bytes.size(); at += static_cast<size_t>(bytesPerTrace)) {
        const auto hi = static_cast<unsigned char>(bytes[at + static_cast<size_t>(byte0)]);
        const auto lo = static_cast<unsigned char>(bytes[at + static_cast<size_t>(byte0) + 1]);
        words.push_back(static_cast<int16_t>(static_cast<uint16_t>((hi << 8) | lo)));
    }
    return words;
}

void putTraceWord(const std::string& path, int byte0, int bytesPerTrace, int value)
{
    std::string bytes = readFile(path);
    for (size_t at = 3600; at + static_cast<size_t>(bytesPerTrace) <= bytes.size(); at += static_cast<size_t>(bytesPerTrace)) {
        bytes[at + static_cast<size_t>(byte0)] = static_cast<char>((value >> 8) & 0xFF);
        bytes[at + static_cast<size_t>(byte0) + 1] = static_cast<char>(value & 0xFF);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

// The scalar rows show the word the file holds (-100 for coordinates at 1/100), not 0.
TEST_F(MapEditor, ScalarRowsShowTheStoredWord)
{
    constexpr int bytesPerTrace = 240 + 50 * 4;
    const auto coordinate = traceWords(fixture, 70, bytesPerTrace);
    const auto elevation = traceWords(fixture, 68, bytesPerTrace);
    ASSERT_EQ(coordinate.size(), 36u);
    ASSERT_EQ(coordinate[0], -100);

    SegyWidget window(false, false);
    openSegy(window);
    newMap(window.m_editor, (dir / "scalars").string());
    auto* form = window.m_editor->m_form;
    const int c = rowOfEntry(*window.m_dictionary, WG::Scalar, WG::CoordinateScalar);
    const int e = rowOfEntry(*window.m_dictionary, WG::Scalar, WG::ElevationScalar);
    ASSERT_GE(c, 0);
    ASSERT_GE(e, 0);
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(form->m_values[c][t]->text(), QString::number(coordinate[t])) << t;
        EXPECT_EQ(form->m_values[e][t]->text(), QString::number(elevation[t])) << t;
    }
    // Showing them changes nothing in the map the editor writes.
    auto back = SegyDictionary::instance();
    back->readCSV((dir / "scalars.segy_csv").string());
    EXPECT_EQ(entryLines(*back), entryLines(*window.m_dictionary));
}

// The editor shows the first-sample time the import will give: the delay word by default, minus
// lag time A once a row maps it, as the user adds that row.
TEST_F(MapEditor, FirstSampleTimeFollowsTheMappedWord)
{
    constexpr int bytesPerTrace = 240 + 50 * 4;
    putTraceWord(fixture, SegyDictionary::LagTimeAByte, bytesPerTrace, 100);
    putTraceWord(fixture, SegyDictionary::DelayTimeByte, bytesPerTrace, 0);

    SegyWidget window(false, false);
    auto* editor = window.m_editor;
    EXPECT_EQ(editor->m_firstSampleLabel->text().contains("First sample time from delay recording time, bytes 109-110"),
              true)
        << editor->m_firstSampleLabel->text().toStdString();
    openSegy(window);
    const std::string mapFile = (dir / "lag.segy_csv").string();
    newMap(editor, (dir / "lag").string());
    EXPECT_TRUE(editor->m_firstSampleLabel->text().contains("First sample at 0 ms (delay recording time, bytes 109-110)"))
        << editor->m_firstSampleLabel->text().toStdString();

    auto* form = editor->m_form;
    const int n = static_cast<int>(window.m_dictionary->size());
    form->m_status[static_cast<size_t>(n)]->pressed();
    ASSERT_EQ(window.m_dictionary->size(), static_cast<size_t>(n + 1));
    chooseItem(form->m_table[static_cast<size_t>(n)], form->m_table[static_cast<size_t>(n)]->findText("Trace"));
    chooseItem(form->m_column[static_cast<size_t>(n)], form->m_column[static_cast<size_t>(n)]->findText("LagTimeA"));
    chooseItem(form->m_headerType[static_cast<size_t>(n)], form->m_headerType[static_cast<size_t>(n)]->findText("Int16"));
    enter(form->m_byte[static_cast<size_t>(n)], "105");
    EXPECT_TRUE(editor->m_firstSampleLabel->text().contains("First sample at -100 ms (minus lag time A, bytes 105-106)"))
        << editor->m_firstSampleLabel->text().toStdString();
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(form->m_values[static_cast<size_t>(n)][static_cast<size_t>(t)]->text(), "100");

    window.resize(1400, 900);
    const QImage image = showAndGrab(&window, "segy-map-first-sample");
    EXPECT_TRUE(anyPixel(image, rectIn(editor->m_firstSampleLabel, &window), isBlue)) << "first-sample time not shown";

    // The saved map gives the import that axis.
    auto saved = SegyDictionary::instance();
    saved->readCSV(mapFile);
    ASSERT_TRUE(saved->timeZeroEntry());
    EXPECT_EQ(saved->timeZeroEntry()->m_columnName, "LagTimeA");
    auto segy = Segy::instance();
    segy->setFileName(fixture);
    auto gather = Gather::instance();
    ASSERT_EQ(segy->sequentialEnsemble(gather, saved, true, true, 0, 36, false), 36);
    for (int t = 0; t < 36; ++t)
        EXPECT_FLOAT_EQ(gather->getTrace(t, false)->getInitialTime0(), -100.0f);
}

// The editor in the dialog an import window opens it in: Return commits a byte position and the
// first trace number, and presses no button of the editor or the dialog (the editor's first one
// opens "Select SEG-Y file", whose answer would replace the file being mapped).
TEST_F(MapEditor, ReturnInTheDialogCommitsTheEntryAndPressesNoButton)
{
    auto* window = new SegyWidget(false, false);
    WidgetDialog dialog(nullptr, "SEG-Y dictionary editor", window, 1200, 800);
    dialog.m_ok->setText("Close");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    openSegy(*window);
    newMap(window->m_editor, (dir / "in-dialog").string());
    auto* form = window->m_editor->m_form;
    const int point = rowOfEntry(*window->m_dictionary, WG::Shot, WG::PointNumber);
    ASSERT_GE(point, 0);
    QSignalSpy finished(&dialog, &QDialog::finished);
    QPushButton* select = nullptr;
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == "Select SEG-Y file")
            select = b;
    ASSERT_NE(select, nullptr);
    QSignalSpy clicked(select, &QPushButton::clicked);

    // Typed and committed as a user does, the field focused.
    for (QLineEdit* edit : {form->m_byte[size_t(point)], window->m_firstTraceEdit}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, edit == window->m_firstTraceEdit ? "3" : "17");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << edit->text().toStdString();
    }
    EXPECT_EQ(window->m_dictionary->get(unsigned(point))->m_byte + 1, 17);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
    auto back = SegyDictionary::instance();
    back->readCSV((dir / "in-dialog.segy_csv").string());
    EXPECT_EQ(entryLines(*back), entryLines(*window->m_dictionary));
}

namespace {

// Lag time A and the delay recording time of a file's first trace, as segyio reads them.
std::pair<int, int> segyioTimeWords(const std::string& path)
{
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c",
                                        "import segyio, sys\n"
                                        "f = segyio.open(sys.argv[1], ignore_geometry=True)\n"
                                        "h = f.header[0]\n"
                                        "print(h[segyio.TraceField.LagTimeA], h[segyio.TraceField.DelayRecordingTime])\n",
                                        path},
                                       &status);
    std::istringstream in(out);
    std::pair<int, int> words{-1, -1};
    in >> words.first >> words.second;
    EXPECT_EQ(status, 0) << out;
    return words;
}

} // namespace

// A line whose recording delay sits in lag time A: the standard new map reads time zero from the
// delay word, which is 0. The editor says so beside the first-sample time, and one button maps
// lag time A at its standard place, after which the first sample lies 100 ms before the shot.
TEST_F(MapEditor, ReferenceLineOffersLagTimeAInOneAction)
{
    const std::string line = referenceLine();
    if (line.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    const std::string file = line + "/sp01.sgy";
    const auto [lag, delay] = segyioTimeWords(file);
    ASSERT_EQ(lag, 100);
    ASSERT_EQ(delay, 0);

    SegyWidget window(false, false);
    {
        ModalDriver driver;
        driver.expect("Select SEG-Y file", answerWith(QString::fromStdString(file), "Open"));
        window.open();
        driver.finish();
    }
    auto* editor = window.m_editor;
    newMap(editor, (dir / "line").string());
    EXPECT_TRUE(editor->m_firstSampleLabel->text().contains("First sample at 0 ms (delay recording time, bytes 109-110)"))
        << editor->m_firstSampleLabel->text().toStdString();
    ASSERT_FALSE(editor->m_lagNotice->isHidden());
    EXPECT_TRUE(editor->m_lagNotice->text().contains(
        QString("Lag time A (bytes 105-106) holds %1 ms, the delay recording time %2").arg(lag).arg(delay)))
        << editor->m_lagNotice->text().toStdString();
    ASSERT_FALSE(editor->m_useLagTimeA->isHidden());

    window.resize(1600, 900);
    const QImage offered = showAndGrab(&window, "segy-map-lag-offered");
    EXPECT_TRUE(anyPixel(offered, rectIn(editor->m_lagNotice, &window), isRed)) << "the lag notice is not drawn";
    const QRect button = rectIn(editor->m_useLagTimeA, &window);
    EXPECT_TRUE(QRect(QPoint(0, 0), offered.size()).contains(button)) << "the button lies outside the window";
    // Beside the first-sample time, on its line.
    EXPECT_GT(rectIn(editor->m_lagNotice, &window).left(), rectIn(editor->m_firstSampleLabel, &window).left());
    EXPECT_EQ(rectIn(editor->m_lagNotice, &window).center().y() / 10,
              rectIn(editor->m_firstSampleLabel, &window).center().y() / 10);

    const size_t before = window.m_dictionary->size();
    QTest::mouseClick(editor->m_useLagTimeA, Qt::LeftButton);
    EXPECT_TRUE(editor->m_firstSampleLabel->text().contains("First sample at -100 ms (minus lag time A, bytes 105-106)"))
        << editor->m_firstSampleLabel->text().toStdString();
    EXPECT_TRUE(editor->m_lagNotice->isHidden());
    EXPECT_TRUE(editor->m_useLagTimeA->isHidden());
    ASSERT_EQ(window.m_dictionary->size(), before + 1);
    const int row = rowOfEntry(*window.m_dictionary, "Trace", "LagTimeA");
    ASSERT_GE(row, 0);
    auto* form = editor->m_form;
    EXPECT_EQ(form->m_byte[size_t(row)]->text(), "105");
    EXPECT_EQ(form->m_headerType[size_t(row)]->currentText(), "Int16");
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(form->m_values[size_t(row)][size_t(t)]->text(), "100");
    const QImage taken = showAndGrab(&window, "segy-map-lag-taken");
    EXPECT_TRUE(anyPixel(taken, rectIn(editor->m_firstSampleLabel, &window), isBlue));

    // Saved at once: the import of the file with this map starts every trace 100 ms early.
    auto saved = SegyDictionary::instance();
    saved->readCSV((dir / "line.segy_csv").string());
    EXPECT_EQ(entryLines(*saved), entryLines(*window.m_dictionary));
    auto segy = Segy::instance();
    segy->setFileName(file);
    auto gather = Gather::instance();
    ASSERT_EQ(segy->sequentialEnsemble(gather, saved, true, true, 0, 60, false), 60);
    for (int t = 0; t < 60; ++t)
        EXPECT_FLOAT_EQ(gather->getTrace(t, false)->getInitialTime0(), -float(lag));
}

// A row made with the add button takes the standard place of the table and column chosen in it;
// a place the user typed stays.
TEST_F(MapEditor, NewRowsStartAtTheStandardPlaceOfTheirColumn)
{
    const std::string line = referenceLine();
    if (line.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    SegyWidget window(false, false);
    {
        ModalDriver driver;
        driver.expect("Select SEG-Y file", answerWith(QString::fromStdString(line + "/sp01.sgy"), "Open"));
        window.open();
        driver.finish();
    }
    auto* editor = window.m_editor;
    newMap(editor, (dir / "rows").string());
    auto* form = editor->m_form;
    auto& map = *window.m_dictionary;

    struct Case {
        const char* table;
        const char* column;
        const char* byte;
        const char* type;
    };
    // The standard's words: 105-106 lag time A, 109-110 delay recording time, 41-44 receiver
    // group elevation, 95-96 uphole time at the source, 215-216 time scalar... as the user picks them.
    const Case cases[] = {{"Trace", "LagTimeA", "105", "Int16"},   {"Trace", "Time0", "109", "Int16"},
                          {"Station", "Elevation", "41", "Int32"}, {"Shot", "Uphole", "95", "Int16"},
                          {"Shot", "Depth", "49", "Int32"},        {"Trace", "Inline", "189", "Int32"},
                          {"Trace", "Pick_User", "1", "Int32"}};
    for (const Case& c : cases) {
        const size_t n = map.size();
        form->m_status[n]->pressed();
        ASSERT_EQ(map.size(), n + 1);
        chooseItem(form->m_table[n], form->m_table[n]->findText(c.table));
        chooseItem(form->m_column[n], form->m_column[n]->findText(c.column));
        EXPECT_EQ(form->m_byte[n]->text(), c.byte) << c.table << " " << c.column;
        EXPECT_EQ(form->m_headerType[n]->currentText(), c.type) << c.table << " " << c.column;
        // Removed again, so that the next case's first-sample time reads as before.
        if (std::string(c.column) != "LagTimeA")
            form->m_status[n]->pressed();
    }
    // The lag time A row made by hand gives the same time as the button.
    EXPECT_TRUE(editor->m_firstSampleLabel->text().contains("First sample at -100 ms (minus lag time A, bytes 105-106)"))
        << editor->m_firstSampleLabel->text().toStdString();

    // A byte typed first is the user's: a column chosen after it keeps it.
    const size_t n = map.size();
    form->m_status[n]->pressed();
    enter(form->m_byte[n], "200");
    chooseItem(form->m_table[n], form->m_table[n]->findText("Shot"));
    chooseItem(form->m_column[n], form->m_column[n]->findText("Easting"));
    EXPECT_EQ(form->m_byte[n]->text(), "200");
    // A row of the standard map keeps its place when its column changes.
    const int shotX = rowOfEntry(map, WG::Shot, WG::Easting);
    ASSERT_GE(shotX, 0);
    chooseItem(form->m_column[size_t(shotX)], form->m_column[size_t(shotX)]->findText("Depth"));
    EXPECT_EQ(form->m_byte[size_t(shotX)]->text(), "73");
}

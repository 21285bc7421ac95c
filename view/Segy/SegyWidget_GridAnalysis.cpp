/*
 * Builds a panel of buttons and file selectors beside a plot and runs the grid jobs behind them. A
 * grid is either fitted, from the open file's headers or from a text listing, and handed to
 * handleGrid for display, or read back by readGrid to select traces or records by position. The
 * two filtering jobs check their inputs first and stop with a message at the first one they can't
 * use, before the long work goes to WorkerRun. That work reports back through captured locals,
 * which are read once the run call returns, so its message boxes stay outside the worker body.
 */
#include "Segy/SegyWidget_GridAnalysis.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Job/Import/ImportBinary_TC.h"
#include "Segy/SegyFileCopy.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"
#include "Shared/Volumes/Grid3D.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace Velmora {

namespace {

// Message boxes detect rich text on their own, so a path holding an angle bracket or an ampersand
// is escaped before it is joined into a message.
QString html(const std::string& text)
{
    return Utf8::toQt(text).toHtmlEscaped();
}

// The whole text must be consumed: "12.5" passes, while "12.5m" fails because parsing stops at the
// m. Empty text is refused first, since strtod would leave end on the terminator and the final
// test would pass. On failure value may already have been overwritten.
bool number(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but doesn't reset it on success, so an old error would
    // otherwise fail a good number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0;
}

// Copies the bytes raw, with no newline translation or skipping of white space. An empty file
// counts as success and gives an empty string.
bool readAll(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Replaces an existing file. The stream is closed before it is tested, so a failure to flush the
// last buffered bytes also gives false; a failed open ends up there too.
bool writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

// Both pointers are shared with the caller, and neither may be null when scanHeaders runs, as it
// uses them without a test.
SegyWidget_GridAnalysis::SegyWidget_GridAnalysis(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> map)
    : QSplitter(Qt::Horizontal), m_segy(std::move(segy)), m_dictionary(std::move(map))
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    left->addPushButton("Extract grid...", 0, this, SLOT(scanHeaders()));
    auto* corners = left->addGridLayoutWidget(0, 3, 3);
    const char* titles[] = {"Inline", "Crossline", "X", "Y"};
    for (int c = 0; c < 4; ++c)
        corners->addLabel(titles[c], 0, c, Qt::AlignLeft | Qt::AlignVCenter);
    // The titles hold layout row 0, so corner r sits in row r + 1. Until handleGrid runs, the
    // cells show their column numbers, 1 to 4.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m_corners[r][c] = corners->addLabel(QString::number(c + 1), r + 1, c, Qt::AlignLeft | Qt::AlignVCenter);

    // The path lines start empty: the user chooses every file.
    auto* segyBox = left->addGridLayoutGroupBox("Create SEGY using grid as selector", 0, 3, 3);
    m_inputSegy = new FileSelectorWidget_Grid(segyBox, 0, "Input segy", true);
    m_inputDictionary = new FileSelectorWidget_Grid(segyBox, 1, "Input dictionary", true);
    m_outputSegy = new FileSelectorWidget_Grid(segyBox, 2, "Output segy", true);
    m_outputSegy->m_open = false;
    m_segyGrid = new FileSelectorWidget_Grid(segyBox, 3, "GRID file", true);
    segyBox->addPushButton("Create segy", 4, 1, this, SLOT(createFilteredSegy()));

    auto* binaryBox = left->addGridLayoutGroupBox("Create filtered binary picks using grid as selector", 0, 3, 3);
    m_inputPath = new FileSelectorWidget_Grid(binaryBox, 0, "Input path", false);
    m_binaryGrid = new FileSelectorWidget_Grid(binaryBox, 1, "GRID file", true);
    m_outputPath = new FileSelectorWidget_Grid(binaryBox, 2, "Output path", false);
    binaryBox->addPushButton("Create filtered picks", 3, 1, this, SLOT(createFilteredBinary()));
    // With this widget as their parent, Qt deletes the selectors along with it.
    for (auto* selector : {m_inputSegy, m_inputDictionary, m_outputSegy, m_segyGrid, m_inputPath, m_binaryGrid,
                           m_outputPath})
        selector->setParent(this);

    left->addPushButton("ES360 grid scan (test)", 0, this, SLOT(scan_es360_grid()));
    left->addStretch(10);
    addWidget(left);
    m_plot = new Painter_CompositeWidget(nullptr, false, true, 0);
    m_plot->placeWidgets();
    addWidget(m_plot);
    // Index 1 is the plot because the left panel was added first, so the order of the two
    // addWidget calls matters here.
    setStretchFactor(1, 10);
}

SegyWidget_GridAnalysis::~SegyWidget_GridAnalysis() = default;

// A null grid leaves the labels as they were, so callers can pass on a fit that gave nothing.
void SegyWidget_GridAnalysis::handleGrid(std::shared_ptr<Grid3D> grid)
{
    if (!grid)
        return;
    // The crossline changes fastest: inlines 100 to 200 and crosslines 10 to 50 give the rows
    // (100, 10), (100, 50), (200, 10) and (200, 50).
    const int32_t corners[4][2] = {{grid->m_inlineMin, grid->m_crosslineMin},
                                   {grid->m_inlineMin, grid->m_crosslineMax},
                                   {grid->m_inlineMax, grid->m_crosslineMin},
                                   {grid->m_inlineMax, grid->m_crosslineMax}};
    for (int r = 0; r < 4; ++r) {
        const int32_t il = corners[r][0];
        const int32_t xl = corners[r][1];
        m_corners[r][0]->setText(QString::number(il));
        m_corners[r][1]->setText(QString::number(xl));
        m_corners[r][2]->setText(QString::asprintf("%0.2f", grid->worldX(il, xl)));
        m_corners[r][3]->setText(QString::asprintf("%0.2f", grid->worldY(il, xl)));
    }
    std::cout << "SegyWidget_GridAnalysis::handleGrid bin sizes " << grid->m_binSizeInline << " "
              << grid->m_binSizeCrossline << std::endl;
}

void SegyWidget_GridAnalysis::scanHeaders()
{
    const QString title = "Extract grid...";
    if (!m_segy->fileOkay()) {
        QMessageBox::information(this, title, "Please select a valid SEG-Y file first");
        return;
    }
    if (!m_dictionary->hasPostStackEntries()) {
        QMessageBox::information(this, title,
                                 "The header-word map needs the Trace words Inline, Crossline, CdpX and CdpY");
        return;
    }
    std::shared_ptr<Grid3D> grid;
    // The lambda writes grid by reference, so the next line relies on run returning only when the
    // work is done.
    WorkerRun::run(this, [&] { grid = Grid3D::create_from_segy(m_segy, m_dictionary); });
    handleGrid(grid);
}

std::shared_ptr<Grid3D> SegyWidget_GridAnalysis::readGrid(const QString& title, const std::string& path)
{
    auto& files = QuandorFileSystem::singleton();
    if (path.empty() || !files.file_exists(path)) {
        QMessageBox::warning(this, title, "The grid file " + html(path) + " does not exist");
        return nullptr;
    }
    auto grid = std::make_shared<Grid3D>();
    grid->deserialize(files.buffer_read_file(path));
    // The grid's state after deserialize shows whether the file was usable, so it is tested before
    // the grid is given to a caller.
    if (!grid->m_valid) {
        QMessageBox::warning(this, title, "The file " + html(path) + " holds no valid grid");
        return nullptr;
    }
    return grid;
}

void SegyWidget_GridAnalysis::createFilteredSegy()
{
    const QString title = "Create SEGY using grid as selector";
    const std::string input = Utf8::toStd(m_inputSegy->m_edit->text());
    const std::string mapPath = Utf8::toStd(m_inputDictionary->m_edit->text());
    const std::string output = Utf8::toStd(m_outputSegy->m_edit->text());
    // The grid is loaded before the other paths are looked at, so a bad grid file is the first
    // problem reported.
    auto grid = readGrid(title, Utf8::toStd(m_segyGrid->m_edit->text()));
    if (!grid)
        return;
    auto& files = QuandorFileSystem::singleton();
    for (const auto& path : {input, mapPath})
        if (path.empty() || !files.file_exists(path)) {
            QMessageBox::warning(this, title, "The file " + html(path) + " does not exist");
            return;
        }
    if (output.empty()) {
        QMessageBox::warning(this, title, "Please choose the output SEG-Y file");
        return;
    }
    auto map = SegyDictionary::instance();
    map->readCSV(mapPath);
    // Without both positions no trace can be tested: one message, nothing read.
    if (!map->exists(WG::Shot, WG::Easting) || !map->exists(WG::Shot, WG::Northing) ||
        !map->exists(WG::Station, WG::Easting) || !map->exists(WG::Station, WG::Northing)) {
        QMessageBox::warning(this, title,
                             "The header-word map " + html(mapPath) + " lacks the Shot or Station Easting and Northing");
        return;
    }
    Segy reader;
    reader.setFileName(input);
    if (!reader.fileOkay()) {
        QMessageBox::warning(this, title, "The file " + html(input) + " is not a valid SEG-Y file");
        return;
    }
    std::cout << "SegyWidget_GridAnalysis::createFilteredSegy traces " << reader.traceCount() << std::endl;

    SegyFileCopy copy(reader);
    bool ok = false;
    int64_t kept = 0;
    WorkerRun::run(this, [&] {
        // Runs of consecutive kept traces, found from the mapped headers alone.
        std::vector<int64_t> starts, counts;
        const int64_t traces = reader.traceCount();
        auto gather = Gather::instance();
        // Traces are scanned in batches of 50000, so the headers of a large file aren't all held
        // in one gather. The run lists live outside the loop, so a run can continue across a batch
        // boundary.
        for (int64_t first = 0; first < traces; first += 50000) {
            // The returned count, not the batch size, bounds the inner loop, which covers a
            // shorter last batch.
            const int n = reader.sequentialEnsemble(gather, map, false, true, first, 50000, false);
            GatherDictionary& names = *gather->m_dictionary;
            // The indexes are looked up in the dictionary the gather holds after this read, and
            // they serve for this batch only.
            const int32_t sx = names.index(WG::Shot, WG::Easting, DataType::Float64);
            const int32_t sy = names.index(WG::Shot, WG::Northing, DataType::Float64);
            const int32_t rx = names.index(WG::Station, WG::Easting, DataType::Float64);
            const int32_t ry = names.index(WG::Station, WG::Northing, DataType::Float64);
            for (int i = 0; i < n; ++i) {
                Trace& trace = *gather->m_traceList[static_cast<size_t>(i)];
                // Both ends must pass: a trace whose shot lies on the grid but whose station
                // doesn't is dropped.
                if (!grid->coordsOK(trace.getHeader_Double(sx), trace.getHeader_Double(sy), 1, true) ||
                    !grid->coordsOK(trace.getHeader_Double(rx), trace.getHeader_Double(ry), 1, true))
                    continue;
                const int64_t index = first + i;
                // Extends the last run when this trace directly follows it, otherwise opens a new
                // one. Kept traces 4, 5, 6 and 9 give starts 4 and 9 with counts 3 and 1: trace 6
                // equals 4 + 2 and extends, while 9 differs from 4 + 3.
                if (!starts.empty() && starts.back() + counts.back() == index)
                    ++counts.back();
                else {
                    starts.push_back(index);
                    counts.push_back(1);
                }
                ++kept;
            }
            std::cout << "SegyWidget_GridAnalysis::createFilteredSegy kept " << kept << std::endl;
        }
        // All runs go to one file, in input order.
        ok = copy.ensembles(starts, counts, {output});
        std::cout << "SegyWidget_GridAnalysis::createFilteredSegy traces read " << traces << " kept " << kept
                  << std::endl;
    });
    if (!ok)
        QMessageBox::warning(this, title, html(copy.m_error));
}

void SegyWidget_GridAnalysis::createFilteredBinary()
{
    const QString title = "Create filtered binary picks using grid as selector";
    const std::string input = Utf8::toStd(m_inputPath->m_edit->text());
    const std::string output = Utf8::toStd(m_outputPath->m_edit->text());
    auto grid = readGrid(title, Utf8::toStd(m_binaryGrid->m_edit->text()));
    if (!grid)
        return;
    // Passing an error code keeps is_directory from throwing; a path that can't be examined simply
    // counts as no folder.
    std::error_code ec;
    if (input.empty() || !std::filesystem::is_directory(input, ec) || output.empty() ||
        !std::filesystem::is_directory(output, ec)) {
        QMessageBox::warning(this, title, "Please choose existing input and output folders");
        return;
    }
    std::cout << "SegyWidget_GridAnalysis::createFilteredBinary " << Utf8::toStd(m_binaryGrid->m_edit->text()) << " "
              << output << " " << input << std::endl;
    // Failures are only noted here, because a return inside the lambda ends the work and not the
    // method. Output files written before the failure stay on disk.
    std::string failure;
    WorkerRun::run(this, [&] {
        for (const char* name : {"/rec.dat", "/shot.dat"}) {
            std::string bytes;
            if (!readAll(input + name, bytes)) {
                failure = "Cannot read " + input + name;
                return;
            }
            // Kept records go out verbatim, in input order; a record of another magic ends the file.
            std::string kept;
            // Integer division leaves out a trailing partial record, so each read below stays
            // inside the buffer.
            const size_t records = bytes.size() / ImportBinary_TC::RecordBytes;
            size_t read = 0;
            for (; read < records; ++read) {
                const char* record = bytes.data() + read * ImportBinary_TC::RecordBytes;
                int32_t magic = 0;
                double x = 0, y = 0;
                // The fields are copied out with memcpy because a record in a byte buffer need not
                // be aligned for an integer or a double.
                std::memcpy(&magic, record, 4);
                if (magic != ImportBinary_TC::Magic) {
                    std::cout << "ImportBinary_TC::append BAD MAGIC " << read << " of " << records << std::endl;
                    break;
                }
                // The position is two doubles in the machine's byte order, at bytes 24 to 31 and
                // 32 to 39 of the record.
                std::memcpy(&x, record + 24, 8);
                std::memcpy(&y, record + 32, 8);
                if (grid->coordsOK(x, y, 1, true))
                    kept.append(record, ImportBinary_TC::RecordBytes);
            }
            // After an early stop, read is the number of records before the bad one, so the log
            // shows how far the file was used.
            std::cout << "SegyWidget_GridAnalysis::createFilteredBinary " << name << " kept "
                      << kept.size() / ImportBinary_TC::RecordBytes << " of " << read << std::endl;
            if (!writeAll(output + name, kept)) {
                failure = "Cannot write " + output + name;
                return;
            }
        }
        // The pick file is copied whole, with no test against the grid.
        std::string picks;
        if (!readAll(input + "/pick.dat", picks)) {
            failure = "Cannot read " + input + "/pick.dat";
            return;
        }
        if (!writeAll(output + "/pick.dat", picks))
            failure = "Cannot write " + output + "/pick.dat";
    });
    if (!failure.empty())
        QMessageBox::warning(this, title, html(failure));
}

// Fits a grid from a text listing, shows its corners, then offers to save it as CSV. Cancelling
// the save keeps the corners on display.
void SegyWidget_GridAnalysis::scan_es360_grid()
{
    const QString path = Tools_Path::instance()->getOpenFileName(this, "Select file", QString());
    auto& files = QuandorFileSystem::singleton();
    if (path.isEmpty() || !files.file_exists(Utf8::toStd(path)))
        return;
    std::vector<std::string> lines;
    files.ascii_read(Utf8::toStd(path), lines, false);
    auto grid = std::make_shared<Grid3D>();
    int bins = 0;
    for (const auto& line : lines) {
        std::vector<std::string> fields;
        Tools_Strings::splitSpace(line, fields);
        // Only lines of exactly nine numeric fields count as bins, so titles and blank lines drop
        // out without a message.
        if (fields.size() != 9)
            continue;
        double values[9];
        bool numeric = true;
        // Stops at the first field that isn't a number. The later values are then unset, so the
        // line must be skipped before they are used.
        for (size_t i = 0; i < 9 && numeric; ++i)
            numeric = number(fields[i], values[i]);
        if (!numeric)
            continue;
        // The third and sixth fields are cut to whole numbers, so 1201.0 becomes 1201; the seventh
        // and eighth stay doubles.
        grid->addToHasher(static_cast<int32_t>(values[2]), static_cast<int32_t>(values[5]), 0, 0, values[6], values[7],
                          0, 0);
        ++bins;
    }
    // With no bins there is nothing to fit, and the labels keep their earlier contents.
    if (bins == 0)
        return;
    // Closes the adding phase, so it must follow the last addToHasher call and come before the
    // corners are read.
    grid->finishedAddingHasher();
    handleGrid(grid);
    const QString out = Tools_Path::instance()->getSaveFileName(this, "Output csv", "csv");
    if (out.isEmpty())
        return;
    grid->exportCSV(Utf8::toStd(out), true);
}

} // namespace Velmora

/*
 * Fills and checks the project table of the Brenlow import windows. listProjects() supplies the
 * names and base names, buildTable() turns them into rows of controls, and the lists it appends to
 * are all indexed by project number. A signal from a row goes through the owner's slot to
 * handleImportFrom() or textEditedFrom(), which find the row and call the owner's update function.
 * That function is expected to run checkCommon(), add its own checks and end with finishRow();
 * chosen() then reads the stored result without checking again.
 */
#include "Shared/BrenlowImportRows.h"

#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/EventLoopTurn.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <iostream>
#include <limits>

namespace Velmora {

namespace {

// The leading decimal digits of the text (an optional sign allowed) as an int64, 0 without any;
// a count too long for int64 is clamped.
int64_t leadingInt64(const std::string& text)
{
    // Reading stops at the first character that is not a digit, so "1250 traces" gives 1250 and
    // "-12" gives -12.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    const int64_t limit = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. At 922337203685477580 a
        // next digit 7 still fits and gives exactly the limit; with an 8 the right side is
        // 922337203685477579, so the value is clamped.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

// Only stores the paths; the project lists stay empty until the owner fills them.
BrenlowImportRows::BrenlowImportRows(const std::string& home)
    : m_lumbraHome(home)
    , m_projectsFolder(home + "/RefractionProjects")
{
}

// Appends to the three lists without clearing them, one entry to each per accepted folder, so
// lists that start out equally long stay parallel.
void BrenlowImportRows::listProjects(const std::string& projectsFolder, std::vector<std::string>& names,
                                     std::vector<std::string>& baseNames, std::vector<bool>& hasSeismic)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (const std::string& name : fs.subdirs(projectsFolder)) {
        std::vector<std::string> parts;
        Tools_Strings::splitChar(name, parts, '.');
        // A folder "North.v2" gives the base name "North" and the seismic file
        // "Data/North_data.sgy_wcf" inside it; a folder "North" without a dot is skipped.
        if (parts.size() < 2)
            continue;
        const std::string dataFolder = projectsFolder + "/" + name + "/Data";
        const std::string seismicFile = dataFolder + "/" + parts[0] + "_data.sgy_wcf";
        std::cout << "BrenlowImportWidget project " << name << " " << dataFolder << " " << seismicFile << std::endl;
        names.push_back(name);
        baseNames.push_back(parts[0]);
        hasSeismic.push_back(fs.file_exists(seismicFile));
    }
}

std::string BrenlowImportRows::helpParagraphSecond()
{
    return std::string("In order for a Brenlow project/version to be imported by Quandor it must first ") +
           "be opened by a recent version of Brenlow. Brenlow will automatically generate the required " +
           "CSV database files";
}

// Quotes the text that checkTraceCount() shows on failure, so the two have to change together.
std::string BrenlowImportRows::helpParagraphThird()
{
    return "If a project shows \"IO error\" under trace count the project needs to be re-opened in Brenlow";
}

void BrenlowImportRows::fillPolygonCombo(QComboBox* combo, const std::shared_ptr<Polygon>& polygon)
{
    // Fewer than three points enclose no area. In an empty combo the single entry becomes index 0,
    // the same index as "Do not apply" below, so index 0 means no polygon filter in both cases.
    if (!polygon || polygon->size() < 3) {
        combo->addItem("Polygon not valid");
        combo->setEnabled(false);
        return;
    }
    combo->addItems({"Do not apply", "Shots inside", "Receivers inside", "Shots and receivers inside"});
    combo->setCurrentIndex(0);
}

// Needs m_names and m_baseNames filled beforehand and is meant to run once, since it appends to
// the row lists. The returned scroll area owns the grid and has no parent yet, so the caller has
// to place it.
QWidget* BrenlowImportRows::buildTable(const std::vector<QString>& headings, const Columns& c, QObject* owner,
                                       const std::function<void(GridLayoutWidget*, size_t)>& extraCells)
{
    auto* grid = new GridLayoutWidget(3, 3);
    grid->gridLayout()->setHorizontalSpacing(10);
    for (size_t col = 0; col < headings.size(); ++col)
        grid->addBlueLabel(headings[col], 0, static_cast<int>(col));

    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (size_t i = 0; i < m_names.size(); ++i) {
        const int r = static_cast<int>(i);
        // Grid row 0 holds the headings, so project 0 sits in grid row 1; with three projects the
        // rows end at 3 and the empty row 4 takes the spare height.
        const int gr = r + 1;
        // A row cannot be chosen for import before a check has passed.
        m_rowOk[r] = false;
        const std::string folder = m_projectsFolder + "/" + m_names[i];

        m_chkImport.push_back(grid->addCheckBox("Import", gr, c.import, owner, SLOT(handle_import())));
        m_status.push_back(grid->addBlueLabel("", gr, c.status));
        m_nameLabels.push_back(
            grid->addLabel(Utf8::toQt(m_names[i]), gr, c.name, Qt::AlignLeft | Qt::AlignVCenter));
        m_countLabels.push_back(grid->addBlueLabel("", gr, c.count));

        // The units combo has no connection here, so changing it does not trigger a new check of
        // the row.
        auto* units = new QComboBox;
        units->addItems({Utf8::toQt(WG::Feet), Utf8::toQt(WG::Meters)});
        grid->addWidget(units, gr, c.units);
        m_units.push_back(units);

        std::vector<std::string> versions = fs.subdirs(folder + "/Versions");
        auto* version = grid->addComboStringList(gr, c.version, owner, SLOT(handle_import()));
        version->insertList(versions);
        m_versions.push_back(version);

        m_csvLabels.push_back(grid->addBlueLabel("", gr, c.csv));

        auto polygon = std::make_shared<Polygon>();
        polygon->read_brenlow_file(folder + "/polygon.pt");
        auto* polyCombo = new QComboBox;
        // The combo depends on the points just read, so the file has to be read first.
        fillPolygonCombo(polyCombo, polygon);
        grid->addWidget(polyCombo, gr, c.polygon);
        m_polygonCombos.push_back(polyCombo);

        auto* edit = new QLineEdit(Utf8::toQt(m_baseNames[i]));
        edit->setMinimumWidth(170);
        QObject::connect(edit, SIGNAL(returnPressed()), owner, SLOT(handle_import()));
        // These connections are looked up by name at run time: renaming a slot in the owner still
        // compiles but leaves the control without effect. textEdited reports typing only, not a
        // setText() from code.
        QObject::connect(edit, SIGNAL(textEdited(QString)), owner, SLOT(text_edited(QString)));
        grid->addWidget(edit, gr, c.newName);
        m_newNames.push_back(edit);
        m_newNameStatus.push_back(grid->addBlueLabel("", gr, c.newNameStatus));

        // Runs after the controls of this row are stored but before its paths, trace count and
        // polygon are, so the callback must not read those lists at index i.
        if (extraCells)
            extraCells(grid, i);

        m_versionPaths.push_back(folder + "/Versions");
        m_traceTables.push_back(folder + "/TraceTable/Trace.csv");
        m_traceCounts.push_back(0);
        // Stored even when it has too few points, so that the index stays the project number.
        m_polygons.push_back(polygon);
    }

    // The rows stay at the top of a tall window.
    grid->gridLayout()->setRowStretch(static_cast<int>(m_names.size()) + 1, 10);
    auto* scroll = new QScrollArea;
    scroll->setWidget(grid);
    scroll->setWidgetResizable(true);
    return scroll;
}

// The tests run from the root to the final folder and the first failure decides the text, so the
// label names one cause at a time.
bool BrenlowImportRows::checkName(const std::string& root, const std::string& name, ColorLabel* label)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(root)) {
        label->setTextRed("Bad Quandor path");
        return false;
    }
    if (name.empty()) {
        label->setTextRed("Name too short");
        return false;
    }
    // The name becomes a folder under "Merges": a path-changing name is refused here already.
    if (!QuandorFileSystem::name_valid(name)) {
        label->setTextRed("Name not valid");
        return false;
    }
    // An existing folder of that name blocks the import, so a new project cannot land in an old
    // one.
    if (fs.path_exists(root + "/Merges/" + name)) {
        label->setTextRed("Already exists");
        return false;
    }
    label->setTextGreen("Name OK");
    return true;
}

bool BrenlowImportRows::checkTraceCount(const std::string& traceTable, int64_t& count, ColorLabel* label)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    count = 0;
    // Failure is set up first: each early return below leaves a count of 0 and "IO error" in the
    // label, and no count of an earlier check survives.
    label->setTextRed("IO error");
    if (!fs.file_exists(traceTable))
        return false;
    std::vector<std::string> lines;
    fs.ascii_read(traceTable, lines, false);
    if (lines.empty())
        return false;
    std::vector<std::string> fields;
    Tools_Strings::splitCSV(lines[0], fields);
    if (fields.size() != 4)
        return false;
    // The count is the fourth field, so a line "a,b,c,4500" gives 4500.
    count = leadingInt64(fields[3]);
    label->setTextDarkGreen(Utf8::toQt(Tools_Strings::toStrI64(count)));
    return true;
}

bool BrenlowImportRows::checkCsv(const std::string& versionsFolder, const std::string& version, ColorLabel* label)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string csv = versionsFolder + "/" + version + "/" + "CSV";
    if (fs.file_exists(csv + "/SHOT.csv") && fs.file_exists(csv + "/RECEIVER.csv")) {
        label->setTextDarkGreen("CSV conversion OK");
        return true;
    }
    label->setTextRed("CSV conversion not done");
    return false;
}

// Leaves the row flag false even when it returns true; only finishRow() can set it, after the
// owner's own checks.
bool BrenlowImportRows::checkCommon(int row)
{
    if (row < 0 || row >= static_cast<int>(m_names.size()))
        return false;
    const auto r = static_cast<size_t>(row);
    m_rowOk[row] = false;
    m_status[r]->setTextRed("ERROR");
    const std::string root = Utf8::toStd(m_cmbQuandorData->currentText());
    // The three results are computed before they are combined. Joined directly with &&, a bad name
    // would skip the later checks and leave old texts in their labels.
    const bool nameOk = checkName(root, Utf8::toStd(m_newNames[r]->text()), m_newNameStatus[r]);
    m_csvLabels[r]->setText("");
    const bool traceOk = checkTraceCount(m_traceTables[r], m_traceCounts[r], m_countLabels[r]);
    const bool csvOk = checkCsv(m_versionPaths[r], Utf8::toStd(m_versions[r]->currentText()), m_csvLabels[r]);
    return nameOk && traceOk && csvOk;
}

// A failed row gets no new text here, because checkCommon() has already set "ERROR".
void BrenlowImportRows::finishRow(int row, bool ok)
{
    if (row < 0 || row >= static_cast<int>(m_names.size()))
        return;
    m_rowOk[row] = ok;
    if (ok)
        m_status[static_cast<size_t>(row)]->setTextGreen("OK");
}

// Compares addresses only, so the sender may be any object. The control lists are indexed by
// project, which requires a finished table.
int BrenlowImportRows::rowOfControl(QObject* sender) const
{
    for (size_t r = 0; r < m_names.size(); ++r)
        if (static_cast<QObject*>(m_chkImport[r]) == sender || static_cast<QObject*>(m_versions[r]) == sender)
            return static_cast<int>(r);
    return -1;
}

int BrenlowImportRows::rowOfNameEdit(QObject* sender) const
{
    for (size_t r = 0; r < m_newNames.size(); ++r)
        if (static_cast<QObject*>(m_newNames[r]) == sender)
            return static_cast<int>(r);
    return -1;
}

// The range test comes first and protects the two lookups after it. Reading the map with [] can
// insert a false entry, which is why the method is not const.
bool BrenlowImportRows::chosen(size_t row)
{
    return row < m_names.size() && m_chkImport[row]->isChecked() && m_rowOk[static_cast<int>(row)];
}

void BrenlowImportRows::handleImportFrom(QObject* sender, const std::function<void(int)>& updaterow)
{
    std::cout << "BrenlowImportWidget::handle_import()" << std::endl;
    if (!sender) {
        std::cout << "BrenlowImportWidget::handle_import() bad sender" << std::endl;
        return;
    }
    // A sender that is neither an import box nor a version combo gives -1 and is ignored.
    const int row = rowOfControl(sender);
    if (row >= 0)
        updaterow(row);
}

void BrenlowImportRows::textEditedFrom(QObject* sender, const std::function<void(int)>& updaterow)
{
    if (!sender) {
        std::cout << "BrenlowImportWidget::text_edited() bad sender" << std::endl;
        return;
    }
    const int row = rowOfNameEdit(sender);
    if (row >= 0)
        updaterow(row);
}

// Jobs start in list order. Three jobs mean two pauses, 1000 ms in total, with none before the
// first or after the last.
void BrenlowImportRows::startJobs(const std::vector<std::shared_ptr<DataStore>>& jobs)
{
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Each job runner reads the one execution-data file at its start: the next job waits.
        if (i > 0)
            EventLoopTurn::pause(500);
        Tools_Qt::execute_SingleCPU(jobs[i]);
    }
}

} // namespace Velmora

#include "Shared/Postgresql_BrenlowImportWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/EventLoopTurn.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <iostream>
#include <limits>

namespace Velmora {

namespace {

// The leading decimal digits of the text (an optional sign allowed) as an int64, 0 without any;
// a count too long for int64 is clamped.
int64_t leadingInt64(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    const int64_t limit = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

Postgresql_BrenlowImportWidget::Postgresql_BrenlowImportWidget(const std::string& home,
                                                               const std::string& datasetMethod)
    : QSplitter(Qt::Vertical)
    , m_datasetMethod(datasetMethod)
    , m_lumbraHome(home)
{
    setStyleSheet("QSplitter::handle{background: teal;}");
    m_projectsFolder = m_lumbraHome + "/RefractionProjects";

    std::vector<std::string> names;
    std::vector<std::string> bases;
    std::vector<bool> seismic;
    listProjects(m_projectsFolder, names, bases, seismic);
    for (size_t i = 0; i < names.size(); ++i) {
        if (m_datasetMethod == WG::DatasetMethod_Seismic && !seismic[i])
            continue;
        m_names.push_back(names[i]);
        m_baseNames.push_back(bases[i]);
    }

    addWidget(create_top_widget());
    addWidget(create_bottom_widget());
    for (int r = 0; r < static_cast<int>(m_names.size()); ++r)
        updaterow(r);
    setMinimumWidth(900);
}

void Postgresql_BrenlowImportWidget::listProjects(const std::string& projectsFolder, std::vector<std::string>& names,
                                                  std::vector<std::string>& baseNames, std::vector<bool>& hasSeismic)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (const std::string& name : fs.subdirs(projectsFolder)) {
        std::vector<std::string> parts;
        Tools_Strings::splitChar(name, parts, '.');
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

QWidget* Postgresql_BrenlowImportWidget::create_help_widget()
{
    Tools_HTML html;
    html.html_header("");
    html.html_paragraph(std::string("Creating a Quandor project from a Brenlow project is a two step process.<br>") +
                        "1) The Brenlow project data (shot and receiver tables, trace table with picks, and optionally "
                        "seismic) are " +
                        "stored in an Quandor Dataset directory.<br>" +
                        "2) Quandor reads the Dataset information and generates a Quandor project");
    html.html_paragraph(helpParagraphSecond());
    html.html_paragraph(helpParagraphThird());
    auto* browser = new QTextBrowser;
    browser->setHtml(QString::fromStdString(html.html_end()));
    return browser;
}

std::string Postgresql_BrenlowImportWidget::helpParagraphSecond()
{
    return std::string("In order for a Brenlow project/version to be imported by Quandor it must first ") +
           "be opened by a recent version of Brenlow. Brenlow will automatically generate the required " +
           "CSV database files";
}

std::string Postgresql_BrenlowImportWidget::helpParagraphThird()
{
    return "If a project shows \"IO error\" under trace count the project needs to be re-opened in Brenlow";
}

QWidget* Postgresql_BrenlowImportWidget::create_top_widget()
{
    auto* top = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    top->addWidget(create_help_widget(), 10);
    top->boxLayout()->addSpacing(20);
    auto* grid = new GridLayoutWidget(3, 3);
    top->addWidget(grid, 0);
    grid->addLabel("All imported data will be saved in this QuandorData directory:", 0, 0, Qt::AlignLeft);
    m_quandorPaths = QuandorAppData::singleton().quandorPathList_get();
    m_cmbQuandorData = grid->addComboStringList(0, 1, this, SLOT(handle_quandor_path()));
    m_cmbQuandorData->insertList(m_quandorPaths);
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 20);
    top->boxLayout()->addSpacing(20);
    return top;
}

QWidget* Postgresql_BrenlowImportWidget::create_bottom_widget() { return create_brenlow_table_widget(); }

void Postgresql_BrenlowImportWidget::fillPolygonCombo(QComboBox* combo, const std::shared_ptr<Polygon>& polygon)
{
    if (!polygon || polygon->size() < 3) {
        combo->addItem("Polygon not valid");
        combo->setEnabled(false);
        return;
    }
    combo->addItems({"Do not apply", "Shots inside", "Receivers inside", "Shots and receivers inside"});
    combo->setCurrentIndex(0);
}

QWidget* Postgresql_BrenlowImportWidget::create_brenlow_table_widget()
{
    auto* grid = new GridLayoutWidget(3, 3);
    grid->gridLayout()->setHorizontalSpacing(10);
    const char* headings[] = {"",       "Status",          "Brenlow project name", "Trace count",
                              "Units",  "Version",         "Brenlow CSV OK?",      "Polygon limits",
                              "Quandor project name",      "Quandor project name OK?"};
    for (int c = 0; c < 10; ++c)
        grid->addBlueLabel(headings[c], 0, c);

    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (size_t i = 0; i < m_names.size(); ++i) {
        const int r = static_cast<int>(i);
        const int gr = r + 1;
        m_rowOk[r] = false;
        const std::string folder = m_projectsFolder + "/" + m_names[i];

        m_chkImport.push_back(grid->addCheckBox("Import", gr, m_colImport, this, SLOT(handle_import())));
        m_status.push_back(grid->addBlueLabel("", gr, m_colStatus));
        m_nameLabels.push_back(grid->addLabel(QString::fromStdString(m_names[i]), gr, m_colName,
                                              Qt::AlignLeft | Qt::AlignVCenter));
        m_countLabels.push_back(grid->addBlueLabel("", gr, m_colCount));

        auto* units = new QComboBox;
        units->addItems({QString::fromStdString(WG::Feet), QString::fromStdString(WG::Meters)});
        grid->addWidget(units, gr, m_colUnits);
        m_units.push_back(units);

        std::vector<std::string> versions = fs.subdirs(folder + "/Versions");
        auto* version = grid->addComboStringList(gr, m_colVersion, this, SLOT(handle_import()));
        version->insertList(versions);
        m_versions.push_back(version);

        m_csvLabels.push_back(grid->addBlueLabel("", gr, m_colCsv));

        auto polygon = std::make_shared<Polygon>();
        polygon->read_brenlow_file(folder + "/polygon.pt");
        auto* polyCombo = new QComboBox;
        fillPolygonCombo(polyCombo, polygon);
        grid->addWidget(polyCombo, gr, m_colPolygon);
        m_polygonCombos.push_back(polyCombo);

        auto* edit = new QLineEdit(QString::fromStdString(m_baseNames[i]));
        edit->setMinimumWidth(170);
        connect(edit, &QLineEdit::returnPressed, this, &Postgresql_BrenlowImportWidget::handle_import);
        connect(edit, &QLineEdit::textEdited, this, &Postgresql_BrenlowImportWidget::text_edited);
        grid->addWidget(edit, gr, m_colNewName);
        m_newNames.push_back(edit);
        m_newNameStatus.push_back(grid->addBlueLabel("", gr, m_colNewNameStatus));

        m_versionPaths.push_back(folder + "/Versions");
        m_traceTables.push_back(folder + "/TraceTable/Trace.csv");
        m_traceCounts.push_back(0);
        m_polygons.push_back(polygon);
    }

    // The rows stay at the top of a tall window.
    grid->gridLayout()->setRowStretch(static_cast<int>(m_names.size()) + 1, 10);
    auto* scroll = new QScrollArea;
    scroll->setWidget(grid);
    scroll->setWidgetResizable(true);
    return scroll;
}

bool Postgresql_BrenlowImportWidget::checkName(const std::string& root, const std::string& name, ColorLabel* label)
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
    if (fs.path_exists(root + "/Merges/" + name)) {
        label->setTextRed("Already exists");
        return false;
    }
    label->setTextGreen("Name OK");
    return true;
}

bool Postgresql_BrenlowImportWidget::checkTraceCount(const std::string& traceTable, int64_t& count, ColorLabel* label)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    count = 0;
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
    count = leadingInt64(fields[3]);
    label->setTextDarkGreen(QString::fromStdString(Tools_Strings::toStrI64(count)));
    return true;
}

bool Postgresql_BrenlowImportWidget::checkCsv(const std::string& versionsFolder, const std::string& version,
                                              ColorLabel* label)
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

void Postgresql_BrenlowImportWidget::updaterow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_names.size()))
        return;
    const auto r = static_cast<size_t>(row);
    m_rowOk[row] = false;
    m_status[r]->setTextRed("ERROR");
    const std::string root = m_cmbQuandorData->currentText().toStdString();
    const std::string name = m_newNames[r]->text().toStdString();
    const bool nameOk = checkName(root, name, m_newNameStatus[r]);
    m_csvLabels[r]->setText("");
    const bool traceOk = checkTraceCount(m_traceTables[r], m_traceCounts[r], m_countLabels[r]);
    bool rowOk = false;
    if (checkCsv(m_versionPaths[r], m_versions[r]->currentText().toStdString(), m_csvLabels[r]))
        rowOk = nameOk && traceOk;
    m_rowOk[row] = rowOk;
    if (rowOk)
        m_status[r]->setTextGreen("OK");
}

void Postgresql_BrenlowImportWidget::select_server() { }
void Postgresql_BrenlowImportWidget::handle_quandor_path() { }

void Postgresql_BrenlowImportWidget::update_all()
{
    for (int r = 0; r < static_cast<int>(m_names.size()); ++r)
        updaterow(r);
}

void Postgresql_BrenlowImportWidget::text_edited(const QString&)
{
    QObject* from = sender();
    if (!from) {
        std::cout << "BrenlowImportWidget::text_edited() bad sender" << std::endl;
        return;
    }
    for (size_t r = 0; r < m_newNames.size(); ++r)
        if (m_newNames[r] == from) {
            updaterow(static_cast<int>(r));
            return;
        }
}

void Postgresql_BrenlowImportWidget::handle_import()
{
    std::cout << "BrenlowImportWidget::handle_import()" << std::endl;
    QObject* from = sender();
    if (!from) {
        std::cout << "BrenlowImportWidget::handle_import() bad sender" << std::endl;
        return;
    }
    for (size_t r = 0; r < m_names.size(); ++r)
        if (m_chkImport[r] == from || m_versions[r] == from) {
            updaterow(static_cast<int>(r));
            return;
        }
}

void Postgresql_BrenlowImportWidget::startJobs(const std::vector<std::shared_ptr<DataStore>>& jobs)
{
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Each job runner reads the one execution-data file at its start: the next job waits.
        if (i > 0)
            EventLoopTurn::pause(500);
        Tools_Qt::execute_SingleCPU(jobs[i]);
    }
}

void Postgresql_BrenlowImportWidget::launch_import()
{
    const std::string root = m_cmbQuandorData->currentText().toStdString();
    std::vector<std::shared_ptr<DataStore>> jobs;
    // All stores are taken from the controls at the click, before the first start.
    for (size_t r = 0; r < m_names.size(); ++r) {
        if (!m_chkImport[r]->isChecked() || !m_rowOk[static_cast<int>(r)])
            continue;
        auto store = DataStore::instance();
        if (m_datasetMethod == WG::DatasetMethod_Seismic)
            store->value_putBool("seismic", true);
        else if (m_datasetMethod == WG::DatasetMethod_PDS)
            store->value_putBool("seismic", false);
        store->value_put("units", m_units[r]->currentText().toStdString());
        store->value_put("brenlow_project", m_names[r]);
        store->value_put("version", m_versions[r]->currentText().toStdString());
        store->value_putInt32("poly", m_polygonCombos[r]->isEnabled() ? m_polygonCombos[r]->currentIndex() : 0);
        store->value_put("quandor_project", m_newNames[r]->text().toStdString());
        store->value_put("m_lumbra_home", m_lumbraHome);
        store->value_put("m_cmbQuandorData", root);
        store->value_put(WG::ClassName, m_datasetMethod == WG::DatasetMethod_Seismic ? "BrenlowDirectImport_Seismic"
                                                                                      : "BrenlowDirectImport_Picks");
        jobs.push_back(store);
    }
    startJobs(jobs);
}

} // namespace Velmora

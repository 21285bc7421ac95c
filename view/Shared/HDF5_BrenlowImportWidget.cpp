#include "Shared/HDF5_BrenlowImportWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Postgresql_BrenlowImportWidget.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

using Brenlow = Postgresql_BrenlowImportWidget;

HDF5_BrenlowImportWidget::HDF5_BrenlowImportWidget(const std::string& home)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3)
    , m_lumbraHome(home)
{
    setStyleSheet("QSplitter::handle{background: teal;}");
    m_projectsFolder = m_lumbraHome + "/RefractionProjects";
    Brenlow::listProjects(m_projectsFolder, m_names, m_baseNames, m_hasSeismic);

    QuandorAppData& data = QuandorAppData::singleton();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    m_quandorPaths = data.quandorPathList_get();
    std::string output = data.defaults_get()->value_get("HDF5_PATH", "");
    if (!fs.path_exists(output) && !m_quandorPaths.empty()) {
        output = m_quandorPaths.front() + "/HDF5";
        fs.path_create(output);
    }

    auto* grid = new GridLayoutWidget(3, 3);
    grid->addLabel("QuandorData path - new projects will be created here", 0, 0, Qt::AlignLeft);
    m_cmbQuandorData = grid->addComboStringList(0, 1, this, SLOT(handle_quandor_path()));
    m_cmbQuandorData->insertList(m_quandorPaths);
    m_fsOutputPath = new FileSelectorWidget_Grid(grid, 1, "HDF5 output path", false);
    m_fsOutputPath->setParent(this);
    m_fsOutputPath->set_editable();
    m_fsOutputPath->m_edit->setText(QString::fromStdString(output));
    connect(m_fsOutputPath, &FileSelectorWidget_Grid::valueChanged, this, &HDF5_BrenlowImportWidget::update_all);
    addWidget(grid, 0);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setStyleSheet("QSplitter::handle{background: teal;}");
    splitter->addWidget(create_bottom());
    splitter->addWidget(create_top());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    addWidget(splitter, 10);

    for (int r = 0; r < static_cast<int>(m_names.size()); ++r)
        updaterow(r);
    setMinimumWidth(900);
}

QWidget* HDF5_BrenlowImportWidget::create_bottom()
{
    Tools_HTML html;
    html.html_header("");
    html.html_paragraph(std::string("Creating a Quandor project from a Brenlow project is a two step process.") + "\n" +
                        "1) The Brenlow project data (shot and receiver tables, trace table, seismic) are " +
                        "stored in an HDF5 file." + "\n" + "2) Quandor reads the HDF5 file and generated a Quandor project");
    html.html_paragraph(Brenlow::helpParagraphSecond());
    html.html_paragraph(std::string("Brenlow and Quandor both use (LineNumber, PointNumber, and PointIndex) ") +
                        "to uniquely identify shots and receivers. " +
                        "Conflicts between projects can be overcome by adding shot and receiver " +
                        "line shifts to individual surveys. ");
    html.html_paragraph(Brenlow::helpParagraphThird());
    auto* browser = new QTextBrowser;
    browser->setHtml(QString::fromStdString(html.html_end()));
    return browser;
}

QWidget* HDF5_BrenlowImportWidget::create_top()
{
    auto* grid = new GridLayoutWidget(3, 3);
    grid->gridLayout()->setHorizontalSpacing(10);
    const char* headings[] = {"",        "Status",          "Project name",  "Trace count",
                              "Units",   "Version",         "Brenlow CSV OK?", "HDF5 name OK?",
                              "Seismic import", "Polygon limits", "Project name", "Project name OK?"};
    for (int c = 0; c < 12; ++c)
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
        m_hdfLabels.push_back(grid->addBlueLabel("", gr, m_colHdfName));
        QCheckBox* seismic = grid->addCheckBox("Import seismic", gr, m_colSeismic, this, SLOT(handle_import()));
        if (!m_hasSeismic[i]) {
            seismic->setText("Not available");
            seismic->setEnabled(false);
        }
        m_chkSeismic.push_back(seismic);

        auto polygon = std::make_shared<Polygon>();
        polygon->read_brenlow_file(folder + "/polygon.pt");
        auto* polyCombo = new QComboBox;
        Brenlow::fillPolygonCombo(polyCombo, polygon);
        grid->addWidget(polyCombo, gr, m_colPolygon);
        m_polygonCombos.push_back(polyCombo);

        auto* edit = new QLineEdit(QString::fromStdString(m_baseNames[i]));
        edit->setMinimumWidth(170);
        connect(edit, &QLineEdit::returnPressed, this, &HDF5_BrenlowImportWidget::handle_import);
        connect(edit, &QLineEdit::textEdited, this, &HDF5_BrenlowImportWidget::text_edited);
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

void HDF5_BrenlowImportWidget::updaterow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_names.size()))
        return;
    const auto r = static_cast<size_t>(row);
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    m_rowOk[row] = false;
    m_status[r]->setTextRed("ERROR");
    const std::string root = m_cmbQuandorData->currentText().toStdString();
    const bool nameOk = Brenlow::checkName(root, m_newNames[r]->text().toStdString(), m_newNameStatus[r]);

    bool hdfOk = false;
    const std::string output = m_fsOutputPath->m_edit->text().toStdString();
    if (fs.path_exists(output)) {
        if (fs.file_exists(output + "/" + m_baseNames[r] + ".h5")) {
            m_hdfLabels[r]->setTextRed("File already exists");
        } else {
            m_hdfLabels[r]->setTextGreen("File name OK");
            hdfOk = true;
        }
    } else {
        m_hdfLabels[r]->setTextRed("HDF5 path not valid");
    }

    m_csvLabels[r]->setText("");
    const bool traceOk = Brenlow::checkTraceCount(m_traceTables[r], m_traceCounts[r], m_countLabels[r]);
    const bool csvOk = Brenlow::checkCsv(m_versionPaths[r], m_versions[r]->currentText().toStdString(), m_csvLabels[r]);
    const bool rowOk = csvOk && nameOk && traceOk && hdfOk;
    m_rowOk[row] = rowOk;
    if (rowOk)
        m_status[r]->setTextGreen("OK");
}

void HDF5_BrenlowImportWidget::handle_quandor_path() { }

void HDF5_BrenlowImportWidget::update_all()
{
    QuandorAppData& data = QuandorAppData::singleton();
    data.defaults_get()->value_put("HDF5_PATH", m_fsOutputPath->m_edit->text().toStdString());
    data.defaults_save();
    for (int r = 0; r < static_cast<int>(m_names.size()); ++r)
        updaterow(r);
}

void HDF5_BrenlowImportWidget::text_edited(const QString&)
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

void HDF5_BrenlowImportWidget::handle_import()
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

void HDF5_BrenlowImportWidget::launch_import()
{
    auto store = DataStore::instance();
    store->value_put("m_lumbra_home", m_lumbraHome);
    store->value_put("m_fs_output_path", m_fsOutputPath->m_edit->text().toStdString());
    store->value_put("m_cmbQuandorData", m_cmbQuandorData->currentText().toStdString());
    std::vector<std::string> units, counts, projects, versions, seismic, poly, merges;
    for (size_t r = 0; r < m_names.size(); ++r) {
        if (!m_chkImport[r]->isChecked() || !m_rowOk[static_cast<int>(r)])
            continue;
        units.push_back(m_units[r]->currentText().toStdString());
        counts.push_back(std::to_string(m_traceCounts[r]));
        projects.push_back(m_names[r]);
        versions.push_back(m_versions[r]->currentText().toStdString());
        seismic.push_back(m_chkSeismic[r]->isChecked() ? "Yes" : "No");
        poly.push_back(std::to_string(m_polygonCombos[r]->isEnabled() ? m_polygonCombos[r]->currentIndex() : 0));
        merges.push_back(m_newNames[r]->text().toStdString());
    }
    store->list_put("units", units);
    store->list_put("counts", counts);
    store->list_put("projects", projects);
    store->list_put("versions", versions);
    store->list_put("seismic", seismic);
    store->list_put("poly", poly);
    store->list_put("merges", merges);
    store->value_put(WG::ClassName, "BrenlowDirectImport_HDF5");
    if (!projects.empty())
        Tools_Qt::execute_SingleCPU(store);
}

} // namespace Velmora

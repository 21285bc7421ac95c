/*
 * Shows Brenlow projects as rows of a table and starts the task that imports the chosen ones
 * through HDF5 files. listProjects() supplies the lists of projects, buildTable() makes the
 * controls, and updaterow() checks a row again after an edit. A project is found by its row number
 * throughout, so the lists of names, labels, check boxes and combos must keep the same order.
 * launch_import() gathers the chosen rows into a DataStore and hands it to Tools_Qt to run.
 */
#include "Shared/HDF5_BrenlowImportWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Velmora {

HDF5_BrenlowImportWidget::HDF5_BrenlowImportWidget(const std::string& home)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3)
    , BrenlowImportRows(home)
{
    setStyleSheet("QSplitter::handle{background: teal;}");
    listProjects(m_projectsFolder, m_names, m_baseNames, m_hasSeismic);

    QuandorAppData& data = QuandorAppData::singleton();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    m_quandorPaths = data.quandorPathList_get();
    std::string output = data.defaults_get()->value_get("HDF5_PATH", "");
    // If the stored output path does not exist, an HDF5 folder under the first Quandor path takes
    // its place and is created: with /q as the first path that is /q/HDF5. Without a Quandor path
    // the stored text is kept, and the rows then report it as not valid.
    if (!fs.path_exists(output) && !m_quandorPaths.empty()) {
        output = m_quandorPaths.front() + "/HDF5";
        fs.path_create(output);
    }

    auto* grid = new GridLayoutWidget(3, 3);
    grid->addLabel("QuandorData path - new projects will be created here", 0, 0, Qt::AlignLeft);
    m_cmbQuandorData = grid->addComboStringList(0, 1, this, SLOT(handle_quandor_path()));
    m_cmbQuandorData->insertList(m_quandorPaths);
    m_fsOutputPath = new FileSelectorWidget_Grid(grid, 1, "HDF5 output path", false);
    // The selector gets the grid but is not added to a layout here, so it is given a parent for Qt
    // to delete it with this window.
    m_fsOutputPath->setParent(this);
    m_fsOutputPath->set_editable();
    // Set before valueChanged is connected: update_all() could otherwise reach updaterow() while
    // m_hdfLabels is still empty, as the table is built further down.
    m_fsOutputPath->m_edit->setText(Utf8::toQt(output));
    connect(m_fsOutputPath, &FileSelectorWidget_Grid::valueChanged, this, &HDF5_BrenlowImportWidget::update_all);
    addWidget(grid, 0);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setStyleSheet("QSplitter::handle{background: teal;}");
    // In a vertical splitter the first widget is the upper one, so the help text from
    // create_bottom() stands above the table from create_top(). The stretch factors 0 and 10 give
    // extra height to the table.
    splitter->addWidget(create_bottom());
    splitter->addWidget(create_top());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    addWidget(splitter, 10);

    // The first check of the rows has to wait until create_top() has filled m_hdfLabels.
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
    html.html_paragraph(helpParagraphSecond());
    html.html_paragraph(std::string("Brenlow and Quandor both use (LineNumber, PointNumber, and PointIndex) ") +
                        "to uniquely identify shots and receivers. " +
                        "Conflicts between projects can be overcome by adding shot and receiver " +
                        "line shifts to individual surveys. ");
    html.html_paragraph(helpParagraphThird());
    auto* browser = new QTextBrowser;
    browser->setHtml(Utf8::toQt(html.html_end()));
    return browser;
}

QWidget* HDF5_BrenlowImportWidget::create_top()
{
    // The lambda adds this window's own two controls to row i. It appends to m_hdfLabels and
    // m_chkSeismic, so the rows must come in ascending order for entry r to match m_names[r].
    return buildTable({"", "Status", "Project name", "Trace count", "Units", "Version", "Brenlow CSV OK?",
                       "HDF5 name OK?", "Seismic import", "Polygon limits", "Project name", "Project name OK?"},
                      m_columns, this, [this](GridLayoutWidget* grid, size_t i) {
                          // Project 0 goes to grid row 1, which leaves row 0 to the column
                          // headings.
                          const int gr = static_cast<int>(i) + 1;
                          m_hdfLabels.push_back(grid->addBlueLabel("", gr, m_colHdfName));
                          QCheckBox* seismic =
                              grid->addCheckBox("Import seismic", gr, m_colSeismic, this, SLOT(handle_import()));
                          // A project without seismic keeps a greyed check box, so that
                          // m_chkSeismic still has an entry for it and later rows do not shift.
                          if (!m_hasSeismic[i]) {
                              seismic->setText("Not available");
                              seismic->setEnabled(false);
                          }
                          m_chkSeismic.push_back(seismic);
                      });
}

// A row passes only if the common checks and the HDF5 check both hold. With output path /out and
// base name A, an existing /out/A.h5 turns the label red and fails the row; a missing /out folder
// does so too.
void HDF5_BrenlowImportWidget::updaterow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_names.size()))
        return;
    const bool common = checkCommon(row);
    const auto r = static_cast<size_t>(row);
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    bool hdfOk = false;
    const std::string output = Utf8::toStd(m_fsOutputPath->m_edit->text());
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
    finishRow(row, common && hdfOk);
}

void HDF5_BrenlowImportWidget::handle_quandor_path() { }

// Runs when the output path changes. The path is stored even if it does not exist, because the
// constructor tests it again on reading it back. The HDF5 check of every row depends on this
// folder, so all rows are checked again.
void HDF5_BrenlowImportWidget::update_all()
{
    QuandorAppData& data = QuandorAppData::singleton();
    data.defaults_get()->value_put("HDF5_PATH", Utf8::toStd(m_fsOutputPath->m_edit->text()));
    data.defaults_save();
    for (int r = 0; r < static_cast<int>(m_names.size()); ++r)
        updaterow(r);
}

void HDF5_BrenlowImportWidget::text_edited(const QString&)
{
    // sender() is valid only inside a slot that a signal has called, so it is read here and passed
    // on. The lambda lets the shared code call back into this window's own row check.
    textEditedFrom(sender(), [this](int r) { updaterow(r); });
}

void HDF5_BrenlowImportWidget::handle_import()
{
    handleImportFrom(sender(), [this](int r) { updaterow(r); });
}

void HDF5_BrenlowImportWidget::launch_import()
{
    auto store = DataStore::instance();
    store->value_put("m_lumbra_home", m_lumbraHome);
    store->value_put("m_fs_output_path", Utf8::toStd(m_fsOutputPath->m_edit->text()));
    store->value_put("m_cmbQuandorData", Utf8::toStd(m_cmbQuandorData->currentText()));
    std::vector<std::string> units, counts, projects, versions, seismic, poly, merges;
    // A chosen row adds one entry to each list, so the entries at one index describe one project.
    // If rows 0 and 2 of three are chosen, index 1 of each list stands for row 2.
    for (size_t r = 0; r < m_names.size(); ++r) {
        if (!chosen(r))
            continue;
        units.push_back(Utf8::toStd(m_units[r]->currentText()));
        counts.push_back(std::to_string(m_traceCounts[r]));
        projects.push_back(m_names[r]);
        versions.push_back(Utf8::toStd(m_versions[r]->currentText()));
        seismic.push_back(m_chkSeismic[r]->isChecked() ? "Yes" : "No");
        // A disabled polygon combo counts as index 0, whatever it shows.
        poly.push_back(std::to_string(m_polygonCombos[r]->isEnabled() ? m_polygonCombos[r]->currentIndex() : 0));
        merges.push_back(Utf8::toStd(m_newNames[r]->text()));
    }
    store->list_put("units", units);
    store->list_put("counts", counts);
    store->list_put("projects", projects);
    store->list_put("versions", versions);
    store->list_put("seismic", seismic);
    store->list_put("poly", poly);
    store->list_put("merges", merges);
    store->value_put(WG::ClassName, "BrenlowDirectImport_HDF5");
    // With no row chosen nothing is started. The lists have equal lengths, so testing one is
    // enough.
    if (!projects.empty())
        Tools_Qt::execute_SingleCPU(store);
}

} // namespace Velmora

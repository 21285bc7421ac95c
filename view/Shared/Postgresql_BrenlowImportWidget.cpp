/*
 * The constructor lists the projects, drops those that do not suit the dataset method and builds
 * the help, the directory choice and the table. The vectors of names, base names and seismic flags
 * share one row index with the row controls that the launch reads. Edits and import clicks arrive
 * in slots that pass their sender and updaterow to a shared helper, so that the row concerned can
 * be checked again. launch_import turns the chosen rows into job stores and passes them on in one
 * list.
 */
#include "Shared/Postgresql_BrenlowImportWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Velmora {

Postgresql_BrenlowImportWidget::Postgresql_BrenlowImportWidget(const std::string& home,
                                                               const std::string& datasetMethod)
    : QSplitter(Qt::Vertical)
    , BrenlowImportRows(home)
    , m_datasetMethod(datasetMethod)
{
    setStyleSheet("QSplitter::handle{background: teal;}");
    std::vector<std::string> names;
    std::vector<std::string> bases;
    std::vector<bool> seismic;
    listProjects(m_projectsFolder, names, bases, seismic);
    for (size_t i = 0; i < names.size(); ++i) {
        // In seismic mode a project without seismic gets no row. The three member vectors are
        // filled together, so that one index means the same project in each: if only the second of
        // two projects has seismic, it becomes row 0.
        if (m_datasetMethod == WG::DatasetMethod_Seismic && !seismic[i])
            continue;
        m_names.push_back(names[i]);
        m_baseNames.push_back(bases[i]);
        m_hasSeismic.push_back(seismic[i]);
    }

    // A splitter stacks its children in the order they are added, so the table comes below.
    // update_all runs last, once the names are filtered and both parts exist.
    addWidget(create_top_widget());
    addWidget(create_bottom_widget());
    update_all();
    setMinimumWidth(900);
}

QWidget* Postgresql_BrenlowImportWidget::create_help_widget()
{
    Tools_HTML html;
    html.html_header("");
    // The std::string at the front makes each + join text; two bare literals cannot be added.
    html.html_paragraph(std::string("Creating a Quandor project from a Brenlow project is a two step process.<br>") +
                        "1) The Brenlow project data (shot and receiver tables, trace table with picks, and optionally "
                        "seismic) are " +
                        "stored in an Quandor Dataset directory.<br>" +
                        "2) Quandor reads the Dataset information and generates a Quandor project");
    html.html_paragraph(helpParagraphSecond());
    html.html_paragraph(helpParagraphThird());
    auto* browser = new QTextBrowser;
    browser->setHtml(Utf8::toQt(html.html_end()));
    return browser;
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
    // Column 0 has stretch 0, so the extra width goes to the combo, where long paths need it.
    grid->gridLayout()->setColumnStretch(1, 20);
    top->boxLayout()->addSpacing(20);
    return top;
}

QWidget* Postgresql_BrenlowImportWidget::create_bottom_widget() { return create_brenlow_table_widget(); }

QWidget* Postgresql_BrenlowImportWidget::create_brenlow_table_widget()
{
    // The titles stand in the order of m_columns, whose ten indexes run from 0 to 9. A column
    // added or moved here needs the same change there.
    return buildTable({"", "Status", "Brenlow project name", "Trace count", "Units", "Version", "Brenlow CSV OK?",
                       "Polygon limits", "Quandor project name", "Quandor project name OK?"},
                      m_columns, this, {});
}

// The one check of a row: update_all calls it and the two sender slots pass it on, so a rule added
// here holds for all three.
void Postgresql_BrenlowImportWidget::updaterow(int row) { finishRow(row, checkCommon(row)); }

void Postgresql_BrenlowImportWidget::select_server() { }
void Postgresql_BrenlowImportWidget::handle_quandor_path() { }

void Postgresql_BrenlowImportWidget::update_all()
{
    for (int r = 0; r < static_cast<int>(m_names.size()); ++r)
        updaterow(r);
}

void Postgresql_BrenlowImportWidget::text_edited(const QString&)
{
    // sender() gives the edited control only while a signal runs this slot; on a plain call it
    // returns null.
    textEditedFrom(sender(), [this](int r) { updaterow(r); });
}

void Postgresql_BrenlowImportWidget::handle_import()
{
    handleImportFrom(sender(), [this](int r) { updaterow(r); });
}

void Postgresql_BrenlowImportWidget::launch_import()
{
    // Read once, so that all jobs of this launch get the same directory.
    const std::string root = Utf8::toStd(m_cmbQuandorData->currentText());
    std::vector<std::shared_ptr<DataStore>> jobs;
    // All stores are taken from the controls at the click, before the first start.
    for (size_t r = 0; r < m_names.size(); ++r) {
        if (!chosen(r))
            continue;
        auto store = DataStore::instance();
        // For a method that is neither of these two, no "seismic" key is written here, while the
        // class name below is the one for picks.
        if (m_datasetMethod == WG::DatasetMethod_Seismic)
            store->value_putBool("seismic", true);
        else if (m_datasetMethod == WG::DatasetMethod_PDS)
            store->value_putBool("seismic", false);
        store->value_put("units", Utf8::toStd(m_units[r]->currentText()));
        store->value_put("brenlow_project", m_names[r]);
        store->value_put("version", Utf8::toStd(m_versions[r]->currentText()));
        // A disabled combo keeps its index, which must not reach the job: with index 2 chosen and
        // the combo greyed, 0 is stored.
        store->value_putInt32("poly", m_polygonCombos[r]->isEnabled() ? m_polygonCombos[r]->currentIndex() : 0);
        store->value_put("quandor_project", Utf8::toStd(m_newNames[r]->text()));
        store->value_put("m_lumbra_home", m_lumbraHome);
        store->value_put("m_cmbQuandorData", root);
        store->value_put(WG::ClassName, m_datasetMethod == WG::DatasetMethod_Seismic ? "BrenlowDirectImport_Seismic"
                                                                                      : "BrenlowDirectImport_Picks");
        jobs.push_back(store);
    }
    startJobs(jobs);
}

} // namespace Velmora

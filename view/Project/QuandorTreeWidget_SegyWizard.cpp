// The data tree window's SEG-Y import wizard: one or more SEG-Y files become a set of new
// datasets spread over several data roots, optionally combined into a new merge, by the sorted
// SEG-Y import job. The wizard collects and checks the choices; the job writes the data.

#include "Project/QuandorTreeWidget.h"

#include "Project/CreationForms.h"
#include "Segy/SegyFirstSampleLabel.h"
#include "Segy/SegyMapEditorButton.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/MultiPathSelectionWidget.h"
#include "Shared/SparseGatherWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <iostream>

namespace Velmora {

// The returned page id is what QWizard reports as currentId() while that page is shown;
// segy_wizard uses it as the key under which it registers the page's check.
int QuandorTreeWidget::addPage(QWizard& wizard, QWidget* content, const QString& title)
{
    return CreationForms::addWizardPage(wizard, content, title);
}

namespace {

std::string text(QLineEdit* edit) { return Utf8::toStd(edit->text()); }
std::string text(QComboBox* combo) { return Utf8::toStd(combo->currentText()); }

// The merge fields of the first page (merge mode) or of the last page (dataset mode).
struct MergeFields {
    // In both modes addMergeRows fills these three, so name, path and units can be read after the
    // wizard closes whichever mode it ran in. The check box alone stays null in merge mode.
    QLineEdit* name = nullptr;
    ComboStringList* path = nullptr;
    QComboBox* units = nullptr;
    QCheckBox* create = nullptr; // dataset mode only
};

// The caller chooses the rows because the layouts differ. Merge mode uses 0, 2 and 3, leaving row
// 1 for the bin size; dataset mode uses 1, 2 and 3 below the check box in row 0.
void addMergeRows(GridLayoutWidget* grid, int nameRow, int pathRow, int unitsRow, MergeFields& fields)
{
    fields.name = grid->addLabelLineEdit("Merge name", "", nameRow, nullptr, nullptr);
    fields.path = CreationForms::addRootsRow(grid, pathRow);
    fields.units = CreationForms::addUnitsRow(grid, "Default units", unitsRow);
}

// The per-root dataset count typed in the wizard, for the name check: 1..100, and 1 for text that
// is not a whole number.
int childCount(const QString& typed)
{
    bool ok = false;
    // A number too large for long long also fails the conversion and so counts as 1, as does
    // "2.5".
    const long long value = typed.trimmed().toLongLong(&ok);
    if (!ok)
        return 1;
    // Clamping comes before the cast, so the value always fits an int: "0" gives 1, " 7 " gives 7
    // and "250" gives 100.
    return int(std::clamp<long long>(value, 1, 100));
}

} // namespace

void QuandorTreeWidget::merge_new_segy_wizard() { segy_wizard(true); }
void QuandorTreeWidget::dataset_newDataset_Segy_Wizard() { segy_wizard(false); }

namespace {

// A wizard whose pages may refuse Next (or Finish) with a check that tells the user why.
class CheckedWizard : public QWizard {
public:
    // The key is the page id that addPage returned. A page without an entry is not held back by
    // this class.
    std::map<int, std::function<bool()>> m_checks;
    bool validateCurrentPage() override
    {
        const auto check = m_checks.find(currentId());
        // The middle test skips an empty function, since calling one would throw. The message to
        // the user is left to the check itself, which only reports whether the wizard may go on.
        if (check != m_checks.end() && check->second && !check->second())
            return false;
        // The base class still has its say, so a page's own validation keeps working beside the
        // registered check.
        return QWizard::validateCurrentPage();
    }
};

} // namespace

void QuandorTreeWidget::segy_wizard(bool isMerge)
{
    // The wizard stays in scope for the whole method because its pages hold the fields that are
    // read after exec() returns. Merge mode shows merge, files, options and sparse gathers;
    // dataset mode drops the first page and ends with the optional merge page.
    CheckedWizard wizard;
    MergeFields merge;
    QLineEdit* mergeBinSize = nullptr;
    if (isMerge) {
        auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
        addMergeRows(grid, 0, 2, 3, merge);
        mergeBinSize = grid->addLabelLineEdit("Bin size", "200", 1, nullptr, nullptr);
        box->addStretch(10);
        addPage(wizard, box, "Merge name/location");
    }

    auto* filesBox = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* mapGrid = new GridLayoutWidget(3, 3);
    auto* headerMap = new FileSelectorWidget_Grid(mapGrid, 0, "Header map", true);
    headerMap->setParent(mapGrid);
    // The map saved in the editor comes back into the field when the editor closes.
    filesBox->addWidget(new SegyMapEditorButton(headerMap->m_edit), 0);
    filesBox->addSpacing(20);
    filesBox->addWidget(mapGrid, 0);
    filesBox->addSpacing(20);
    auto* files = new MultiFileSelectionWidget("Select SEG-Y files");
    files->m_filter = "SEGY files (*.sgy *.segy);; All files (*.*)";
    filesBox->addWidget(new SegyFirstSampleLabel(headerMap->m_edit, files), 0);
    filesBox->addWidget(files, 50);
    const int filesPage = addPage(wizard, filesBox, "SEG-Y file selection");
    // Next on the file page checks the map and the files there: a refusal keeps the page and
    // everything entered on it.
    wizard.m_checks[filesPage] = [&] {
        return CreationForms::prestackMapAccepted(&wizard, text(headerMap->m_edit)) &&
               CreationForms::segyFilesAccepted(&wizard, files->selected_std());
    };

    auto* options = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = options->addGridLayoutWidget(0, 3, 3);
    // The shared options begin at row 0 in merge mode and at row 2 in dataset mode, where dataset
    // name and bin size take rows 0 and 1. The last check box therefore sits in row 5 or row 7.
    const int r = isMerge ? 0 : 2;
    QLineEdit* datasetName = nullptr;
    // In merge mode this is the field from the first page; in dataset mode it is replaced just
    // below. Either way the request later reads the bin size through this one pointer.
    QLineEdit* binSize = mergeBinSize;
    if (!isMerge) {
        datasetName = grid->addLabelLineEdit("Dataset name", "", 0, nullptr, nullptr);
        binSize = grid->addLabelLineEdit("Bin size", "200", 1, nullptr, nullptr);
    }
    QLineEdit* perRoot = grid->addLabelLineEdit("Dataset count per QuandorData directory", "5", r, nullptr, nullptr);
    QLineEdit* maxTime = grid->addLabelLineEdit("Dataset maximum time (ms)", "2000", r + 1, nullptr, nullptr);
    QLineEdit* digi = grid->addLabelLineEdit("Daaset sample interval (ms)", "4", r + 2, nullptr, nullptr);
    QCheckBox* verbose = grid->addCheckBox("Verbose console print", r + 3, 1, nullptr, nullptr);
    verbose->setChecked(true);
    QCheckBox* log = grid->addCheckBox("Generate import log", r + 4, 1, nullptr, nullptr);
    QCheckBox* threaded = grid->addCheckBox("Use multithreaded import", r + 5, 1, nullptr, nullptr);
    threaded->setChecked(true);
    auto* roots = new MultiPathSelectionWidget("Select one or more QuandorData directories", false, false);
    roots->list_insert(QuandorAppData::singleton().quandorPathList_get());
    options->addWidget(roots, 10);
    options->addSpacing(20);
    std::vector<std::string> paragraphs = {
        "The seismic data will be evenly distributed among a number of datasets.",
        "The total number of datasets created will be the number of QuandorData directories selected times the "
        "Dataset count per directory"};
    options->addTextBrowser(paragraphs, 6);
    options->setMinimumHeight(600);
    addPage(wizard, options, "Dataset generation options");

    auto* sparse = new SparseGatherWidget;
    auto* sparseBox = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    sparseBox->addWidget(sparse, 10);
    addPage(wizard, sparseBox, "Sparse CMP gather generation");

    if (!isMerge) {
        auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        GridLayoutWidget* mergeGrid = box->addGridLayoutWidget(0, 3, 3);
        merge.create = mergeGrid->addCheckBox("Create Merge using new datasets", 0, 1, nullptr, nullptr);
        addMergeRows(mergeGrid, 1, 2, 3, merge);
        box->addStretch(10);
        addPage(wizard, box, "Optional Merge creation");
    }

    if (wizard.exec() != 1)
        return;

    const QString title = "Cannot import SEGY";
    const std::string dictionaryFile = text(headerMap->m_edit);
    // The map and the files passed when Next was pressed on their page, but they lie on disk and
    // may have changed while the later pages were filled in, so both are tested once more.
    if (!CreationForms::prestackMapAccepted(this, dictionaryFile))
        return;
    const std::vector<std::string> selectedRoots = roots->list_selected();
    if (selectedRoots.empty()) {
        QMessageBox::critical(this, title, "Must select at least one path");
        return;
    }
    const std::vector<std::string> segyFiles = files->selected_std();
    if (!CreationForms::segyFilesAccepted(this, segyFiles))
        return;
    // The check box exists only in dataset mode; testing isMerge first keeps the null pointer from
    // being dereferenced in merge mode.
    const bool createMerge = isMerge || merge.create->isChecked();
    // In merge mode the merge name also serves as the base name of the new datasets, which is why
    // that mode has no dataset name field.
    const std::string baseName = isMerge ? text(merge.name) : text(datasetName);
    // The merge name is tested only when a merge will be made, so in dataset mode it may stay
    // empty as long as the box is not ticked.
    if (!folderNameAccepted(this, baseName, title) ||
        (createMerge && !folderNameAccepted(this, text(merge.name), title)))
        return;

    const int mode = isMerge ? 1 : 0;
    std::cout << "segy_wizard " << mode << std::endl;
    auto store = DataStore::instance();
    sparse->prepTree(store);
    store->value_put("DatasetName", baseName);
    store->value_put("Dictionary", dictionaryFile);
    store->list_put("Files", segyFiles);
    store->list_put("QuandorDataPaths", selectedRoots);
    store->value_putBool("chkIgnoreBadCoords", true);
    store->value_putBool("chkThreads", true);
    store->value_putBool("chkCompressed", true);
    store->value_put("leMaxTime", text(maxTime));
    store->value_put("leDigi", text(digi));
    store->value_put("leSize", text(binSize));
    store->value_put("leChildCount", text(perRoot));
    std::cout << "segy_wizard 2 " << mode << std::endl;
    store->value_putBool("chkMultiThreaded", threaded->isChecked());
    store->value_putBool("chkVerbosePrint", verbose->isChecked());
    store->value_putBool("chkCreateLog", log->isChecked());
    store->value_putBool("chkCreateMerge", createMerge);
    // The merge name, path and units are sent in every case; "chkCreateMerge" tells whether a
    // merge was asked for.
    store->value_put("leMergeName", text(merge.name));
    store->value_put("cmbMergePath", text(merge.path));
    store->value_put(WG::Units, text(merge.units));
    store->value_put(WG::ClassName, "SegyImportSorted");
    std::cout << "segy_wizard 3 " << mode << std::endl;
    std::cout << "QuandorTreeWidget dataset import, prior execute" << std::endl;

    const int perRootCount = childCount(perRoot->text());
    // With two roots and a count of 5 the total is 10. The numbering runs on across the roots, so
    // the first gets _1_of_10 to _5_of_10 and the second _6_of_10 to _10_of_10.
    const int total = perRootCount * int(selectedRoots.size());
    int number = 0;
    for (const std::string& root : selectedRoots) {
        for (int k = 0; k < perRootCount; ++k) {
            ++number;
            std::string name = baseName;
            // A single dataset keeps the plain base name. This naming has to agree with the
            // folders the import makes, or the test below would look for the wrong ones.
            if (total != 1) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "_%d_of_%d", number, total);
                name += buffer;
            }
            std::cout << "dataset_newDataset_Segy_Wizard " << " dataset_number " << number << " quandorDataPath "
                      << root << " childName " << name << std::endl;
            // The first clash ends the command. No job has been started yet, so no dataset is
            // created when any one of the names is taken.
            if (DPM::dataset_exists(root, name)) {
                QMessageBox::critical(this, title, "Dataset already exists");
                return;
            }
        }
    }
    if (createMerge && mergeExists(text(merge.path), text(merge.name))) {
        QMessageBox::critical(this, title, "Merge already exists");
        return;
    }
    // The request is handed over only here, after the dataset names and, when wanted, the merge
    // name have been found free.
    Tools_Qt::execute_SingleCPU(store);
    std::cout << "QuandorTreeWidget dataset import, after execute" << std::endl;
}

} // namespace Velmora

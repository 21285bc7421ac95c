/*
 * Builds the rows, lists and forms used to create projects, and checks the entries before anything
 * is made on disk. The image forms are built base first: the base constructor makes the
 * instructions, the field grid and the list of data roots, and the derived constructor then fills
 * the grid row by row. After the dialog is accepted, readGrid() or readSource() turns the chosen
 * files into objects. Only then should newImageProjectFolder() be called, the one function here
 * that writes to disk. Refused input is reported in a message box and comes back as false, null or
 * an empty string.
 */
#include "Project/CreationForms.h"

#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <string>

namespace Velmora::CreationForms {

int addWizardPage(QWizard& wizard, QWidget* content, const QString& title)
{
    // The page is created without a parent because addPage() hands it to the wizard, which then
    // owns it. The layout installs itself on the page and takes the content in.
    auto* page = new QWizardPage;
    page->setTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(content, 10);
    return wizard.addPage(page);
}

ComboStringList* addRootsRow(GridLayoutWidget* grid, int row)
{
    // The roots are listed as configured, with no test that they exist, unlike addRootsList()
    // below.
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    return grid->addLabelComboStringList("QuandorData path", row, roots, nullptr, nullptr);
}

QComboBox* addUnitsRow(GridLayoutWidget* grid, const QString& label, int row)
{
    QComboBox* units = grid->addLabelCombo(label, row, nullptr, nullptr);
    // The start window passes on the chosen text and not the index, so these two words are data as
    // well as labels.
    units->addItems({"Feet", "Meters"});
    return units;
}

QListWidget* addRootsList(BoxLayoutWidget* box, int stretch)
{
    box->addLabel("Select a QuandorData directory", 1, Qt::AlignCenter);
    auto* roots = new QListWidget;
    roots->setMinimumHeight(60);
    roots->setSelectionMode(QAbstractItemView::SingleSelection);
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // Roots that are missing on disk, such as an unplugged drive, are skipped. The list can
    // therefore be empty and no item is made current here, which is why newImageProjectFolder()
    // tests for a current item.
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get())
        if (fs.path_exists(root))
            roots->addItem(Utf8::toQt(root));
    box->addWidget(roots, stretch);
    return roots;
}

ImageProjectForm::ImageProjectForm(const std::vector<const char*>& instructions, int rootsStretch)
{
    // box is the outermost widget and the one handed to the dialog. The derived forms use box and
    // grid in their own constructors, so both must be set here.
    box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* help = new QListWidget;
    help->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* line : instructions)
        help->addItem(line);
    box->addWidget(help, 10);
    grid = new GridLayoutWidget(3, 3);
    box->addWidget(grid, 0);
    roots = addRootsList(box, rootsStretch);
}

CsvImageForm::CsvImageForm() : ImageProjectForm(csvGridInstructions(), 10)
{
    // The base constructor has already run, so grid and box are valid. The numbers are grid rows,
    // and each field needs a row of its own.
    name = grid->addLabelLineEdit("Project name", "", 0, nullptr, nullptr);
    units = addUnitsRow(grid, "Project units", 1);
    gridFile = new FileSelectorWidget_Grid(grid, 2, "Grid file", true);
    gridFile->setParent(box);
}

std::shared_ptr<Grid3D> CsvImageForm::readGrid(QWidget* parent)
{
    // The path is tested first, so a missing file gets its own message instead of being reported
    // as an unreadable grid.
    const std::string file = Utf8::toStd(gridFile->m_edit->text());
    if (!QuandorFileSystem::singleton().file_exists(file)) {
        QMessageBox::critical(parent, "Cannot create project", "Must select grid file");
        return nullptr;
    }
    // A grid that does not import makes no project folder.
    auto grid = std::make_shared<Grid3D>();
    // Both tests are needed: an import may report success and still leave a grid without inlines
    // or crosslines.
    if (!grid->importCSV(file, true) || !gridUsable(grid)) {
        QMessageBox::critical(parent, "Cannot create project", "Grid could not be read");
        return nullptr;
    }
    return grid;
}

SegyImageForm::SegyImageForm(bool isVelocity)
    : ImageProjectForm(segyGridInstructions(), 3), velocity(isVelocity)
{
    // The velocity flag is set in the initializer list, so the labels below can already depend on
    // it. Both variants have the same fields in the same rows and differ only in wording.
    name = grid->addLabelLineEdit("Image project name", "", 0, nullptr, nullptr);
    units = addUnitsRow(grid, "Project units", 1);
    mapFile = new FileSelectorWidget_Grid(grid, 2, "SEGY dictionary file", true);
    mapFile->setParent(box);
    segyFile = new FileSelectorWidget_Grid(grid, 3, "SEGY file", true);
    segyFile->setParent(box);
    volume = grid->addLabelLineEdit(velocity ? "Imported velocity name" : "Imported stack name", "DefaultStack", 4,
                                    nullptr, nullptr);
    type = grid->addLabelCombo("Stack type", 5, nullptr, nullptr);
    type->addItems({"Depth", "Time"});
    first = grid->addLabelLineEdit(velocity ? "First depth" : "First sample time (or depth)", "0", 6, nullptr, nullptr);
    interval = grid->addLabelLineEdit("Sample interval", "4", 7, nullptr, nullptr);
}

bool SegyImageForm::readSource(QWidget* parent)
{
    // Each call starts with a new dictionary and a new Segy object, so nothing from an earlier
    // attempt remains. The result of reading the map is judged by its post-stack entries.
    dictionary = SegyDictionary::instance();
    dictionary->readCSV(Utf8::toStd(mapFile->m_edit->text()));
    if (!dictionary->hasPostStackEntries()) {
        QMessageBox::critical(parent, velocity ? "Cannot import velocity field" : "Cannot import stack",
                              "SEGY dictionary must have post stack entries");
        return false;
    }
    const std::string path = Utf8::toStd(segyFile->m_edit->text());
    segy = Segy::instance();
    // The file name is set only for a path that exists. The test below then turns away an empty
    // path before asking fileOkay() about the file.
    if (!path.empty() && QuandorFileSystem::singleton().file_exists(path))
        segy->setFileName(path);
    if (path.empty() || !segy->fileOkay()) {
        QMessageBox::critical(parent, "Cannot import SEGY", "Must select a valid SEGY file");
        return false;
    }
    return true;
}

// The last two arguments are the limits and the second equals the field's initial text. An entry
// of 250000 comes back as 100000. The method can be const because it changes the line edit and not
// the form's own members.
double SegyImageForm::firstSample() const { return Tools_Qt::getDoubleLimits(first, 0, -100000, 100000); }
// The lower limit keeps the interval above zero: an entry of 0 becomes 0.0001.
double SegyImageForm::sampleInterval() const { return Tools_Qt::getDoubleLimits(interval, 4, 0.0001, 100000); }

const std::vector<const char*>& csvGridInstructions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries holding a single space show as blank lines in the list.
    static const std::vector<const char*> lines = {
        "The CSV grid file should have the format", " ", "Inline #1, Crossline #1, Easting #1, Northing #1",
        "Inline #2, Crossline #2, Easting #2, Northing #2", "Inline #3, Crossline #3, Easting #3, Northing #3",
        "Inline #4, Crossline #4, Easting #4, Northing #4", " ", "The order of the points does not matter.",
        "Only three points are needed."};
    return lines;
}

const std::vector<const char*>& segyGridInstructions()
{
    // A static list like the one above, kept for the same reason. The texts are split by hand to
    // fit the width of the list, so one sentence can span two entries.
    static const std::vector<const char*> lines = {
        "The SEGY dictionary should define these headers:", " ", "Trace, Inline", "Trace, Crossline", "Trace, CdpX",
        "Trace, CdpY", "Trace, TraceCode (optional)", " ", "The grid will be extracted from the headers.",
        "The traces do not need to be in any particular order", " ",
        "If (Trace,TraceCode) is defined then only traces with ", "TraceCode = 1 will be imported", " ",
        "Additional header data may be imported - simply define ", "(Trace, Headername) in the dictionary "};
    return lines;
}

bool prestackMapAccepted(QWidget* parent, const std::string& mapFile)
{
    auto dictionary = SegyDictionary::instance();
    // The missing entries alone decide the outcome. Why they are missing is worked out further
    // down, just for the message.
    dictionary->readCSV(mapFile);
    const std::vector<std::string> missing = dictionary->missingPreStackEntries();
    if (missing.empty())
        return true;
    const QStringList names = Utf8::toQt(missing);
    // The order of the cases matters: an empty path is named first, then a file that does not
    // exist, and only a file that is there is said to lack entries.
    const QString which = mapFile.empty() ? QString("No header map is selected.")
        : !QuandorFileSystem::singleton().file_exists(mapFile)
        ? QString("The header map %1 does not exist.").arg(Utf8::toQt(mapFile))
        : QString("The header map %1 lacks entries.").arg(Utf8::toQt(mapFile));
    QMessageBox::critical(parent, "Cannot import SEGY",
                          which + "\nSEGY dictionary must have prestack entries: " + names.join(", ") +
                              ".\nMake or open a map with \"Open SEG-Y dictionary editor\" (\"New\" gives them all).");
    return false;
}

bool segyFilesAccepted(QWidget* parent, const std::vector<std::string>& files)
{
    if (!files.empty())
        return true;
    QMessageBox::critical(parent, "Cannot import SEGY", "Must select at least one SEGY file");
    return false;
}

std::string newImageProjectFolder(QWidget* parent, QListWidget* roots, QLineEdit* nameEdit, const QString& badName)
{
    const QString title = "Cannot create project";
    const std::string name = Utf8::toStd(nameEdit->text());
    // The length is taken from the QString and not from the UTF-8 copy. A single é has size 1 here
    // but takes 2 bytes in UTF-8, so counting bytes would let it pass.
    if (nameEdit->text().size() < 2) {
        QMessageBox::critical(parent, title, "Must enter name");
        return "";
    }
    QListWidgetItem* current = roots->currentItem();
    // The null test has to come first, since the list may have no current item.
    if (!current || current->text().size() <= 2) {
        QMessageBox::critical(parent, title, "Must select QuandorData directory");
        return "";
    }
    // The name becomes one folder level below Images, so it must be valid as such before it is
    // joined to the path.
    if (!QuandorFileSystem::name_valid(name)) {
        QMessageBox::critical(parent, title, badName);
        return "";
    }
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string images = DPM::path_QuandorSubPath(Utf8::toStd(current->text()), "Images");
    if (images.empty())
        return "";
    const std::string folder = images + "/" + name;
    // An existing folder is refused before path_create() is reached, so a new project never takes
    // over the files of an old one. With root /data and name North the path tested is
    // /data/Images/North.
    if (fs.path_exists(folder)) {
        QMessageBox::critical(parent, title, "Project already exists");
        return "";
    }
    // The path is returned only if the folder was really made, so a result that is not empty means
    // the caller can write into it.
    return fs.path_create(folder) ? folder : "";
}

bool gridUsable(const std::shared_ptr<Grid3D>& grid)
{
    // The null test guards the member reads after it. Counts of zero are refused even when the
    // grid calls itself valid.
    return grid && grid->m_valid && grid->m_inlineCount > 0 && grid->m_crosslineCount > 0;
}

} // namespace Velmora::CreationForms

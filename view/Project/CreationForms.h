#pragma once

// Pieces that the creation dialogs of the start window and of the data tree window share: the
// data-root and units rows, the image-project form (instructions, fields, the existing data
// roots) with its instruction texts, and the check of a grid read for a new image project.

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;
class QWizard;

namespace Velmora {

class BoxLayoutWidget;
class ComboStringList;
class FileSelectorWidget_Grid;
class Grid3D;
class GridLayoutWidget;
class Segy;
class SegyDictionary;

namespace CreationForms {

// A wizard page of that title holding the content with stretch 10; its index.
int addWizardPage(QWizard& wizard, QWidget* content, const QString& title);

// "QuandorData path": the data roots in list order, the first current.
ComboStringList* addRootsRow(GridLayoutWidget* grid, int row);
// A units choice of "Feet" and "Meters", in this order.
QComboBox* addUnitsRow(GridLayoutWidget* grid, const QString& label, int row);

// The data roots that exist, under the label "Select a QuandorData directory"; single selection.
QListWidget* addRootsList(BoxLayoutWidget* box, int stretch);

// A read-only list of instructions above a grid of fields, and the data roots that exist below
// under "Select a QuandorData directory" (single selection).
struct ImageProjectForm {
    BoxLayoutWidget* box = nullptr;
    GridLayoutWidget* grid = nullptr;
    QListWidget* roots = nullptr;

    ImageProjectForm(const std::vector<const char*>& instructions, int rootsStretch);
};

// The form of an image project made from a CSV grid file.
struct CsvImageForm : ImageProjectForm {
    CsvImageForm();
    // The grid of the chosen file; null after the box that says why (no file, or no usable grid).
    std::shared_ptr<Grid3D> readGrid(QWidget* parent);

    QLineEdit* name = nullptr;
    QComboBox* units = nullptr;
    FileSelectorWidget_Grid* gridFile = nullptr;
};

// The form of an image project made from a post-stack SEG-Y stack or velocity volume, and the
// checked source it names: a map with the post-stack entries and a SEG-Y file that opens.
struct SegyImageForm : ImageProjectForm {
    explicit SegyImageForm(bool velocity);
    // False after the box that says why; else dictionary and segy hold the opened source.
    bool readSource(QWidget* parent);
    // The first sample and the interval, clamped and written back into their fields.
    double firstSample() const;
    double sampleInterval() const;

    bool velocity;
    QLineEdit* name = nullptr;
    QComboBox* units = nullptr;
    FileSelectorWidget_Grid* mapFile = nullptr;
    FileSelectorWidget_Grid* segyFile = nullptr;
    QLineEdit* volume = nullptr;
    QComboBox* type = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* interval = nullptr;
    std::shared_ptr<SegyDictionary> dictionary;
    std::shared_ptr<Segy> segy;
};

const std::vector<const char*>& csvGridInstructions();
const std::vector<const char*>& segyGridInstructions();

// The checks of every SEG-Y import form, each with its "Cannot import SEGY" box: a header-word map
// file with the pre-stack entries, and at least one SEG-Y file.
bool prestackMapAccepted(QWidget* parent, const std::string& mapFile);
bool segyFilesAccepted(QWidget* parent, const std::vector<std::string>& files);

// The folder of a new image project under "<data root>/Images", made here; "" after the box that
// says why not (a name under 2 characters, no data root chosen, a name that is not one folder
// name, given badName as its text, or a project that exists).
std::string newImageProjectFolder(QWidget* parent, QListWidget* roots, QLineEdit* name, const QString& badName);

// A grid that was read and spans at least one inline and one crossline.
bool gridUsable(const std::shared_ptr<Grid3D>& grid);

} // namespace CreationForms

} // namespace Velmora

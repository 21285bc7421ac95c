// The image project manager's three SEG-Y imports: gathers (a job in the runner), stacks and
// velocities (the project's own imports, on the interface thread). Each dialog checks the header
// map, the SEG-Y file and the volume name before anything is started or written.

#include "Imaging/ImageProjectManagerWidget.h"

#include "Imaging/ImageVolumeNames.h"
#include "Imaging/Project_Image.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

#include <memory>
#include <vector>

namespace Velmora {

namespace {

// The import form: hint lines, the two file rows and the rows after them.
struct ImportForm {
    BoxLayoutWidget* content = nullptr;
    GridLayoutWidget* grid = nullptr;
    std::unique_ptr<FileSelectorWidget_Grid> dictionary;
    std::unique_ptr<FileSelectorWidget_Grid> segy;
    QLineEdit* name = nullptr;
    QComboBox* units = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* interval = nullptr;
    QLineEdit* decimation = nullptr;

    ImportForm(const std::vector<QString>& hints, const QString& nameLabel, const QString& nameText,
               const QString& unitsLabel, const QString& intervalLabel, bool withDecimation)
    {
        content = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
        auto* list = new QListWidget();
        list->setSelectionMode(QAbstractItemView::NoSelection);
        for (const QString& line : hints)
            list->addItem(line);
        content->addWidget(list, 10);
        grid = content->addGridLayoutWidget(0, 3, 3);
        dictionary = std::make_unique<FileSelectorWidget_Grid>(grid, 0, "SEGY dictionary file", true);
        segy = std::make_unique<FileSelectorWidget_Grid>(grid, 1, "SEGY file", true);
        name = grid->addLabelLineEdit(nameLabel, nameText, 2, nullptr, nullptr);
        units = grid->addLabelCombo(unitsLabel, 3, nullptr, nullptr);
        units->addItem("Depth");
        units->addItem("Time");
        first = grid->addLabelLineEdit("First sample time (or depth)", "0", 4, nullptr, nullptr);
        interval = grid->addLabelLineEdit(intervalLabel, "4", 5, nullptr, nullptr);
        if (withDecimation)
            decimation = grid->addLabelLineEdit("Output decimation", "1", 6, nullptr, nullptr);
    }

    std::string dictionaryPath() const { return Utf8::toStd(dictionary->m_edit->text()); }
    std::string segyPath() const { return Utf8::toStd(segy->m_edit->text()); }
};

const std::vector<QString>& velocityHints()
{
    static const std::vector<QString> lines = {
        "The SEGY dictionary should define these headers:", " ", "Trace, Inline", "Trace, Crossline",
        "Trace, TraceCode (optional)", " ", "If (Trace,TraceCode) is defined then only traces with ",
        "TraceCode = 1 will be imported"};
    return lines;
}

std::vector<QString> gatherHints()
{
    return {"The SEGY dictionary should define these headers:",
            " ",
            "Trace, Inline",
            "Trace, Crossline",
            "Trace, Angle",
            "Trace, Azimuth",
            "Trace, TraceCode (optional)",
            " ",
            "If (Trace,TraceCode) is defined then only traces with ",
            "TraceCode = 1 will be imported"};
}

std::vector<QString> stackHints()
{
    std::vector<QString> lines = velocityHints();
    for (const char* line : {" ", "Additional header data may be imported - simply define ",
                             "(Trace, Headername) in the dictionary "})
        lines.push_back(line);
    return lines;
}

// Whether the map defines every listed "Trace" word.
bool defines(const std::string& mapPath, const std::vector<const char*>& columns)
{
    auto map = SegyDictionary::instance();
    map->readCSV(mapPath);
    for (const char* column : columns)
        if (!map->exists("Trace", column))
            return false;
    return true;
}

// Whether the SEG-Y file opens with its headers read; the reader is only for the check.
bool segyValid(const std::string& path)
{
    auto segy = Segy::instance();
    segy->setFileName(path);
    return segy->fileOkay() && !segy->m_fileName.empty();
}

// The dialog owns the form's widgets: the caller keeps it while it reads them.
std::unique_ptr<WidgetDialog> runDialog(const QString& title, ImportForm& form)
{
    auto dialog = std::make_unique<WidgetDialog>(nullptr, title, form.content, true);
    dialog->exec();
    if (!dialog->m_accepted)
        dialog.reset();
    return dialog;
}

} // namespace

void ImageProjectManagerWidget::gather_new_segy()
{
    ImportForm form(gatherHints(), "Gather name", "", "Units", "Sample interval", false);
    const auto dialog = runDialog("Import gathers", form);
    if (!dialog)
        return;
    const char* title = "Cannot import SEGY";
    if (!defines(form.dictionaryPath(), {"Inline", "Crossline", "Angle", "Azimuth"})) {
        QMessageBox::critical(this, title, "SEGY dictionary must have inline/crossline");
        return;
    }
    if (!segyValid(form.segyPath())) {
        QMessageBox::critical(this, title, "Must select a valid SEGY file");
        return;
    }
    const std::string name = Utf8::toStd(form.name->text());
    if (!ImageVolumeNames::valid(this, title, name) ||
        !ImageVolumeNames::replaceAllowed(this, title, "gather set", name, m_project->gather_list()))
        return;
    auto store = DataStore::instance();
    store->value_put("ClassName", "Image_Gather_Import_Segy");
    store->value_put("Image_Name", m_project->m_name);
    store->value_put("Name", name);
    store->value_put("QuandorPath", m_project->m_root);
    store->value_put("VolumeType", Utf8::toStd(form.units->currentText()));
    store->value_put("Sample0", Utf8::toStd(form.first->text()));
    store->value_put("SampleInterval", Utf8::toStd(form.interval->text()));
    store->value_put("DictionaryFileName", form.dictionaryPath());
    store->value_put("SegyFileName", form.segyPath());
    Tools_Qt::execute_SingleCPU(store);
}

void ImageProjectManagerWidget::stack_new_segy()
{
    ImportForm form(stackHints(), "Stack name", "DefaultStack", "Stack type", "Sample interval", false);
    const auto dialog = runDialog("Import stack", form);
    if (!dialog)
        return;
    if (!defines(form.dictionaryPath(), {"Inline", "Crossline"})) {
        QMessageBox::critical(this, "Cannot import stack", "SEGY dictionary must have post stack entries");
        return;
    }
    if (!segyValid(form.segyPath())) {
        QMessageBox::critical(this, "Cannot import SEGY", "Must select a valid SEGY file");
        return;
    }
    const std::string name = Utf8::toStd(form.name->text());
    if (!ImageVolumeNames::valid(this, "Cannot import stack", name) ||
        !ImageVolumeNames::replaceAllowed(this, "Cannot import stack", "stack", name, m_project->stack_list()))
        return;
    const double first = Tools_Qt::getDoubleLimits(form.first, 0, -100000, 100000);
    const double interval = Tools_Qt::getDoubleLimits(form.interval, 4, 0.0001, 100000);
    m_project->stack_import_segy(form.segyPath(), form.dictionaryPath(), Utf8::toStd(form.units->currentText()),
                                 name, first, interval);
    stack_reload();
}

void ImageProjectManagerWidget::velocity_new_segy()
{
    ImportForm form(velocityHints(), "Velocity name", "", "Units", "Input sample interval", true);
    const auto dialog = runDialog("Import velocity field", form);
    if (!dialog)
        return;
    if (!defines(form.dictionaryPath(), {"Inline", "Crossline"})) {
        QMessageBox::critical(this, "Cannot import velocity", "SEGY dictionary must have inline/crossline");
        return;
    }
    if (!segyValid(form.segyPath())) {
        QMessageBox::critical(this, "Cannot import SEGY", "Must select a valid SEGY file");
        return;
    }
    const std::string name = Utf8::toStd(form.name->text());
    if (!ImageVolumeNames::valid(this, "Cannot import velocity", name) ||
        !ImageVolumeNames::replaceAllowed(this, "Cannot import velocity", "velocity", name,
                                          m_project->velocity_list()))
        return;
    const double first = Tools_Qt::getDoubleLimits(form.first, 0, -100000, 100000);
    const double interval = Tools_Qt::getDoubleLimits(form.interval, 4, 0.0001, 100000);
    const int decimation = Tools_Qt::getIntLimits(form.decimation, 1, 1, 100);
    m_project->velocity_import_segy(form.segyPath(), form.dictionaryPath(), Utf8::toStd(form.units->currentText()),
                                    name, first, interval, decimation);
    velocity_reload();
}

} // namespace Velmora

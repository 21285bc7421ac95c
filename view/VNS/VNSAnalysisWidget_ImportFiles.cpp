// Imports of the VNS analysis window from files: a SEG-Y velocity volume read with a header-word
// map, scattered (x, y, z, v) points of a text file, and SimpleVolume files. Each file is read on
// a worker, then the model (or its new copy) is filled through runEdit.

#include "Shared/Utf8.h"
#include "VNS/VNSAnalysisWidget.h"

#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SimpleVolume.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/WidgetDialog.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace Velmora {

namespace {

// The format must hold one conversion that takes a double, such as "%f". The text is cut at 127
// characters, since snprintf keeps the last of the 128 bytes for the terminator.
std::string formatted(const char* format, double v)
{
    char text[128];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Puts s in place of the first "%s" without going through printf, so a long path is not cut at a
// buffer's end and a '%' within it stays as it is. The format must hold "%s": without one, find
// gives npos and replace throws std::out_of_range.
std::string formatted(const char* format, const std::string& s)
{
    return std::string(format).replace(std::string(format).find("%s"), 2, s);
}

// Has a name of its own because an int given to formatted would turn into a double there and no
// longer match "%d".
std::string formattedInt(const char* format, int v)
{
    char text[128];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void cannotImport(const char* text) { QMessageBox::critical(nullptr, "Cannot import", text); }

// The attribute combo of the imports; editable ones accept a new name.
template <class Grid> ComboStringList* attributeCombo(Grid& grid, TomoVNS& model, int row, bool editable)
{
    // Works for both grid classes the dialogs use, the group box and the plain grid, as both have
    // addLabelComboStringList. The list is taken when the dialog is built.
    std::vector<std::string> names = model.threeD_List();
    ComboStringList* combo = grid.addLabelComboStringList("Select attribute", row, names, nullptr, nullptr);
    // The SEG-Y import passes false, so it can fill just an attribute the model lists; the ASCII
    // and SimpleVolume imports pass true.
    combo->setEditable(editable);
    return combo;
}

} // namespace

// ---- SEG-Y ------------------------------------------------------------------------------------

VNSAnalysisWidget::SegyLengths VNSAnalysisWidget::segyLengths(double nodeSpacing, double sampleSpacing,
                                                              double horizontal, double vertical)
{
    // The bin comes first because the horizontal limits are multiples of the clamped bin, not of
    // the raw node spacing. With nodes 50 apart, samples 2 apart and scalars of 200 and 20, the
    // bin is 50, the horizontal length stays 200 (limits 5 to 1000) and the vertical one drops to
    // 10 (limits 0.2 to 10). With nodes 1 apart the bin becomes 5 and a horizontal 200 drops to
    // 100. sampleSpacing must not be negative, or the vertical limits would be in reverse order,
    // which std::clamp does not allow.
    SegyLengths l;
    l.bin = std::clamp(nodeSpacing, 5.0, 2000.0);
    l.horizontal = std::clamp(horizontal, 0.1 * l.bin, 20 * l.bin);
    l.vertical = std::clamp(vertical, 0.1 * sampleSpacing, 5 * sampleSpacing);
    return l;
}

// Runs in three stages: the dialog's values are taken and checked here, segyScan fills the
// interpolator from the traces on a worker, and the edit then blends the interpolator into the
// chosen layers. A cancelled dialog, files that do not open or layers in the wrong order end it
// before anything is read or changed.
void VNSAnalysisWidget::menu_Import_SEGY()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("SegyImport"), 0);
    SegyFiles files(content, "SEG-Y file selection");

    GridLayoutGroupBox* layers = content->addGridLayoutGroupBox("Layer modification options", 0, 3, 3);
    ComboStringList* attribute = attributeCombo(*layers, *m_model, 0, false);
    std::vector<std::string> depths = m_model->depth_List();
    ComboStringList* layer1 = layers->addLabelComboStringList("First layer to modify", 1, depths, nullptr, nullptr);
    QLineEdit* percent1 = layers->addLabelLineEdit("Percent replacement at first layer", "100.0", 2, nullptr, nullptr);
    ComboStringList* layer2 = layers->addLabelComboStringList("Second layer to modify", 3, depths, nullptr, nullptr);
    // Starts the second layer at the last depth, so that the range can reach the bottom of the
    // model without further choice.
    layer2->setCurrentIndex(layer2->count() - 1);
    QLineEdit* percent2 = layers->addLabelLineEdit("Percent replacement at second layer", "100.0", 4, nullptr, nullptr);

    GridLayoutGroupBox* scalars = content->addGridLayoutGroupBox("Interpolation scalars", 0, 3, 3);
    QLineEdit* horizontal = scalars->addLabelLineEdit("Horizontal scalar (ft/m)", "200.0", 0, nullptr, nullptr);
    QLineEdit* vertical = scalars->addLabelLineEdit("Vertical scalar (ft/m)", "20.0", 1, nullptr, nullptr);

    WidgetDialog dialog(nullptr, "Import from SEGY file", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Must come before the lines below, which take the elevation, the sample interval and both
    // paths from what it leaves in files.
    files.read();
    const double top = files.top;
    const double step = files.step;
    const double p1 = Tools_Qt::getDoubleLimits(percent1, 100, 0, 100);
    const double p2 = Tools_Qt::getDoubleLimits(percent2, 100, 0, 100);
    const double h = Tools_Qt::getDoubleLimits(horizontal, 200, 10, 2000);
    const double v = Tools_Qt::getDoubleLimits(vertical, 20, 1, 100);
    const int i1 = layer1->currentIndex();
    const int i2 = layer2->currentIndex();
    const std::string& segyPath = files.segyPath;
    const std::string& mapPath = files.mapPath;

    std::shared_ptr<Segy> segy;
    std::shared_ptr<SegyDictionary> map;
    if (!files.open(segy, map))
        return;
    // The combos list the same depths in the same order, so their indexes compare as layers. Equal
    // indexes pass and modify a single layer.
    if (i2 < i1) {
        cannotImport("Must have Layer2 >= Layer1");
        return;
    }
    // The typed scalars are fitted to this model's node spacing and this file's sample interval;
    // the history records the fitted lengths, not the typed ones.
    const SegyLengths lengths = segyLengths(m_model->m_modelGrid->nodeSpacingH(), step, h, v);
    Errors::printLine("VNSAnalysisWidget::menu_Import_SEGY bin " + formatted("%f", lengths.bin) + " horizontal " +
                      formatted("%f", lengths.horizontal) + " vertical " + formatted("%f", lengths.vertical));
    // Shared by the two later stages: the worker adds the traces to it, then the edit interpolates
    // from it. The edit must therefore not run before the scan has ended.
    auto interpolator = std::make_shared<InterpSegy3D>(lengths.bin, lengths.horizontal, lengths.vertical);
    Edit e;
    e.title = "Import from SEGY file";
    e.work = "the SEG-Y import";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    // Taken from the combo now, because the edit runs after this function has returned and its
    // dialog is gone. The same holds for the paths: segyPath and mapPath are references into
    // files, but the capture by value below copies the strings themselves.
    const std::string name = Utf8::toStd(attribute->currentText());
    // The history lines and the arrays go into one set, saved over the save the model holds.
    e.edit = [=](TomoVNS& model, const ModelWork::Progress&) {
        // The history lines go in before the arrays change. Layers are written counted from 1,
        // while the interpolation takes the combo indexes counted from 0: index 0 is listed as
        // layer 1.
        model.history_add("Importing information from SEGY file", true, true, false);
        for (const std::string& line :
             {formatted("SEGY file name: %s", segyPath), formatted("Dict file name: %s", mapPath),
              formatted("SEGY surface elevation: %f", top), formatted("SEGY sample interval: %f", step),
              formatted("Horizontal scalar: %f", lengths.horizontal),
              formatted("Vertical scalar: %f", lengths.vertical), formattedInt("Top modification layer: %d", i1 + 1),
              formatted("Import percent at top layer: %f", p1), formattedInt("Bottom modification layer: %d", i2 + 1),
              formatted("Import percent at bottom layer: %f", p2)})
            model.history_add(line, false, false, false);
        model.history_add(" ", false, false, true);
        // The percentages become fractions here: 100 is passed as 1.0 and 25 as 0.25. The history
        // above keeps them as percentages.
        Tools_VNS::interpSegy3D(&model, name, interpolator, i1, p1 / 100, i2, p2 / 100);
    };
    // A cut file gives its whole traces; its end says what was not read.
    const QString cut = Utf8::toQt(segy->cutTraceReport());
    // The report is held as a string, so the closing message needs neither the reader nor this
    // window. An empty report means no trace was cut and gives the plain message.
    e.saved = [cut] {
        if (cut.isEmpty()) {
            QMessageBox::information(nullptr, "SEGY import finished", "Be sure to reload the list of VNS models");
            return;
        }
        QMessageBox box(QMessageBox::Warning, "SEGY import finished",
                        cut + ".\nBe sure to reload the list of VNS models", QMessageBox::Ok);
        // Plain text keeps Qt from reading a '<' in the report as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    // The traces are read on a worker first: a copy is written only once they are in.
    auto added = std::make_shared<int64_t>(0);
    QPointer<VNSAnalysisWidget> self(this);
    // The lambda that starts the edit is mutable because it moves e on into runEdit; a const
    // capture would be copied instead.
    readFirst(
        e.title, "Reading SEGY traces",
        [segy, map, interpolator, top, step, added] { *added = segyScan(*segy, map, *interpolator, top, step); },
        [self, e = std::move(e)]() mutable { self->runEdit(std::move(e)); });
}

// ---- scattered points -------------------------------------------------------------------------

int64_t VNSAnalysisWidget::asciiPoints(const std::vector<std::string>& lines, Interpolator3D& interpolator, bool echo)
{
    // Counts the points handed to the interpolator, not the lines read; the caller takes 0 to mean
    // that the file held nothing usable.
    int64_t kept = 0;
    std::vector<std::string> fields;
    for (size_t n = 0; n < lines.size(); ++n) {
        fields.clear();
        Tools_Strings::splitCSV(lines[n], fields);
        if (echo && n < 2) {
            Errors::printLine("VNSAnalysisWidget::menu_Import_ASCII line " + lines[n]);
            for (const std::string& f : fields)
                Errors::printLine("    " + f);
        }
        // Blank and short lines are passed over without a message.
        if (fields.size() < 4)
            continue;
        // Four fields: x, y, z, value; five or more: x, y, (ignored), z, value.
        const size_t zAt = fields.size() == 4 ? 2 : 3;
        // atof gives 0 for text that is not a number, so a heading such as "X,Y,Z,V" ends with the
        // value 0 and is dropped by the test below. "100,200,30,5000" gives z 30 and value 5000;
        // "100,200,7,30,5000" gives the same point, its 7 ignored.
        const double x = std::atof(fields[0].c_str());
        const double y = std::atof(fields[1].c_str());
        const double z = std::atof(fields[zAt].c_str());
        const double value = std::atof(fields[zAt + 1].c_str());
        if (value <= 0.0001)
            continue;
        interpolator.add(x, y, z, value);
        ++kept;
    }
    return kept;
}

// The points are binned into an interpolator on a worker, and the model is touched afterwards, and
// then only if at least one point was kept.
void VNSAnalysisWidget::menu_Import_ASCII()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("ASCII"), 0);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox(" Options", 0, 3, 3);
    FileSelectorWidget_Grid file(box, 0, "Select ASCII file", true);
    file.m_caption = "Select ASCII file";
    ComboStringList* attribute = attributeCombo(*box, *m_model, 1, true);
    QLineEdit* scalar = box->addLabelLineEdit("Horizontal/Vertical interpolation scalar ", "20", 2, nullptr, nullptr);
    // The suggested radius follows the model: nodes 25 apart give 50.
    QLineEdit* radius = box->addLabelLineEdit(
        "Smoothing radius ", QString::number(2 * m_model->m_modelGrid->nodeSpacingH(), 'g', 6), 3, nullptr, nullptr);
    QComboBox* which = addWhichDepths(box, 4);
    QLineEdit* depth = box->addLabelLineEdit("Modification depth ", "0", 5, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Import from ASCII file", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // s divides the vertical length of the interpolator below, so its lower limit must stay above
    // 0. A radius of 100 with a scalar of 20 gives the lengths 100, 50 and 2.5: a larger scalar
    // narrows the vertical reach alone.
    const double s = Tools_Qt::getDoubleLimits(scalar, 10, 0.05, 50);
    const double r = Tools_Qt::getDoubleLimits(radius, 100, 10, 2000);
    const double d = Tools_Qt::getDoubleLimits(depth, 0, 0, 100000);
    const std::string path = Utf8::toStd(file.m_edit->text());
    const QString shown = Utf8::toQt(std::filesystem::path(path).filename().string());
    const int method = which->currentIndex();
    const std::string name = Utf8::toStd(attribute->currentText());

    Edit e;
    e.title = "Import from ASCII file";
    e.work = "the ASCII import";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    // The history line and the arrays go into one set, saved over the save the model holds.
    e.history = "Importing information from ASCII";
    e.counted = "Interpolating column %v of %m";
    e.then = Edit::Then::ReloadModelList;
    // The file is read and its points binned on a worker first; the columns are interpolated
    // on the machine's threads into the draft.
    auto interpolator = std::make_shared<Interpolator3D>(r, r / 2, (r / 2) / s);
    // Written by the worker and read by the step that follows it, so it is shared rather than a
    // local of this function.
    auto kept = std::make_shared<int64_t>(0);
    // The combo index becomes two flags: 0 sets both, 1 sets just the first and 2 just the second.
    // The order of the entries made by addWhichDepths must stay in step with this.
    e.edit = [interpolator, name, method, d](TomoVNS& model, const ModelWork::Progress& progress) {
        Tools_VNS::interpolate3D(&model, name, interpolator, method != 2, method != 1, d, progress);
    };
    QPointer<VNSAnalysisWidget> self(this);
    readFirst(
        e.title, "Reading points",
        [path, interpolator, kept] {
            std::vector<std::string> lines;
            // The result of the reading is not looked at here: a file that yields no lines ends as
            // 0 points and gets the message below.
            QuandorFileSystem::singleton().ascii_read(path, lines, false);
            *kept = asciiPoints(lines, *interpolator, true);
            Errors::printLine("VNSAnalysisWidget::menu_Import_ASCII lines " + std::to_string(lines.size()) + " points " +
                              std::to_string(*kept));
        },
        [self, e = std::move(e), kept, shown]() mutable {
            // Returning here skips runEdit, which is why neither the model nor a copy of it is
            // changed by a file without points.
            if (*kept == 0) {
                QMessageBox box(QMessageBox::Warning, e.title,
                                "No point could be read from " + shown + ": each line must hold x, y, z, value with "
                                "a value above 0.\nThe model is as it was.",
                                QMessageBox::Ok, self);
                box.setTextFormat(Qt::PlainText);
                box.exec();
                return;
            }
            // Set before e is moved away on the next line.
            e.made = "Read " + QString::number(*kept) + " points of " + shown;
            self->runEdit(std::move(e));
        });
}

// ---- SimpleVolume files -----------------------------------------------------------------------

void VNSAnalysisWidget::importSimpleVolume(bool shear)
{
    // shear picks the variant: it fixes the attribute to "Shear_Velocity" and offers a scalar,
    // while the other one lets the user name the attribute and uses a factor of 1.
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget(shear ? "ShearVel" : "SimpleVolume"), 0);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    FileSelectorWidget_Grid file(grid, 0, "Select volume file", true);
    file.m_caption = "Select volume file";
    QLineEdit* surface = grid->addLabelLineEdit("Surface elevation", shear ? "2900" : "50", 1, nullptr, nullptr);
    // Just one of these two is set, by the branch below; the other stays null. The later code
    // tests scalar, or shear, before it uses either.
    ComboStringList* attribute = nullptr;
    QLineEdit* scalar = nullptr;
    if (shear) {
        QLineEdit* fixed = grid->addLabelLineEdit("Modify this attribute", "Shear_Velocity", 2, nullptr, nullptr);
        fixed->setEnabled(false);
        scalar = grid->addLabelLineEdit("Scalar", "0.5", 3, nullptr, nullptr);
    } else {
        attribute = attributeCombo(*grid, *m_model, 2, true);
        // Preselects "Slowness" in whatever case the model spells it; without a match the combo
        // keeps its own choice.
        for (int i = 0; i < attribute->count(); ++i)
            if (attribute->itemText(i).compare("Slowness", Qt::CaseInsensitive) == 0)
                attribute->setCurrentIndex(i);
    }
    WidgetDialog dialog(nullptr, shear ? "Import shear velocity from SimpleVolume" : "Import from SimpleVolume", content,
                        true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double top = Tools_Qt::getDoubleLimits(surface, 3000, -100000, 100000);
    double factor = 1;
    if (scalar) {
        factor = Tools_Qt::getDoubleLimits(scalar, 1, 0.01, 1000);
        Errors::printLine("VNSAnalysisWidget::menu_Shear_ImportSimpleVolume scalar " + formatted("%f", factor));
    }
    std::string name = shear ? std::string("Shear_Velocity") : Utf8::toStd(attribute->currentText());
    // "Velocity" is made from "Slowness" on request: the values must land in "Slowness".
    if (name == "Velocity")
        name = "Slowness";
    const std::string path = Utf8::toStd(file.m_edit->text());
    Edit e;
    e.title = shear ? "Import shear velocity from SimpleVolume" : "Import from SimpleVolume";
    e.work = "the SimpleVolume import";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    // The volume is read on a worker first; one without velocities changes nothing.
    auto volume = std::make_shared<std::shared_ptr<SimpleVolume>>();
    // volume is a shared slot that holds a pointer: the worker fills the inner one, and the edit
    // reads it later. held is built from an empty owner and the model's address, so it points at
    // the model without counting or deleting it, and must not be kept beyond this call.
    e.edit = [volume, name, factor](TomoVNS& model, const ModelWork::Progress&) {
        // The volume's interpolation takes the model as shared; the work holds it meanwhile.
        const std::shared_ptr<TomoVNS> held(std::shared_ptr<TomoVNS>(), &model);
        (*volume)->interpolate(held, name, static_cast<float>(factor));
        // Comes after the interpolation, so that the saved arrays hold the imported values.
        model.threeD_save();
    };
    QPointer<VNSAnalysisWidget> self(this);
    readFirst(
        e.title, "Reading the volume",
        [volume, path, top] {
            // Read into a local first and put into the slot last, once the properties hold
            // "Velocity" (spelled exactly so) and the top elevation is set. A volume without it
            // leaves the slot empty.
            auto read = std::make_shared<SimpleVolume>(path);
            const auto properties = read->threeD_List();
            if (std::find(properties.begin(), properties.end(), "Velocity") == properties.end())
                return;
            read->m_topCoord = top;
            *volume = read;
        },
        [self, e = std::move(e), volume]() mutable {
            // An empty slot ends the import here, before runEdit could change the model or make a
            // copy.
            if (*volume)
                self->runEdit(std::move(e));
        });
}

void VNSAnalysisWidget::menu_Import_SimpleVolume() { importSimpleVolume(false); }

void VNSAnalysisWidget::menu_Shear_ImportSimpleVolume() { importSimpleVolume(true); }

} // namespace Velmora

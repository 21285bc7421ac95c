/*
 * Builds a large option form from one static table and uses that table again to write the values
 * back. editorWidget() walks the table once, placing each option in the preparation box or on a
 * tab page and recording its control in m_controls at the same position.
 * getParametersFromWidgets() relies on that shared order to pair controls with keys, then enables
 * or disables the fields that belong to one enhancement method. Lookups by key go through
 * indexOf() into the same table. Combo signals are ignored while the form is being built.
 */
#include "Stream/Stream_PatternRecognition_V1_UI.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"
#include "Stream/Stream_PatternRecognition_v1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

namespace {

// The kind decides which pointer of a Control is set and how the value is stored: Text as a
// string, Switch as a bool, Choice as an int32.
enum class Kind { Text, Switch, Choice };

// Where an option sits: the data preparation box (-1) or a tab page (0 to 3).
struct Option {
    int page;
    Kind kind;
    // Serves both as the store key and as the lookup name for indexOf(), which returns the first
    // match, so keys must be unique in the table.
    const char* key;
    const char* label;
    const char* defaultText; // text and switch ("1"/"0") defaults
    // Entry indexes counted from 0; min and max are the limits passed when the stored index is
    // read.
    int defaultIndex, min, max; // choices
    QStringList entries;
};

// The index equals the number of traces skipped: index 0 allows no gap, index 3 reads "Skip 3
// noisy traces".
QStringList gaps()
{
    QStringList list{"No gap allowed"};
    for (int k = 1; k <= 9; ++k)
        list << QString::asprintf("Skip %d noisy traces", k);
    return list;
}

Option text(int page, const char* key, const char* label, const char* value)
{
    return {page, Kind::Text, key, label, value, 0, 0, 0, {}};
}

// The default is kept as "1" or "0" so it fits the shared defaultText field; editorWidget() turns
// it back into a bool by testing the first character.
Option check(int page, const char* key, const char* label, bool value)
{
    return {page, Kind::Switch, key, label, value ? "1" : "0", 0, 0, 0, {}};
}

Option listed(int page, const char* key, const char* label, int value, int min, int max, QStringList entries)
{
    return {page, Kind::Choice, key, label, "", value, min, max, std::move(entries)};
}

// Built on the first call and then kept, so the references and positions handed out stay valid.
// The order within a page sets the row order on the form, and the position in the whole table is
// the index into m_controls.
const std::vector<Option>& options()
{
    static const std::vector<Option> table = {
        text(-1, "m_leTimeWindowMin", "Time window start", "-400"),
        text(-1, "m_leTimeWindowMax", "Time window end", "400"),
        check(-1, "m_chk_taper", "Apply taper", true),
        check(-1, "m_chkDespiker", "Apply frequency despike", false),
        text(-1, "m_leDespikeRatio", "Despike ratio (out/in)", "0.3"),
        listed(-1, "m_cmbOutput", "Select output", 0, 0, 6,
               {"Processed data", "Path length", "Input data - unprocessed", "Coherence", "Optimum local slope",
                "Local minimum error", "Phase 1 correlation weight"}),

        listed(0, "m_cmbMethodPhase1", "Phase 1 method", 2, 0, 2,
               {"Skip enhancement", "Enhance using windows", "Weighted correlation stacks"}),
        listed(0, "m_cmbNumTraces", "Trace count", 1, 0, 4, plusMinusEntries("+/- %d traces (%d total traces)", 4)),
        listed(0, "m_cmbNumSamples", "Window: Sample count", 3, 0, 8,
               plusMinusEntries("+/- %d samples (%d total samples)", 9)),
        text(0, "m_leMaxTime", "Window: Max time (ms)", "20"),
        text(0, "m_leNumTime", "Window: Number of times", "24"),
        text(0, "m_leWC_CorrWindow", "CorrWeight: Corr window (ms)", "124"),
        text(0, "m_leWC_MaxShift", "CorrWeight: max shift (ms)", "24"),
        text(0, "m_leWC_SampleSkip", "CorrWeight: Sample skip", "5"),
        listed(0, "m_cmbWC_Loops", "CorrWeight: Loops", 0, 0, 3, {"One loop", "Two loops", "Three loops", "Four loops"}),

        text(1, "m_leMaxAllowedShift", "Max shift (samples)", "4"),
        text(1, "m_leCrossCorrWindow", "Cross corr window (samples)", "21"),
        text(1, "m_leMinAllowedCrossCor", "Min cross corr", "0.8"),
        text(1, "m_leWeightScalar", "Weight decay scalar (samples)", "4"),
        text(1, "m_leMinWeight", "background weight", "0.005"),
        listed(1, "m_cmbPathLengthScalar", "Path length scaling", 1, 0, 1, {"Linear", "Inverse square"}),
        listed(1, "m_cmbPhase2Gap", "Noisy trace skip", 0, 0, 10, gaps()),

        check(2, "m_chkSyn", "Synthetic test", false),
        text(2, "m_leSynWave", "Synthetic wavelength (traces)", "30"),
        text(2, "m_leSynAmp", "Synthetic amplitude (samples)", "40"),
        text(2, "m_leSynNoise", "Synthetic background noise", "0.2"),
        text(2, "m_leJitter", "Synthetic time jitter, samples", "0.0"),

        listed(3, "m_cmbNumIter", "Number of iterations", 0, 0, 2, {"One iteration", "Two iterations", "Three iterations"}),
    };
    return table;
}

// Indexed by Option::page, so the order here must match the page numbers in the table. The first
// text is the tab title, the second the blue heading inside the page.
const char* const kPages[4][2] = {
    {"Step 1", "Input data enhancement"},
    {"Step 2", "Coherence computation"},
    {"Synthetic", "Use synthetics to test logic/options"},
    {"Iteration", "Iteration options"},
};

// Enabled only for one enhancement method each.
const char* const kWindowKeys[] = {"m_leMaxTime", "m_leNumTime", "m_cmbNumSamples"};
// These must all be Text options: the write-back reaches them through lineEdit(), which returns
// null for any other kind, and uses the result without a check.
const char* const kCorrWeightKeys[] = {"m_leWC_CorrWindow", "m_leWC_MaxShift", "m_leWC_SampleSkip"};

// Returns -1 for an unknown key. Callers that index m_controls directly must therefore pass a key
// that is in the table.
int indexOf(const std::string& key)
{
    const auto& table = options();
    for (size_t i = 0; i < table.size(); ++i)
        if (key == table[i].key)
            return int(i);
    return -1;
}

} // namespace

Stream_PatternRecognition_V1_UI::Stream_PatternRecognition_V1_UI(std::shared_ptr<StreamSharedData> sharedData,
                                                                 std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_PatternRecognition_v1>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> Stream_PatternRecognition_V1_UI::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<Stream_PatternRecognition_V1_UI>(m_sharedData, std::move(parameters));
}

void Stream_PatternRecognition_V1_UI::updateWidgets()
{
}

void Stream_PatternRecognition_V1_UI::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    const auto& table = options();
    // Control i belongs to option i. Exactly one pointer is set per control, so the first one
    // found also tells which store type to use.
    for (size_t i = 0; i < table.size() && i < m_controls.size(); ++i) {
        const Control& c = m_controls[i];
        if (c.edit)
            m_parameters->value_put(table[i].key, Utf8::toStd(c.edit->text()));
        else if (c.check)
            m_parameters->value_putBool(table[i].key, c.check->isChecked());
        else if (c.choice)
            m_parameters->value_putInt32(table[i].key, choiceValue(c.choice));
    }
    // The index follows the "Phase 1 method" entries: 1 enables the window controls, 2 the three
    // correlation-weight fields, and 0 disables both groups. This needs the completed form, since
    // the combo pointer is used unchecked.
    const int method = choice("m_cmbMethodPhase1")->currentIndex();
    for (const char* key : kWindowKeys) {
        // The window group mixes line edits with a combo, m_cmbNumSamples. The cast gives both
        // branches the common type QWidget*, without which the conditional expression would not
        // compile.
        const Control& c = m_controls[size_t(indexOf(key))];
        (c.edit ? static_cast<QWidget*>(c.edit) : c.choice)->setEnabled(method == 1);
    }
    for (const char* key : kCorrWeightKeys)
        lineEdit(key)->setEnabled(method == 2);
}

QWidget* Stream_PatternRecognition_V1_UI::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    // Filling and selecting combo entries can emit signals; while this is set, handleCombo() drops
    // them, so they cannot start a write-back from a half-built form.
    m_building = true;
    BoxLayoutWidget* form = newEditorWidget();
    form->addWidget(ColorLabel::red("Must apply moveout first!!!"), 0);
    GridLayoutGroupBox* prep = form->addGridLayoutGroupBox("Data prep options", 0, 1, 1);
    auto* tabs = new QTabWidget();
    form->addWidget(tabs, 10);
    std::vector<GridLayoutWidget*> grids;
    // One grid is pushed per page in kPages order, so grids[p] is the grid of page p.
    for (const auto& page : kPages) {
        auto* box = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
        box->addWidget(ColorLabel::blue(page[1]), 0);
        grids.push_back(box->addGridLayoutWidget(0, 2, 2));
        box->addStretch(10);
        tabs->addTab(box, page[0]);
    }

    const auto& table = options();
    // Sized in full before the loop, so the reference c taken for each option is not invalidated
    // by a growing vector.
    m_controls.assign(table.size(), Control());
    // One row counter per container. Slot 0 is the preparation box (page -1) and slot p + 1 is tab
    // page p. For example, m_leMaxTime is the fourth option with page 0, so it uses slot 1 and
    // lands in row 3 of "Step 1".
    std::vector<int> rows(grids.size() + 1, 0);
    for (size_t i = 0; i < table.size(); ++i) {
        const Option& o = table[i];
        Control& c = m_controls[i];
        int& row = rows[size_t(o.page + 1)];
        // The two grid kinds share their add calls but no base this form can name.
        auto add = [&](auto* grid) {
            switch (o.kind) {
            case Kind::Text:
                c.edit = grid->addLabelLineEdit(o.label, Utf8::toQt(m_parameters->value_get(o.key, o.defaultText)),
                                                row, this, SLOT(handleEditor()));
                break;
            case Kind::Switch:
                c.check = grid->addCheckBox(o.label, row, 1, this, SLOT(handleEditor()));
                c.check->setChecked(m_parameters->value_getBool(o.key, o.defaultText[0] == '1'));
                break;
            case Kind::Choice:
                c.choice = grid->addLabelCombo(o.label, row, this, SLOT(handleCombo(int)));
                // Entries go in before the selection, because a combo cannot select an index it
                // has no entry for.
                c.choice->addItems(o.entries);
                selectChoiceValue(c.choice, m_parameters->value_getInt32_Range(o.key, o.defaultIndex, o.min, o.max));
                break;
            }
        };
        if (o.page < 0)
            add(prep);
        else
            add(grids[size_t(o.page)]);
        // row refers to the counter in rows, so this moves on only the container that has just
        // received a control.
        ++row;
    }
    Tools_Qt::fontResize(form, -1, true);
    m_building = false;
    return m_editorWidget;
}

std::string Stream_PatternRecognition_V1_UI::className()
{
    return "Stream_PatternRecognition_V1_UI";
}

QLineEdit* Stream_PatternRecognition_V1_UI::lineEdit(const std::string& key) const
{
    const int i = indexOf(key);
    // m_controls is empty until editorWidget() fills it, so the size test is what gives null
    // before the form exists. A key of another kind gives null because its edit pointer was never
    // set.
    return i >= 0 && size_t(i) < m_controls.size() ? m_controls[size_t(i)].edit : nullptr;
}

QCheckBox* Stream_PatternRecognition_V1_UI::checkBox(const std::string& key) const
{
    const int i = indexOf(key);
    return i >= 0 && size_t(i) < m_controls.size() ? m_controls[size_t(i)].check : nullptr;
}

QComboBox* Stream_PatternRecognition_V1_UI::choice(const std::string& key) const
{
    const int i = indexOf(key);
    return i >= 0 && size_t(i) < m_controls.size() ? m_controls[size_t(i)].choice : nullptr;
}

void Stream_PatternRecognition_V1_UI::handleCombo(int)
{
    if (m_building)
        return;
    handleEditor();
}

} // namespace Velmora

/*
 * Provides the windows with shared helpers: they start programs, read typed numbers, find or make
 * menus, copy controls to and from a DataStore, space axis ticks and run the synthetic survey
 * dialogs. Data for a new process is saved through QuandorAppData before startDetached is called,
 * because the command line carries at most a launch code. The synthetic dialogs follow that path
 * through execute_SingleCPU, while prep_SLURM writes its job to a file and leaves the rest to a
 * form. The process starter and the clock hook are static, so replacing one affects later calls
 * from anywhere.
 */
#include "Shared/Tools_Qt.h"

#include "Shared/Base/Buffer.h"
#include "Project/MPIJobPrepWidget.h"
#include "Project/SlurmJobPrepWidget.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/LocalTime.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/ComboStringList.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/FormControls.h"
#include "Shared/Project/QuandorAppData.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Velmora {

namespace {

const char* const kFile = "Shared/tools_qt";

// Holds the replacement for QProcess::startDetached; an empty one means that QProcess is used. As
// a function-local static it is built at first use.
Tools_Qt::ProcessStarter& starter()
{
    static Tools_Qt::ProcessStarter current;
    return current;
}

// Lets callers make a control without a slot. Signal and slot are SIGNAL() and SLOT() strings
// matched at run time, so a misspelt slot still compiles and only brings a warning from Qt.
void connectIf(const QObject* sender, const char* signal, const QObject* receiver, const char* slot)
{
    if (sender && receiver && slot)
        QObject::connect(sender, signal, receiver, slot);
}

} // namespace

// ---- starting processes ---------------------------------------------------------------------------

void Tools_Qt::setProcessStarter(ProcessStarter newStarter)
{
    starter() = std::move(newStarter);
}

bool Tools_Qt::startDetached(const QString& program, const QStringList& arguments)
{
    // The result tells whether the program was started, not how it ended.
    if (starter())
        return starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

// wroteExecutionData may be true only when the caller saved execution data for this same launch,
// since that copy is then discarded.
void Tools_Qt::reportFailedStart(const char* caller, const QString& program, bool wroteExecutionData)
{
    Errors::printLine(std::string(caller) + " cannot start program " + Utf8::toStd(program));
    // No process will read this launch's copy; it would stay under the data root for good.
    if (wroteExecutionData)
        QuandorAppData::singleton().executionData_Discard();
    QMessageBox::critical(nullptr, "Cannot start program", "The program could not be started:\n" + program);
}

// Starts this same application again with the launch code as its one argument. Saving the options,
// or removing the variable, has to come before the start, because the new process takes over the
// environment as it is at that moment.
void Tools_Qt::execute_GUI(const std::string& launchCode, std::shared_ptr<DataStore> options, const std::string&)
{
    if (options) {
        options->printContents("", true);
        QuandorAppData::singleton().executionData_Save(options);
    } else {
        // The started window reads the fixed file, never the copy meant for an earlier launch.
        unsetenv(QuandorAppData::ExecutionDataVariable);
    }
    const QString code = Utf8::toQt(launchCode);
    const QString program = QCoreApplication::applicationFilePath();
    qDebug() << code;
    qDebug() << program;
    if (!startDetached(program, QStringList{code}))
        reportFailedStart("Tools_Qt::execute_GUI", program, options != nullptr);
}

// Passes no arguments, so the job must be saved before the start. True means that the process was
// started, not that the job succeeded; a null job gives false without a message.
bool Tools_Qt::execute_SingleCPU(std::shared_ptr<DataStore> job)
{
    if (!job)
        return false;
    QuandorAppData::singleton().executionData_Save(job);
    const QString program = QCoreApplication::applicationDirPath() + "/Quandor_SingleCPU";
    if (startDetached(program, QStringList()))
        return true;
    reportFailedStart("Tools_Qt::execute_SingleCPU", program, true);
    return false;
}

void Tools_Qt::execute_Video(const std::string&)
{
}

// ---- numbers typed by the user ----------------------------------------------------------------------

double Tools_Qt::getDouble(QLineEdit* edit, double def)
{
    if (!edit)
        return def;
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    if (!ok) {
        edit->setText(QString::number(def, 'g', 6));
        return def;
    }
    return v;
}

double Tools_Qt::getDoubleLimits(QLineEdit* edit, double def, double min, double max)
{
    if (!edit)
        return def;
    // Unlike getDouble, this also limits the default and rewrites the field when the text was
    // valid: with a default of 5 and limits 0 to 3, the text abc gives 3. The upper limit is
    // applied last and wins if min exceeds max.
    bool ok = false;
    double v = edit->text().toDouble(&ok);
    if (!ok)
        v = def;
    v = std::max(v, min);
    v = std::min(v, max);
    edit->setText(QString::number(v, 'g', 6));
    return v;
}

int Tools_Qt::getInt(QLineEdit* edit, int def)
{
    if (!edit)
        return def;
    bool ok = false;
    // Base 10 is fixed: 010 reads as 10, while 0x10, 12.5 and numbers too large for an int bring
    // in the default.
    const int v = edit->text().toInt(&ok, 10);
    if (!ok) {
        edit->setText(QString::number(def, 10));
        return def;
    }
    return v;
}

long Tools_Qt::getInt64(QLineEdit* edit, long def)
{
    if (!edit)
        return def;
    bool ok = false;
    // Read as a 64-bit number, so 3000000000 is accepted here, where getInt would put its default
    // into the field.
    const qlonglong v = edit->text().toLongLong(&ok, 10);
    if (!ok) {
        edit->setText(QString::number(static_cast<qlonglong>(def), 10));
        return def;
    }
    return static_cast<long>(v);
}

int Tools_Qt::getIntLimits(QLineEdit* edit, int def, int min, int max)
{
    if (!edit)
        return def;
    bool ok = false;
    int v = edit->text().toInt(&ok, 10);
    if (!ok)
        v = def;
    // The default passes through the limits too, and the field then shows the number returned: 500
    // with limits 1 to 100 becomes 100 in both.
    v = std::max(v, min);
    v = std::min(v, max);
    edit->setText(QString::number(v, 10));
    return v;
}

double Tools_Qt::getDouble(QStringList& list, int index, double def, double min, double max)
{
    // The list versions change nothing in the list. A missing or unreadable entry returns the
    // default as given, without limits; only a parsed value is limited, and here the lower limit
    // is applied last.
    if (index < 0 || index >= list.size())
        return def;
    bool ok = false;
    double v = list[index].toDouble(&ok);
    if (!ok)
        return def;
    v = std::min(v, max);
    return std::max(v, min);
}

int Tools_Qt::getInt(QStringList& list, int index, int def, int min, int max)
{
    if (index < 0 || index >= list.size())
        return def;
    bool ok = false;
    int v = list[index].toInt(&ok, 10);
    if (!ok)
        return def;
    v = std::min(v, max);
    return std::max(v, min);
}

// ---- texts ------------------------------------------------------------------------------------------

QString Tools_Qt::stringFromDoubleUsingRange(double value, double range)
{
    // Values within 0.0001 of a whole number are written without decimals, whatever the range:
    // 2.99996 becomes 3. Adding 0.5 before floor also rounds negative values to the nearest
    // integer.
    const double k = std::floor(value + 0.5);
    if (std::fabs(value - k) < 0.0001)
        return QString::number(static_cast<qlonglong>(k), 10);
    const double r = std::max(std::fabs(range), 0.01);
    // Each factor of ten in the range takes away one decimal, from four below 10 to none from
    // 10000 up. The value 12.3456 is written as 12.35 for a range of 250, but in full for a range
    // of 5.
    int decimals = 4;
    if (r >= 10000)
        decimals = 0;
    else if (r >= 1000)
        decimals = 1;
    else if (r >= 100)
        decimals = 2;
    else if (r >= 10)
        decimals = 3;
    return QString::number(value, 'f', decimals);
}

bool Tools_Qt::isAlphaNumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    // ASCII characters are tested by range and others by their Unicode class, so Ä1 passes while
    // Line_1 fails.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 128) {
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
                return false;
        } else if (!c.isLetterOrNumber()) {
            return false;
        }
    }
    return true;
}

bool Tools_Qt::startsWithNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.unicode() < 128)
        return c.unicode() >= '0' && c.unicode() <= '9';
    return c.isNumber();
}

QString Tools_Qt::confirmSuffix(const QString& path, const QString& suffix)
{
    // The suffix is given without a dot, and the test for an existing one respects case.
    if (path.isEmpty() || suffix.isEmpty() || path.endsWith(suffix))
        return path;
    if (!path.contains('.'))
        return path + "." + suffix;
    if (path.endsWith('/'))
        return path + "error." + suffix;
    const int slash = path.lastIndexOf('/');
    // The dot may belong to a folder, so only the part after the last slash counts. With the
    // suffix txt, /v1.2/line becomes /v1.2/line.txt, and /v1.2/line.a.dat becomes
    // /v1.2/line.a.txt.
    if (slash >= 0) {
        const QString name = path.mid(slash + 1);
        if (!name.contains('.'))
            return path + "." + suffix;
        return path.left(slash) + "/" + name.left(name.lastIndexOf('.')) + "." + suffix;
    }
    // A bare name is cut at its first dot, so line.a.dat becomes line.txt. A name that starts with
    // a dot is returned unchanged.
    const int dot = path.indexOf('.');
    if (dot >= 1)
        return path.left(dot) + "." + suffix;
    return path;
}

QLabel* Tools_Qt::makeLabel(const std::string& text, QFrame::Shadow shadow)
{
    auto* label = new QLabel(Utf8::toQt(text));
    label->setFrameShadow(shadow);
    return label;
}

// ---- one-line text dialogs --------------------------------------------------------------------------

QString Tools_Qt::textDialog(QWidget* parent, const QString& title, const QString& label, const QString& text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    return ok ? answer : QString();
}

std::string Tools_Qt::textDialogStd(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text, bool clean)
{
    std::string answer = Utf8::toStd(textDialog(parent, title, label, text));
    if (clean) {
        std::string kept;
        for (const char c : answer)
            if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '-')
                kept += c;
        answer = kept;
    }
    return answer;
}

// ---- controls, menus and tabs -----------------------------------------------------------------------

void Tools_Qt::loadCombo(QStringList& items, QComboBox* combo)
{
    if (!combo)
        return;
    // The selection is carried over by its text, which must be read before clear() drops it. A
    // text missing from the new list selects the first item, and among duplicates the last match
    // wins. Signals are not blocked, so connected slots can run during the rebuild.
    const QString current = combo->count() > 0 ? combo->currentText() : QString();
    combo->clear();
    for (const QString& item : items)
        combo->addItem(item);
    if (items.isEmpty())
        return;
    int selected = 0;
    for (int i = 0; i < items.size(); ++i)
        if (items[i] == current)
            selected = i;
    combo->setCurrentIndex(selected);
}

int Tools_Qt::addTab(QTabWidget* tabs, QWidget* page, const QIcon& icon, const QString& label,
                     const QString& tooltip)
{
    if (!tabs)
        return -1;
    const int index = tabs->addTab(page, icon, label);
    if (!tooltip.isEmpty())
        tabs->setTabToolTip(index, tooltip);
    return index;
}

QPushButton* Tools_Qt::addPushButton(QBoxLayout* layout, int stretch, const QString& text, const QObject* receiver,
                                     const char* slot)
{
    auto* button = FormControls::pushButton(text, false, receiver, slot);
    // Without a layout the button is still returned, and the caller has to place it.
    if (layout)
        layout->addWidget(button, std::max(stretch, 0));
    return button;
}

QToolButton* Tools_Qt::toolButton(const QIcon& icon, const QString& tooltip, const QObject* receiver,
                                  const char* slot)
{
    return FormControls::toolButton(icon, tooltip, receiver, slot);
}

QToolButton* Tools_Qt::toolButton(const QString& iconFile, const QString& tooltip, const QObject* receiver,
                                  const char* slot)
{
    return toolButton(QIcon(iconFile), tooltip, receiver, slot);
}

QToolButton* Tools_Qt::toolButton(const QString& iconFile, const QObject* receiver, const char* slot)
{
    return toolButton(QIcon(iconFile), QString(), receiver, slot);
}

QMenu* Tools_Qt::menu(QMenuBar* bar, const QString& title)
{
    if (!bar || title.isEmpty()) {
        Errors::handle("Incorrect parameters", __LINE__, kFile);
        return nullptr;
    }
    // Reusing a menu lets several callers add entries under one title. Case is ignored but the
    // mnemonic sign is not: &File and File are two menus. A new menu gets the bar as its parent,
    // so the next call finds it among the children.
    for (QObject* child : bar->children())
        if (auto* found = qobject_cast<QMenu*>(child))
            if (found->title().compare(title, Qt::CaseInsensitive) == 0)
                return found;
    return bar->addMenu(title);
}

QMenu* Tools_Qt::menu(QMenuBar* bar, const QString& title, const QString& sub)
{
    if (!bar || title.isEmpty() || sub.isEmpty()) {
        Errors::handle("Incorrect parameters", __LINE__, kFile);
        return nullptr;
    }
    // Missing levels are made on the way and existing ones reused; the version with a third level
    // builds on this one in the same manner.
    QMenu* first = menu(bar, title);
    if (!first) {
        Errors::handle("Failed to get first menu", __LINE__, kFile);
        return nullptr;
    }
    return subMenu(first, sub);
}

QMenu* Tools_Qt::menu(QMenuBar* bar, const QString& title, const QString& sub, const QString& subSub)
{
    if (!bar || title.isEmpty() || sub.isEmpty() || subSub.isEmpty()) {
        Errors::handle("Incorrect parameters", __LINE__, kFile);
        return nullptr;
    }
    QMenu* parent = menu(bar, title, sub);
    if (!parent) {
        Errors::handle("Failed to get parent menu", __LINE__, kFile);
        return nullptr;
    }
    return subMenu(parent, subSub);
}

QMenu* Tools_Qt::subMenu(QMenu* parent, const QString& title)
{
    if (!parent || title.isEmpty()) {
        Errors::handle("Incorrect parameters", __LINE__, kFile);
        return nullptr;
    }
    for (QObject* child : parent->children()) {
        auto* found = qobject_cast<QMenu*>(child);
        if (!found)
            continue;
        qDebug() << "Tools_Qt::subMenu " << title << found->title();
        if (found->title().compare(title, Qt::CaseInsensitive) == 0)
            return found;
    }
    // The parent is needed: addMenu(QMenu*) takes no ownership, and the search above looks only
    // through the parent's children, so a menu without a parent would be made again at the next
    // call.
    auto* created = new QMenu(title, parent);
    parent->addMenu(created);
    return created;
}

QAction* Tools_Qt::action(QMenu* parent, const QString& text, const QObject* receiver, const char* slot)
{
    if (!parent || text.isEmpty()) {
        Errors::handle("Incorrect parameters", __LINE__, kFile);
        return nullptr;
    }
    QAction* created = parent->addAction(text);
    connectIf(created, SIGNAL(triggered()), receiver, slot);
    return created;
}

// ---- fonts and colours ------------------------------------------------------------------------------

void Tools_Qt::font_bold(QWidget* widget, int delta)
{
    if (!widget)
        return;
    QFont font = widget->font();
    // This needs a font set in points, as pointSize() is -1 for one set in pixels. The change adds
    // up over repeated calls.
    font.setPointSize(font.pointSize() + delta);
    font.setWeight(75);
    widget->setFont(font);
}

void Tools_Qt::fontResize(QWidget* widget, int delta, bool recursive)
{
    if (!widget)
        return;
    QFont font = widget->font();
    font.setPointSize(font.pointSize() + delta);
    if (!recursive) {
        widget->setFont(font);
        return;
    }
    // In a recursive run only widgets without child widgets get a new size; a container such as a
    // group box keeps its own. Each starts from its current size, so differences remain: with
    // delta -1, sizes 10 and 12 become 9 and 11.
    bool hasChildWidgets = false;
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            hasChildWidgets = true;
            fontResize(w, delta, true);
        }
    }
    if (!hasChildWidgets)
        widget->setFont(font);
}

void Tools_Qt::setBackColor(const QColor& colour, QWidget* widget)
{
    if (!widget || !colour.isValid())
        return;
    // This replaces any style sheet the widget had. name() gives #rrggbb, so the colour's alpha is
    // not passed on.
    widget->setStyleSheet(QString("background-color: %1").arg(colour.name()));
}

QColor Tools_Qt::randomColor(int minSum, int maxSum)
{
    const auto draw = [] { return QColor(rand() % 255, rand() % 255, rand() % 255, 255); };
    const auto sumOf = [](const QColor& c) { return c.red() + c.green() + c.blue(); };
    QColor colour = draw();
    int sum = sumOf(colour);
    // Lightening black, or darkening a colour already dark, changes nothing: a fresh colour is
    // drawn then, and after 1000 draws the last one is taken.
    int draws = 1;
    while ((sum < minSum || sum > maxSum) && draws < 1000) {
        qDebug() << "Tools_Qt::randomColor sum = " << sum;
        // lighter(150) raises the brightness by half and darker(200) halves it. With limits 250
        // and 600, the colour (100, 50, 50) has the sum 200 and becomes about (150, 75, 75), whose
        // sum near 300 ends the loop.
        QColor next = sum < minSum ? colour.lighter(150) : colour.darker(200);
        if (sum < minSum && sum > maxSum)
            next = next.darker(200);
        const int nextSum = sumOf(next);
        if (nextSum == sum) {
            next = draw();
            ++draws;
        }
        colour = next;
        sum = sumOf(colour);
    }
    colour.setAlpha(255);
    return colour;
}

// ---- copies between controls and store keys ----------------------------------------------------------

void Tools_Qt::dataStore_CheckBox_read(QCheckBox* box, std::shared_ptr<DataStore> store, const std::string& key,
                                       bool def)
{
    if (box && store)
        box->setChecked(store->value_getBool(key, def));
}

void Tools_Qt::dataStore_CheckBox_save(QCheckBox* box, std::shared_ptr<DataStore> store, const std::string& key)
{
    if (box && store)
        store->value_putBool(key, box->isChecked());
}

void Tools_Qt::dataStore_LineEdit_read(QLineEdit* edit, std::shared_ptr<DataStore> store, const std::string& key,
                                       const std::string& def)
{
    if (edit && store)
        edit->setText(Utf8::toQt(store->value_get(key, def)));
}

void Tools_Qt::dataStore_LineEdit_save(QLineEdit* edit, std::shared_ptr<DataStore> store, const std::string& key)
{
    if (edit && store)
        store->value_put(key, Utf8::toStd(edit->text()));
}

void Tools_Qt::dataStore_ComboStringList_read(ComboStringList* combo, std::shared_ptr<DataStore> store,
                                              const std::string& key, const std::string& def)
{
    if (combo && store)
        combo->tryToSelect(Utf8::toQt(store->value_get(key, def)));
}

void Tools_Qt::dataStore_ComboStringList_save(ComboStringList* combo, std::shared_ptr<DataStore> store,
                                              const std::string& key)
{
    // The choice is stored by its text, not its position, so it does not depend on the order of
    // the list.
    if (combo && store)
        store->value_put(key, Utf8::toStd(combo->currentText()));
}

void Tools_Qt::dataStore_ColorPicker_read(ColorPicker* picker, std::shared_ptr<DataStore> store)
{
    if (!picker || !store)
        return;
    // The four key names are fixed, so two colours need two stores or sub-trees. Missing keys give
    // opaque black.
    const int r = store->value_getInt32("red", 0);
    const int g = store->value_getInt32("green", 0);
    const int b = store->value_getInt32("blue", 0);
    const int a = store->value_getInt32("alpha", 255);
    const auto inRange = [](int v) { return v >= 0 && v <= 255; };
    // One component outside 0 to 255 makes the whole colour invalid; it is not moved into range.
    picker->m_color = inRange(r) && inRange(g) && inRange(b) && inRange(a) ? QColor(r, g, b, a) : QColor();
    picker->update();
}

void Tools_Qt::dataStore_ColorPicker_save(ColorPicker* picker, std::shared_ptr<DataStore> store)
{
    if (!picker || !store)
        return;
    store->value_putInt32("red", picker->m_color.red());
    store->value_putInt32("green", picker->m_color.green());
    store->value_putInt32("blue", picker->m_color.blue());
    store->value_putInt32("alpha", picker->m_color.alpha());
}

// ---- a store packed into a byte array -----------------------------------------------------------------

void Tools_Qt::byteArray_buffer_put(QByteArray& out, std::shared_ptr<Buffer> buffer)
{
    if (!buffer) {
        Errors::handle("Null", __LINE__, kFile);
        out.clear();
        return;
    }
    // QByteArray copies the bytes, so the result stays valid after the buffer is gone. The length
    // has to fit into an int.
    out = QByteArray(reinterpret_cast<const char*>(buffer->m_array), static_cast<int>(buffer->length()));
}

std::shared_ptr<Buffer> Tools_Qt::byteArray_buffer_get(QByteArray& in)
{
    // The 10 extra bytes keep the requested size above zero for an empty array.
    auto buffer = Buffer::instance(static_cast<uint64_t>(in.size()) + 10);
    if (in.size() > 0)
        std::memcpy(buffer->m_array, in.constData(), static_cast<size_t>(in.size()));
    // Reading must start at the first byte, which in a packed store belongs to the magic number.
    buffer->m_position = 0;
    return buffer;
}

void Tools_Qt::byteArray_dataStore_put(QByteArray& out, std::shared_ptr<DataStore> store)
{
    if (!store) {
        Errors::handle("Null", __LINE__, kFile);
        out.clear();
        return;
    }
    auto buffer = Buffer::instance(100);
    store->serialize(buffer);
    byteArray_buffer_put(out, buffer);
}

std::shared_ptr<DataStore> Tools_Qt::byteArray_dataStore_get(QByteArray& in)
{
    // The magic number is checked before anything is unpacked, and fewer than four bytes leave it
    // at 0. On a mismatch the caller gets a store from DataStore::instance(), not null, so the
    // failure shows only through Errors::handle. memcpy is used because the bytes need not be
    // aligned for an int32_t.
    int32_t magic = 0;
    if (in.size() >= 4)
        std::memcpy(&magic, in.constData(), 4);
    if (magic != DataStore::Magic) {
        Errors::handle("bad magic", __LINE__, kFile);
        return DataStore::instance();
    }
    return DataStore::instance(byteArray_buffer_get(in), true);
}

void Tools_Qt::byteArray_test()
{
    auto store = DataStore::instance();
    store->value_put("Hello", "World");
    store->tree_get("Tree1")->value_put("Hello", "World");
    store->tree_get("Tree2")->value_put("Hello", "World");
    QByteArray bytes;
    byteArray_dataStore_put(bytes, store);
    // Nothing compares the two stores; the printed contents are there to be read, with the pair
    // expected at the top and in both sub-trees.
    auto back = byteArray_dataStore_get(bytes);
    back->printContents("", true);
}

// ---- axis ticks -------------------------------------------------------------------------------------

double Tools_Qt::axisMajorTick(int maxTickMarkCount, double scaleRange)
{
    return axisMajorTick(maxTickMarkCount, scaleRange, false);
}

double Tools_Qt::axisMajorTick(int maxTickMarkCount, double scaleRange, bool debug)
{
    // The result is 1, 2 or 5 times a power of ten, chosen so that range divided by distance does
    // not exceed the tick limit, itself held between 4 and 100. For a range of 7300 and a limit of
    // 20, the distance climbs to 1000 (7.3 ticks), drops to 100 (73 ticks), then passes 200 (36.5)
    // and stops at 500 (14.6).
    const double n = std::max(std::min(maxTickMarkCount, 100), 4);
    const double r = std::max(std::fabs(scaleRange), 0.01);
    // Ends a search that has not settled after its allowed steps, as with an infinite range. The
    // caller still gets a usable kind of answer, a tenth of the range but at least 0.1.
    const auto fail = [r] {
        Errors::handle("temp > 100", __LINE__, kFile);
        return std::max(r / 10.0, 0.1);
    };
    if (debug)
        Errors::printLine("Tools_Qt::axisMajorTick scaleRange " + std::to_string(r));

    double t = 0.1;
    for (int k = 0; t > r * 0.5; ++k) {
        if (k == 100)
            return fail();
        t = t / 10.0;
    }
    if (debug)
        Errors::printLine("Tools_Qt::axisMajorTick majorTickMark " + std::to_string(t));

    double c = r / t;
    for (int k = 0; c > n; ++k) {
        if (k == 100) {
            Errors::printLine("Tools_Qt::axisMajorTick  maxTickMarkCount " + std::to_string(n) + " scaleRange " +
                              std::to_string(r) + " majorTickMark " + std::to_string(t));
            return fail();
        }
        t = t * 10.0;
        c = r / t;
    }
    if (debug)
        Errors::printLine("Tools_Qt::axisMajorTick majorTickMark " + std::to_string(t));

    // Goes back to a power of ten with too many ticks, from which the last loop can coarsen. An
    // exact match skips both: a range of 1000 with 10 ticks returns 100.
    if (c < n) {
        for (int k = 0; c < n; ++k) {
            if (k == 100) {
                qDebug() << "error: Tools_Qt::axisMajorTick scaleRange " << r;
                qDebug() << "error: Tools_Qt::axisMajorTick maxTickMarkCount " << n;
                qDebug() << "error: Tools_Qt::axisMajorTick majorTickMarkCount " << c;
                return fail();
            }
            t = t / 10.0;
            c = r / t;
        }
        if (debug) {
            Errors::printLine("Tools_Qt::axisMajorTick majorTickMark " + std::to_string(t));
            Errors::printLine("Tools_Qt::axisMajorTick majorTickMarkCount " + std::to_string(c));
        }
    }

    for (int i = 0; c > n; ++i) {
        if (i == 101)
            return fail();
        // The factors 2, 2.5 and 2 repeat, so the distance runs through 1, 2, 5, 10, 20, 50. This
        // holds only because t is a power of ten when i is 0.
        t = t * (i % 3 == 1 ? 2.5 : 2.0);
        c = r / t;
    }
    return t;
}


// ---- synthetic surveys ------------------------------------------------------------------------------

namespace {

enum class SynthRow { Section, Edit, Check, Note, Path, Blank };
// Describes one form row. The key becomes both the control's object name and its key in the job,
// so renaming it changes the job. Only Edit rows use def, as their starting text.
struct SynthField {
    SynthRow kind;
    const char* key;
    const char* label;
    const char* def;
};

// These rows are added to both dialogs, so their keys must differ from those in the survey tables:
// the values share one job.
const SynthField RefractorRows[] = {
    {SynthRow::Section, "", "Refractor elevation/velocity", ""},
    {SynthRow::Edit, "leV0", "Weathering velocity (m/s)", "1000"},
    {SynthRow::Edit, "leZ1", "Refractor #1 elevation (m)", "1400"},
    {SynthRow::Edit, "leV1", "Refractor #1 velocity (m/s)", "1800"},
    {SynthRow::Edit, "leZ2", "Refractor #2 elevation (m)", "800"},
    {SynthRow::Edit, "leV2", "Refractor #2 velocity (m/s)", "2500"},
    {SynthRow::Edit, "leZ3", "Refractor #3 elevation (m)", "-2000"},
    {SynthRow::Edit, "leV3", "Refractor #3 velocity (m/s)", "2600"},
};

// Table order is row order on the form. A survey table needs its Path row, because
// runSyntheticDialog reads the folder from the selector made for it.
const SynthField Synthetic3DRows[] = {
    {SynthRow::Section, "", "Storage options", ""},
    {SynthRow::Edit, "leName", "Root name", "H7_W10"},
    {SynthRow::Path, "fs", "Parent output path", ""},
    {SynthRow::Edit, "leChunks", "Output chunk count", "3"},
    {SynthRow::Check, "chkGLI", "Generate standard ASCII GLI file(s)", ""},
    {SynthRow::Check, "chkSegy", "Generate SEGY file(s)", ""},
    {SynthRow::Note, "", "", ""},
    {SynthRow::Section, "", "Sample interval (for SEGY)", ""},
    {SynthRow::Edit, "leDigi", "Sample interval (ms)", "4"},
    {SynthRow::Section, "", "Survey dimemsions", ""},
    {SynthRow::Edit, "leWidth", "Approximate survey width (m)", "10000"},
    {SynthRow::Edit, "leHeight", "Approximate survey height (m)", "7000"},
    {SynthRow::Section, "", "Noise level, between 0 and about 2", ""},
    {SynthRow::Edit, "leNoise", "Amount of random noise", "0.25"},
    {SynthRow::Section, "", "Acquistion geometry", ""},
    {SynthRow::Edit, "leLineSpacing", "Line spacing (bins)", "6"},
    {SynthRow::Edit, "leActiveLines", "Active lines", "12"},
    {SynthRow::Edit, "leActiveChannelsPerLine", "Active channels per line", "160"},
    {SynthRow::Section, "", "Surface elevation definition", ""},
    {SynthRow::Edit, "leSurfaceElev", "Surface elevation (m)", "1500"},
    {SynthRow::Edit, "leSurfaceSineAmp", "Surface sine wave amplitude (m)", "30"},
    {SynthRow::Edit, "leSurfaceSineLength", "Surface sine wave wavelength (m)", "1000"},
    {SynthRow::Edit, "leSurfaceSineAzimuth", "Surface sine wave azimuth (wrt easting)", "45"},
    {SynthRow::Edit, "leSurfaceElevChange", "Surface elevation change, east to west. added to sine wave", "0"},
};

// Width and height are in km here but in metres in the 3D table, under the same keys. Code that
// reads the job has to tell the two apart by the class name.
const SynthField Synthetic2DRows[] = {
    {SynthRow::Section, "", "Storage options", ""},
    {SynthRow::Edit, "leName", "Root name", "GLI3D_Synthetic"},
    {SynthRow::Path, "fs", "Parent output path", ""},
    {SynthRow::Edit, "leCountGLI", "Number of GLI files", "20"},
    {SynthRow::Note, "", "", ""},
    {SynthRow::Blank, "", "", ""},
    {SynthRow::Section, "", "Survey dimemsions", ""},
    {SynthRow::Edit, "leWidth", "Approximate survey width (km)", "40"},
    {SynthRow::Edit, "leHeight", "Approximate survey height (km)", "40"},
    {SynthRow::Section, "", "Acquistion geometry", ""},
    {SynthRow::Edit, "leActiveChannelsPerLine", "Active channels per line", "120"},
    {SynthRow::Edit, "leLineLength", "Length of each 2D line (km)", "20"},
    {SynthRow::Section, "", "Line orientation", ""},
    {SynthRow::Check, "chk_orthogonal", "Orthogonal lines", ""},
    {SynthRow::Edit, "leLineOrientation", "Line orientation (if orthogonal)", "90"},
    {SynthRow::Section, "", "Surface elevation definition", ""},
    {SynthRow::Edit, "leSurfaceElev", "Surface elevation (m)", "1500"},
    {SynthRow::Edit, "leSurfaceSineAmp", "Surface sine wave amplitude (m)", "30"},
    {SynthRow::Edit, "leSurfaceSineLength", "Surface sine wave wavelength (m)", "11333"},
};

// Turns a table into a form and, once accepted, into a job for execute_SingleCPU. The rows arrive
// as a copy, so adding the refractor rows leaves the tables unchanged.
void runSyntheticDialog(std::vector<SynthField> rows, const char* className, bool smaller)
{
    rows.insert(rows.end(), std::begin(RefractorRows), std::end(RefractorRows));
    auto defaults = QuandorAppData::singleton().defaults_get();
    auto* form = new GridLayoutWidget(3, 3);
    form->addLabel("  ", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    std::vector<std::pair<std::string, QLineEdit*>> edits;
    std::vector<std::pair<std::string, QCheckBox*>> checks;
    FileSelectorWidget_Grid* folder = nullptr;
    // Row 0 holds the blank label; each entry then takes one row, including those that only show
    // text.
    int row = 1;
    for (const SynthField& field : rows) {
        switch (field.kind) {
        case SynthRow::Section:
            form->addBlueLabel("", row, 1)->setTextBlue(field.label);
            break;
        case SynthRow::Edit:
            edits.emplace_back(field.key, form->addLabelLineEdit(field.label, field.def, row, nullptr, nullptr));
            edits.back().second->setObjectName(field.key);
            break;
        case SynthRow::Check:
            checks.emplace_back(field.key, form->addCheckBox(field.label, row, 1, nullptr, nullptr));
            checks.back().second->setObjectName(field.key);
            break;
        case SynthRow::Note:
            form->addBlueLabel("", row, 1)->setTextBlue("<font color=red>NOTE - bin size is 25m</font>");
            break;
        case SynthRow::Path:
            folder = new FileSelectorWidget_Grid(form, row, field.label, false);
            folder->setParent(form);
            folder->m_edit->setObjectName(field.key);
            // Both dialogs share this default, so each opens with the folder last accepted in
            // either.
            folder->m_edit->setText(Utf8::toQt(defaults->value_get("synthetics_dir", "")));
            break;
        case SynthRow::Blank:
            form->addLabel("  ", row, 0, Qt::AlignLeft | Qt::AlignVCenter);
            break;
        }
        ++row;
    }
    // This has to follow the loop, since only controls that already exist are resized.
    if (smaller)
        Tools_Qt::fontResize(form, -1, true);

    WidgetDialog dialog(nullptr, "Generate synthetic picks", form, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;

    const std::string outputFolder = Utf8::toStd(folder->m_edit->text());
    // Saved before the launch, so the folder is remembered even when the program cannot be
    // started.
    defaults->value_put("synthetics_dir", outputFolder);
    QuandorAppData::singleton().defaults_save();

    auto job = DataStore::instance();
    for (const auto& [key, edit] : edits)
        job->value_put(key, Utf8::toStd(edit->text()));
    for (const auto& [key, box] : checks)
        job->value_putBool(key, box->isChecked());
    job->value_put("fs", outputFolder);
    // The class name travels inside the job, as the program is started without arguments.
    job->value_put(WG::ClassName, className);
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace

void Tools_Qt::create_synthetic_3D()
{
    runSyntheticDialog({std::begin(Synthetic3DRows), std::end(Synthetic3DRows)}, "SyntheticExport", true);
}

void Tools_Qt::create_synthetic_2D()
{
    runSyntheticDialog({std::begin(Synthetic2DRows), std::end(Synthetic2DRows)}, "SyntheticExport_2D", false);
}

} // namespace Velmora

namespace Velmora {

// ---- MPI and cluster runs ---------------------------------------------------------------------------

std::function<std::time_t()> Tools_Qt::s_prepClockHook;

void Tools_Qt::prep_SLURM(std::shared_ptr<DataStore> job, const std::string& jobName)
{
    if (!job)
        return;
    // A hook replaces the system clock here, which makes the creation date repeatable.
    const std::time_t now = s_prepClockHook ? s_prepClockHook() : std::time(nullptr);
    job->value_put(WG::JobCreationDate, localTimeText(now, "%B_%d_%Y_%H_%M_%S"));
    // Saved before any question, so the file exists even if both answers are No. Its name is
    // fixed, so each call replaces the previous job. Neither form below is handed the job itself.
    QuandorFileSystem::singleton().dataStore_save(QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data", job);

    if (QMessageBox::question(nullptr, "", "Do you want to prepare to run an MPI job?",
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes) {
        auto* form = new MPIJobPrepWidget(false);
        WidgetDialog dialog(nullptr, "MPI options", form, true);
        dialog.exec();
        if (dialog.m_accepted)
            form->prep_mpi();
        // Yes to MPI ends the method even when its options dialog is cancelled; the Slurm question
        // follows only a No.
        return;
    }
    if (QMessageBox::question(nullptr, "", "Do you want to prepare to run a Slurm job?",
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes) {
        auto* form = new SlurmJobPrepWidget(jobName);
        WidgetDialog dialog(nullptr, "Slurm options", form, true);
        dialog.exec();
        if (dialog.m_accepted)
            form->prep_slurm();
    }
}

} // namespace Velmora

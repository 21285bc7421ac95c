#pragma once

#include <QByteArray>
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QAction;
class QObject;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace Velmora {

class Buffer;
class ColorPicker;
class ComboStringList;
class DataStore;

// Static helpers that the windows share: numbers typed into edits (read with a default, clamped,
// written back), display texts, menus and buttons, fonts and colours, copies between controls and
// store keys, a store packed into a byte array, axis tick spacing, and the start of tool windows
// and jobs as detached processes. Holds no state except the replaceable process starter.
class Tools_Qt {
public:
    Tools_Qt() = default;

    // ---- starting processes ----------------------------------------------------------------
    // Every start goes through one starter (by default QProcess::startDetached(program,
    // arguments)); tests put a recording one in its place. An empty function restores the default.
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
    static void setProcessStarter(ProcessStarter starter);
    static bool startDetached(const QString& program, const QStringList& arguments);

    // Saves the options as the execution data and starts this program with the launch code.
    static void execute_GUI(const std::string& launchCode, std::shared_ptr<DataStore> options,
                            const std::string& name = std::string());
    // Saves the job as the execution data and starts the job runner next to this program; false
    // (the user told) when the runner could not be started.
    static bool execute_SingleCPU(std::shared_ptr<DataStore> job);
    // The synthetic-survey dialogs: each remembers the output folder ("synthetics_dir") and, when
    // accepted, starts its generating job in the job runner.
    static void create_synthetic_3D();
    static void create_synthetic_2D();
    // Saves the job as the MPI parameter file "<data root>/zvk_mpi.data", stamped with its
    // creation time, then offers the MPI options form and, failing that, the Slurm options form.
    static void prep_SLURM(std::shared_ptr<DataStore> job, const std::string& jobName);
    // The clock of that stamp; tests put a fixed one in its place (empty: the system clock).
    static std::function<std::time_t()> s_prepClockHook;
    // The help buttons' hook for tutorial videos: nothing to show in this system.
    static void execute_Video(const std::string& videoName);

    // ---- numbers typed by the user ----------------------------------------------------------
    static double getDouble(QLineEdit* edit, double def);
    static double getDoubleLimits(QLineEdit* edit, double def, double min, double max);
    static int getInt(QLineEdit* edit, int def);
    static long getInt64(QLineEdit* edit, long def);
    static int getIntLimits(QLineEdit* edit, int def, int min, int max);
    static double getDouble(QStringList& list, int index, double def, double min, double max);
    static int getInt(QStringList& list, int index, int def, int min, int max);

    // ---- texts -------------------------------------------------------------------------------
    static QString stringFromDoubleUsingRange(double value, double range);
    static bool isAlphaNumeric(const QString& text);
    static bool startsWithNumber(const QString& text);
    static QString confirmSuffix(const QString& path, const QString& suffix);
    static QLabel* makeLabel(const std::string& text, QFrame::Shadow shadow);

    // ---- one-line text dialogs ---------------------------------------------------------------
    static QString textDialog(QWidget* parent, const QString& title, const QString& label, const QString& text);
    static std::string textDialogStd(QWidget* parent, const QString& title, const QString& label,
                                     const QString& text, bool clean);

    // ---- controls, menus and tabs ------------------------------------------------------------
    static void loadCombo(QStringList& items, QComboBox* combo);
    static int addTab(QTabWidget* tabs, QWidget* page, const QIcon& icon, const QString& label,
                      const QString& tooltip);
    static QPushButton* addPushButton(QBoxLayout* layout, int stretch, const QString& text,
                                      const QObject* receiver, const char* slot);
    static QToolButton* toolButton(const QIcon& icon, const QString& tooltip, const QObject* receiver,
                                   const char* slot);
    static QToolButton* toolButton(const QString& iconFile, const QString& tooltip, const QObject* receiver,
                                   const char* slot);
    static QToolButton* toolButton(const QString& iconFile, const QObject* receiver, const char* slot);
    static QMenu* menu(QMenuBar* bar, const QString& title);
    static QMenu* menu(QMenuBar* bar, const QString& title, const QString& sub);
    static QMenu* menu(QMenuBar* bar, const QString& title, const QString& sub, const QString& subSub);
    static QMenu* subMenu(QMenu* menu, const QString& title);
    static QAction* action(QMenu* menu, const QString& text, const QObject* receiver, const char* slot);

    // ---- fonts and colours -------------------------------------------------------------------
    static void font_bold(QWidget* widget, int delta);
    static void fontResize(QWidget* widget, int delta, bool recursive);
    static void setBackColor(const QColor& colour, QWidget* widget);
    static QColor randomColor(int minSum, int maxSum);

    // ---- copies between controls and store keys ----------------------------------------------
    static void dataStore_CheckBox_read(QCheckBox* box, std::shared_ptr<DataStore> store, const std::string& key,
                                        bool def);
    static void dataStore_CheckBox_save(QCheckBox* box, std::shared_ptr<DataStore> store, const std::string& key);
    static void dataStore_LineEdit_read(QLineEdit* edit, std::shared_ptr<DataStore> store, const std::string& key,
                                        const std::string& def);
    static void dataStore_LineEdit_save(QLineEdit* edit, std::shared_ptr<DataStore> store, const std::string& key);
    static void dataStore_ComboStringList_read(ComboStringList* combo, std::shared_ptr<DataStore> store,
                                               const std::string& key, const std::string& def);
    static void dataStore_ComboStringList_save(ComboStringList* combo, std::shared_ptr<DataStore> store,
                                               const std::string& key);
    static void dataStore_ColorPicker_read(ColorPicker* picker, std::shared_ptr<DataStore> store);
    static void dataStore_ColorPicker_save(ColorPicker* picker, std::shared_ptr<DataStore> store);

    // ---- a store packed into a byte array ----------------------------------------------------
    static void byteArray_buffer_put(QByteArray& out, std::shared_ptr<Buffer> buffer);
    static std::shared_ptr<Buffer> byteArray_buffer_get(QByteArray& in);
    static void byteArray_dataStore_put(QByteArray& out, std::shared_ptr<DataStore> store);
    // Bytes may come from outside the program: a foreign magic is reported once and gives an
    // empty store.
    static std::shared_ptr<DataStore> byteArray_dataStore_get(QByteArray& in);
    static void byteArray_test();

    // ---- axis ticks --------------------------------------------------------------------------
    static double axisMajorTick(int maxTickMarkCount, double scaleRange, bool debug);
    static double axisMajorTick(int maxTickMarkCount, double scaleRange);

    // A start that failed: printed, the launch copy of the execution data dropped when this
    // launch wrote one, and the "Cannot start program" box.
    static void reportFailedStart(const char* caller, const QString& program, bool wroteExecutionData);
};

} // namespace Velmora

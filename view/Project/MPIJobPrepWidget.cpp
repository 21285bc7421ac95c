/*
 * Turns the form's fields into a shell script that starts the MPI worker under mpirun. The
 * connected fields call check_status(), which stores the values in the "mpi" settings, has
 * buildScript() fill m_script from the widgets and shows the lines in the list. prep_mpi() runs
 * the same step once more, then saves the defaults, writes m_script to the chosen file and starts
 * it with /bin/sh. When buildScript() finds a problem it adds a "# ERROR" line and returns before
 * any command is added, so such a script holds comments and blank lines only.
 */
#include "Project/MPIJobPrepWidget.h"

#include "Project/ShellWords.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <iostream>

namespace Velmora {

namespace {

// Serves both as the first value of the options field and as the first example below it. In Open
// MPI it keeps TCP traffic off virbr0, a host-local virtual bridge, and leaves the processes
// unbound to cores.
const char* const DefaultOptions = "--mca btl_tcp_if_exclude virbr0 -bind-to none";

// Fetched anew at each use instead of being kept. What check_status() puts into this node is what
// prep_mpi() relies on defaults_save() to write.
std::shared_ptr<DataStore> mpiSettings()
{
    return QuandorAppData::singleton().defaults_get()->tree_get("mpi");
}

QString text(const std::shared_ptr<DataStore>& store, const char* key, const QString& def)
{
    return Utf8::toQt(store->value_get(key, Utf8::toStd(def)));
}

// Month first: 5 March 2024 gives "03/05/2024". Used just for the comment lines of the script.
QString fileDate(const QDateTime& when)
{
    return when.toString("MM/dd/yyyy");
}

} // namespace

// Folder of the running program. It is the first install path, and the script and output file
// names start out inside it.
QString MPIJobPrepWidget::applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

MPIJobPrepWidget::MPIJobPrepWidget(bool showCurrentJob) : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    const QString appDir = applicationDir();
    auto settings = mpiSettings();

    if (showCurrentJob) {
        // An absent or empty job file just leaves this box out; the form below works without it.
        // The error_code overloads report a failed lookup through ec instead of throwing.
        const std::string file = QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data";
        std::error_code ec;
        if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) > 0) {
            auto job = QuandorFileSystem::singleton().dataStore_read(file);
            auto* box = addGridLayoutGroupBox("Current job information", 0, 3, 3);
            auto show = [&](const QString& label, const std::string& value, int row) {
                // The names come from a file: shown as text, never as mark-up.
                box->addLabelColorLabel(label, "", row)
                    ->setTextBlue(Utf8::toQt(value).toHtmlEscaped());
            };
            show("Process class name", job->value_get("ProcessMPI", ""), 0);
            show("Merge name", job->value_get("Merge_Name", "Unused"), 1);
            // Rows 0 and 1 are taken. The row advances only for a key that exists, so a job with
            // just "ModelName_VNS" shows it in row 2 with no gap above.
            int row = 2;
            for (const char* key : {"ModelName_AANS", "ModelName_VNS"})
                if (job->value_exists(key))
                    show("Model name", job->value_get(key), row++);
            addSpacing(30);
        }
    }

    auto* grid = addGridLayoutWidget(0, 3, 3);
    m_rad_local = grid->addRadioButton("Run on local machine", 0, 1, this, SLOT(check_status()));
    m_rad_hosts = grid->addRadioButton("Run on host list", 1, 1, this, SLOT(check_status()));
    m_le_processes = grid->addLabelLineEdit("Number of local processes", text(settings, "m_le_processes", "4"), 2,
                                            this, SLOT(check_status()));
    m_le_hosts = grid->addLabelLineEdit("Host list", text(settings, "m_le_hosts", ""), 3, this, SLOT(check_status()));
    m_le_lib_paths = grid->addLabelLineEdit("Additional library paths", text(settings, "m_le_lib_paths", ""), 4, this,
                                            SLOT(check_status()));
    m_le_options = grid->addLabelLineEdit("Command line options", text(settings, "m_le_options", DefaultOptions), 5,
                                          this, SLOT(check_status()));
    grid->addLabelLabel("Example option string:", DefaultOptions, 6);
    grid->addLabelLabel("Example option string:", "-bind-to none", 7);
    grid->addLabelLabel(" ", " ", 8);
    grid->addLabelColorLabel("Current Quandor installation path", "", 9)->setTextBlue(appDir.toHtmlEscaped());
    m_fs_quandor_path = new FileSelectorWidget_Grid(grid, 10, "Quandor installation path", false);
    m_fs_quandor_path->setParent(this);
    m_fs_quandor_path->set_editable();
    m_fs_quandor_path->m_edit->setText(text(settings, "m_fs_quandor_path", appDir));
    connect(m_fs_quandor_path, SIGNAL(valueChanged()), this, SLOT(check_status()));
    grid->addLabelLabel(" ", " ", 11);
    m_fs_mpi_path = new FileSelectorWidget_Grid(grid, 12, "Shell script file name", true);
    m_fs_mpi_path->setParent(this);
    m_fs_mpi_path->m_open = false;
    m_fs_mpi_path->set_editable();
    // This selector is not connected to check_status(), as its path does not appear in the script
    // text. A change is picked up by the next check_status(), at the latest by the one in
    // prep_mpi().
    m_fs_mpi_path->m_edit->setText(text(settings, "m_fs_mpi_path", appDir + "/mpi.sh"));
    grid->addLabelLabel(" ", " ", 13);
    m_chk_redirect = grid->addCheckBox("Script output will be redirected to the following file", 14, 1, nullptr, nullptr);
    m_chk_redirect->setChecked(false);
    m_chk_redirect->setEnabled(false);
    m_fs_script_output = new FileSelectorWidget_Grid(grid, 15, "Script output file name", true);
    m_fs_script_output->setParent(this);
    m_fs_script_output->set_editable();
    m_fs_script_output->m_edit->setText(text(settings, "m_fs_script_output", appDir + "/mpi_output.txt"));
    m_chk_ld_command_line = grid->addCheckBox("Put LD_LIBRARY_PATH on command line", 16, 1, this, SLOT(check_status()));
    // Not among the stored settings: each new form starts with the box checked.
    m_chk_ld_command_line->setChecked(true);
    // Without a stored choice the local run is selected, so one of the two buttons is set before
    // check_status() first reads them.
    if (settings->value_getBool("m_rad_local", true))
        m_rad_local->setChecked(true);
    else
        m_rad_hosts->setChecked(true);

    addSpacing(30);
    addColorLabel("", 0, Qt::AlignLeft)->setTextBlue("Automatically generated shell script");
    m_list = new QListWidget();
    m_list->setMinimumHeight(250);
    m_list->setMinimumWidth(600);
    addWidget(m_list, 10);
    setMinimumWidth(650);

    // Must come after the last widget is created, since check_status() uses them all, m_list
    // included. The call that follows fills the list for the first time.
    m_constructing = false;
    check_status();
    Tools_Qt::fontResize(this, 1, true);
}

void MPIJobPrepWidget::check_status()
{
    // Setting up the fields can already emit signals connected to this slot. Going on then would
    // use pointers that are still null and store values of a half-built form.
    if (m_constructing)
        return;
    m_list->clear();
    const QString installPath = m_fs_quandor_path->m_edit->text();
    const QString hosts = m_le_hosts->text();
    const QString libPaths = m_le_lib_paths->text();
    const QString options = m_le_options->text();

    auto settings = mpiSettings();
    // Values are stored as typed, before any check, so a host list that buildScript() rejects is
    // still there to be corrected.
    settings->value_putBool("m_rad_local", m_rad_local->isChecked());
    settings->value_put("m_le_processes", Utf8::toStd(m_le_processes->text()));
    settings->value_put("m_le_hosts", Utf8::toStd(hosts));
    settings->value_put("m_le_lib_paths", Utf8::toStd(libPaths));
    settings->value_put("m_le_options", Utf8::toStd(options));
    settings->value_put("m_fs_quandor_path", Utf8::toStd(installPath));
    settings->value_put("m_fs_mpi_path", Utf8::toStd(m_fs_mpi_path->m_edit->text()));
    settings->value_putBool("m_chk_redirect", m_chk_redirect->isChecked());
    settings->value_put("m_fs_script_output", Utf8::toStd(m_fs_script_output->m_edit->text()));

    // Only the field that the chosen mode uses can be edited. The other keeps its text, which is
    // still stored and comes back when the mode is switched.
    m_le_processes->setEnabled(m_rad_local->isChecked());
    m_le_hosts->setEnabled(!m_rad_local->isChecked());

    buildScript();
    m_list->addItems(Utf8::toQt(m_script));
}

// Rebuilds m_script from scratch out of the widgets, not the stored settings. Each return before
// the end leaves a script without a command, which /bin/sh runs through without effect.
void MPIJobPrepWidget::buildScript()
{
    const QString installPath = m_fs_quandor_path->m_edit->text();
    const QString hosts = m_le_hosts->text();
    const QString libPaths = m_le_lib_paths->text();
    const QString options = m_le_options->text();
    const bool local = m_rad_local->isChecked();

    m_script = {"#!/bin/sh", " ", "#    NOTE - automatically generated by Quandor", " "};
    const QFileInfo installInfo(installPath);
    const bool installExists = !installPath.isEmpty() && installInfo.exists();
    if (!installExists)
        m_script.push_back("# ERROR - Quandor path does not exist! ");
    // With an empty install path this becomes "/ZVK_MPI". Even if such a file exists,
    // installExists is false and stops the build below.
    const QString worker = installPath + "/ZVK_MPI";
    const QFileInfo workerInfo(worker);
    // A worker file of zero length counts as not found. Both error lines can appear together,
    // because the return comes after both tests.
    const bool workerExists = workerInfo.isFile() && workerInfo.size() > 0;
    if (!workerExists)
        m_script.push_back("# ERROR - ZVK_MPI not found! ");
    if (!installExists || !workerExists)
        return;

    // Some file systems record no creation time; the modification date then stands in both lines.
    const QDateTime born = workerInfo.birthTime().isValid() ? workerInfo.birthTime() : workerInfo.lastModified();
    m_script.push_back(Utf8::toStd("# MPI executable creation date: " + fileDate(born)));
    m_script.push_back(Utf8::toStd("# MPI executable modification date: " + fileDate(workerInfo.lastModified())));
    m_script.push_back(" ");

    QString libFolder;
    // Looks for a "Libs" folder beside the install folder: "/opt/quandor/bin/" is cleaned to
    // "/opt/quandor/bin", its parent is "/opt/quandor", and "/opt/quandor/Libs" is taken if it
    // exists. Without the cleaning, the trailing slash would make the install folder count as its
    // own parent. The root has no parent and is skipped; a parent that is the root itself gives
    // "/Libs", not "//Libs".
    const QString cleaned = QDir::cleanPath(installPath);
    if (cleaned != "/") {
        const QString parent = QFileInfo(QFileInfo(cleaned).absolutePath()).canonicalFilePath();
        if (!parent.isEmpty() && QFileInfo::exists(parent + "/Libs"))
            libFolder = (parent == "/" ? QString() : parent) + "/Libs";
    }

    // A line end in any field would start a command of its own: nothing runs then.
    const std::pair<const char*, QString> fields[] = {{"Quandor installation path", installPath},
                                                      {"Host list", hosts},
                                                      {"Additional library paths", libPaths},
                                                      {"Command line options", options}};
    // The host list is checked in local mode too, although the command then leaves it out.
    for (const auto& [label, value] : fields)
        if (ShellWords::hasControl(value)) {
            // Names the field but not its value, whose line end would carry the rest of the text
            // out of the comment line.
            m_script.push_back(std::string("# ERROR - control character in ") + label);
            return;
        }

    // Joins the parts with colons, as in "/opt/q/bin:/opt/q/Libs:/usr/x". An absent part adds no
    // colon, because the loader reads an empty entry as the current directory. The result replaces
    // an inherited LD_LIBRARY_PATH rather than extending it.
    QString libValue = installPath;
    if (libFolder.size() > 2)
        libValue += ":" + libFolder;
    if (libPaths.size() > 2)
        libValue += ":" + libPaths;
    // A path with a space must reach the shell as one word, while the options must stay separate
    // arguments; hence quote() for the paths and quoteWords() for the options.
    const QString setting = "LD_LIBRARY_PATH=" + ShellWords::quote(libValue);
    const QString quotedOptions = ShellWords::quoteWords(options);
    const QString quotedWorker = ShellWords::quote(worker);

    int count = 0;
    QString hostList;
    if (local) {
        // Only the returned number enters the command, never the typed text, so this field needs
        // no place in the control character check above.
        count = Tools_Qt::getIntLimits(m_le_processes, 2, 2, 32);
    } else {
        std::vector<std::string> names;
        Tools_Strings::splitCSV(Utf8::toStd(hosts), names);
        QStringList kept;
        // One process is counted per name kept: "node1,,node2" gives count 2 and "-host
        // node1,node2 -np 2". A host listed twice counts twice.
        for (const std::string& name : names) {
            const QString host = Utf8::toQt(name);
            if (host.isEmpty())
                continue;
            // The names go into the command unquoted, so each must pass this test. The rejected
            // name can be shown in a comment line because line ends were ruled out above.
            if (!ShellWords::isName(host, ".-")) {
                m_script.push_back("# ERROR - bad host name " + name);
                return;
            }
            kept << host;
        }
        count = kept.size();
        hostList = kept.join(',');
    }

    // The worker path is the last arg() in both forms, as a "%1" inside it would be taken for a
    // placeholder by a later arg(). The options are joined with + for the same reason.
    QString command = "mpirun " + quotedOptions;
    if (local)
        command += QString(" -np %1 %2").arg(count).arg(quotedWorker);
    else
        command += QString(" -host %1 -np %2 %3").arg(hostList).arg(count).arg(quotedWorker);

    // Written in front of the command, the setting holds for mpirun alone. The other branch
    // exports it for the rest of the script and prints the variable before and after the change.
    if (m_chk_ld_command_line->isChecked()) {
        if (local)
            m_script.push_back(" ");
        m_script.push_back(Utf8::toStd(setting + " " + command));
    } else {
        m_script.push_back("echo $LD_LIBRARY_PATH");
        m_script.push_back(Utf8::toStd(setting));
        m_script.push_back("export LD_LIBRARY_PATH");
        m_script.push_back("echo $LD_LIBRARY_PATH");
        if (local)
            m_script.push_back(" ");
        m_script.push_back(Utf8::toStd(command));
    }
}

void MPIJobPrepWidget::prep_mpi()
{
    // Brings the settings and m_script up to date with the fields first, so that what is saved and
    // run matches the form.
    check_status();
    QuandorAppData::singleton().defaults_save();
    const QString script = m_fs_mpi_path->m_edit->text();
    QuandorFileSystem::singleton().ascii_save(Utf8::toStd(script), m_script);
    std::cout << "MPIJobPrepWidget::prep_mpi() " << Utf8::toStd(script) << std::endl;
    // Owner only: a script others could rewrite would run as this user.
    std::error_code ec;
    std::filesystem::permissions(Utf8::toStd(script), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // The script is an argument of /bin/sh, so its path needs no quoting. Success means only that
    // the shell was started; an error of mpirun does not show up here.
    if (!Tools_Qt::startDetached("/bin/sh", QStringList{script}))
        Tools_Qt::reportFailedStart("MPIJobPrepWidget::prep_mpi()", "/bin/sh", false);
}

} // namespace Velmora

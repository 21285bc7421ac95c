/*
 * Asks the user for files and folders and keeps the last folder used in m_currentPath, which the
 * shared instance loads once from QSettings. The dialog methods open there or in a folder given by
 * the caller, and a successful choice updates the member and the stored setting together. A
 * cancelled dialog yields an empty answer and changes neither. The static helpers for folders and
 * string lists need no instance.
 */
#include "Shared/Tools_Path.h"

#include "Shared/Base/Errors.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace Velmora {

namespace {

const char* const kFile = "Shared/tools_path";
const char* const kKey = "CurrentPath";

} // namespace

// The instance is built at the first call. QSettings takes its location from the application's
// organization and name, so these must be set before then.
Tools_Path* Tools_Path::instance()
{
    static Tools_Path path;
    return &path;
}

Tools_Path::Tools_Path()
{
    QSettings settings;
    m_currentPath = settings.value(kKey, "").toString();
}

void Tools_Path::savePath()
{
    QSettings settings;
    settings.setValue(kKey, m_currentPath);
    // setValue may stay in memory for a while; sync writes it now, so that a process started next
    // reads the new folder.
    settings.sync();
}

void Tools_Path::setRememberedPath(const QString& path)
{
    m_currentPath = path;
    savePath();
}

void Tools_Path::rememberFolderOf(const QString& chosen)
{
    if (chosen.isEmpty())
        return;
    const int slash = chosen.lastIndexOf('/');
    // Qt's dialogs return paths with forward slashes: /data/line/a.txt leaves /data/line. A file
    // directly under the root has its slash at 0 and keeps the old folder.
    if (slash > 0) {
        m_currentPath = chosen.left(slash);
        savePath();
    }
}

QString Tools_Path::getPath(const QString& caption)
{
    const QString answer =
        QFileDialog::getExistingDirectory(nullptr, caption, m_currentPath, QFileDialog::ShowDirsOnly);
    if (!pathExists(answer))
        return "";
    m_currentPath = answer;
    savePath();
    return answer;
}

QString Tools_Path::getOpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return getOpenFileName(parent, m_currentPath, caption, filter);
}

QString Tools_Path::getOpenFileName(QWidget* parent, const QString& startFolder, const QString& caption,
                                    const QString& filter)
{
    const QString answer =
        QFileDialog::getOpenFileName(parent, caption, startFolder, filter, nullptr, QFileDialog::DontUseNativeDialog);
    rememberFolderOf(answer);
    return answer;
}

QStringList Tools_Path::getOpenFileNames(QWidget* parent, const QString& caption, const QString& filter)
{
    return getOpenFileNames(parent, caption, m_currentPath, filter);
}

// The start folder comes after the caption here, but before it in the single-file versions. All
// are strings, so the compiler does not notice a swap.
QStringList Tools_Path::getOpenFileNames(QWidget* parent, const QString& caption, const QString& startFolder,
                                         const QString& filter)
{
    const QStringList answer = QFileDialog::getOpenFileNames(parent, caption, startFolder, filter);
    if (!answer.isEmpty())
        rememberFolderOf(answer.first());
    return answer;
}

QString Tools_Path::getSaveFileName(QWidget* parent, const QString& caption, const QString& suffix)
{
    return getSaveFileName(parent, m_currentPath, caption, suffix);
}

QString Tools_Path::getSaveFileName(QWidget* parent, const QString& startFolder, const QString& caption,
                                    const QString& suffix)
{
    const QString answer = QFileDialog::getSaveFileName(parent, caption, startFolder, QString(), nullptr,
                                                        QFileDialog::DontUseNativeDialog);
    if (answer.isEmpty())
        return "";
    rememberFolderOf(answer);
    return suffix.isEmpty() ? answer : Tools_Qt::confirmSuffix(answer, suffix);
}

bool Tools_Path::pathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

QString Tools_Path::createSubPath(const QString& parentPath, const QString& name)
{
    if (!pathExists(parentPath)) {
        Errors::handle("parentPath does not exist: " + Utf8::toStd(parentPath), __LINE__, kFile);
        return "ERROR";
    }
    const QString full = parentPath + QDir::separator() + name;
    if (pathExists(full))
        return full;
    // mkdir makes one level only. A plain file that already has this name also ends in "ERROR",
    // because pathExists accepts only folders.
    if (QDir(parentPath).mkdir(name))
        return parentPath + "/" + name;
    Errors::handle("Failed to create sub path", __LINE__, kFile);
    return "ERROR";
}

// Returns bare names, not paths. An empty suffix keeps every listed file, and the suffix is
// matched in any case.
QStringList Tools_Path::files(const QString& folder, const QString& suffix)
{
    QStringList kept;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : names)
        if (suffix.isEmpty() || name.endsWith(suffix, Qt::CaseInsensitive))
            kept << name;
    return kept;
}

QStringList Tools_Path::subdirectories(const QString& folder)
{
    QStringList kept;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (!name.endsWith('.'))
            kept << name;
    return kept;
}

QString Tools_Path::getNameFromFullPath(const QString& path)
{
    if (!path.contains(QDir::separator()))
        return path;
    // A path that ends with the separator gives an empty name, since empty parts are kept.
    return path.split(QDir::separator(), Qt::KeepEmptyParts).last();
}

// Replaces the file's old content. Positions are not preserved for a list with empty entries: a,
// empty, b reads back as a, b.
void Tools_Path::saveStringList(QStringList& list, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QFile::ReadWrite | QFile::Truncate)) {
        Errors::handle("(file.open(QFile::ReadWrite | QFile::Truncate) == false)", __LINE__, kFile);
        return;
    }
    QTextStream out(&file);
    for (const QString& entry : list)
        if (!entry.isEmpty())
            out << entry << "\n";
    out.flush();
    file.close();
}

QStringList Tools_Path::readStringList(const QString& fileName)
{
    QStringList list;
    QFile file(fileName);
    // A list that the user may only read is still read whole; a missing one is created empty.
    const QFile::OpenMode mode = file.exists() ? QFile::OpenMode(QFile::ReadOnly) : QFile::OpenMode(QFile::ReadWrite);
    if (!file.open(mode)) {
        Errors::handle(file.exists() ? "file.open(QFile::ReadOnly) == false" : "file.open(QFile::ReadWrite) == false",
                       __LINE__, kFile);
        return list;
    }
    QTextStream in(&file);
    while (!in.atEnd())
        list << in.readLine();
    file.close();
    return list;
}

} // namespace Velmora

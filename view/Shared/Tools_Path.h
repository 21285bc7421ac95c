#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Velmora {

// The one way windows ask the user for files and folders: every dialog opens in the folder the
// user chose last, in this window or any later process (settings key "CurrentPath", written at
// once). Also small folder helpers and plain-text string-list files.
class Tools_Path {
public:
    static Tools_Path* instance();

    void savePath();
    const QString& rememberedPath() const { return m_currentPath; }
    // The folder the next dialog opens in; saved at once like a chosen one.
    void setRememberedPath(const QString& path);

    QString getPath(const QString& caption);
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter);
    QString getOpenFileName(QWidget* parent, const QString& startFolder, const QString& caption,
                            const QString& filter);
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& filter);
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& startFolder,
                                 const QString& filter);
    // A suffix, when given, becomes the file's extension.
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suffix);
    QString getSaveFileName(QWidget* parent, const QString& startFolder, const QString& caption,
                            const QString& suffix);

    static bool pathExists(const QString& path);
    // The sub-folder's path (made when missing), or "ERROR" when the parent does not exist or the
    // folder cannot be made.
    static QString createSubPath(const QString& parentPath, const QString& name);
    static QStringList files(const QString& folder, const QString& suffix);
    static QStringList subdirectories(const QString& folder);
    static QString getNameFromFullPath(const QString& path);

    // One entry per line, each ended by a line feed; empty entries are not written.
    static void saveStringList(QStringList& list, const QString& fileName);
    // A missing file is created empty; an existing one is only read.
    static QStringList readStringList(const QString& fileName);

private:
    Tools_Path();
    void rememberFolderOf(const QString& chosen);

    QString m_currentPath;
};

} // namespace Velmora

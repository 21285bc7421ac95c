#pragma once

#include <QGroupBox>
#include <QStringList>

#include <string>
#include <vector>

class QListWidget;

namespace Velmora {

// A list of input files (or folders) for the multi-file imports. In file mode a file already
// listed, compared without regard to case, is not added again. Owners set m_fileMode and
// m_filter directly after construction.
class MultiFileSelectionWidget : public QGroupBox {
    Q_OBJECT
public:
    explicit MultiFileSelectionWidget(const QString& title);

    void addFile(const QString& file);
    void setList(QStringList list);
    void insertList(std::vector<std::string> list);
    // Every entry, in order, whether highlighted or not.
    std::vector<std::string> selected_std();
    void getDataFromTree();
    void writeDataToTree();

    bool m_fileMode = true;
    QStringList m_list;
    QString m_filter;
    QListWidget* m_view = nullptr;

signals:
    void valueChanged(QWidget* sender);

public slots:
    void handleClear();
    void handleAdd();

private:
    void refresh();
};

} // namespace Velmora

#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace Velmora {

class GridLayoutGroupBox;
class GridLayoutWidget;

// A file or folder chooser as one row of a grid: the label, a path edit (read-only until
// set_editable()) and a button that opens the remembered file dialogs. A plain QObject kept by
// its owner; the owner sets m_open, m_filter and m_suffix and reads the edit directly.
class FileSelectorWidget_Grid : public QObject {
    Q_OBJECT
public:
    FileSelectorWidget_Grid(GridLayoutWidget* grid, int row, const QString& label, bool file);
    FileSelectorWidget_Grid(GridLayoutGroupBox* grid, int row, const QString& label, bool file);

    void set_editable();

    QLineEdit* m_edit = nullptr;
    bool m_file;
    bool m_open = true;
    QString m_caption;
    QString m_filter;
    QString m_suffix;

signals:
    void valueChanged();

public slots:
    void handle_text_edited(const QString& text);
    void handleClicked();
    void handle_line();

private:
    template <class Grid> void build(Grid* grid, int row);
};

} // namespace Velmora

#pragma once

// The import window for the outside firm Brenlow's refraction projects: one table row per project
// folder under "<home>/RefractionProjects" (with "DatasetMethod_Seismic" only those with a seismic
// file), each checked for its trace table, its CSV exports and a free, valid new project name; the
// launch starts one import job per ticked row that passed its last check, half a second apart.

#include "Shared/BrenlowImportRows.h"

#include <QSplitter>

#include <string>

namespace Velmora {

class Postgresql_BrenlowImportWidget : public QSplitter, public BrenlowImportRows {
    Q_OBJECT
public:
    Postgresql_BrenlowImportWidget(const std::string& home, const std::string& datasetMethod);

    void updaterow(int row);
    QWidget* create_help_widget();
    QWidget* create_top_widget();
    QWidget* create_bottom_widget();
    QWidget* create_brenlow_table_widget();

    std::string m_datasetMethod;
    const Columns m_columns{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

public slots:
    void select_server();
    void text_edited(const QString& text);
    void handle_quandor_path();
    void update_all();
    void launch_import();
    void handle_import();
};

} // namespace Velmora

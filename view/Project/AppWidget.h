#pragma once

// The older launcher window: page builders for refraction projects, gravity projects, well
// collections and uphole collections, slots that open the selected project of a page in its tool
// process, three tool launchers and the synthetic survey form. It holds an event receiver (not
// started) and a two-second timer; most of its slots do nothing. No window creates it.

#include <QPointer>
#include <QSplitter>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

class QByteArray;
class QLineEdit;

namespace Velmora {

class BoxLayoutWidget;
class DataStore;
class SimpleTableWidget;
class Table;
class UDPWrapper;

class AppWidget : public QSplitter {
    Q_OBJECT
public:
    AppWidget();
    ~AppWidget() override;

    BoxLayoutWidget* createTop();
    SimpleTableWidget* createBottom();
    BoxLayoutWidget* createRefractionWidget();
    BoxLayoutWidget* createGravityWidget();
    BoxLayoutWidget* createWellWidget();
    BoxLayoutWidget* createUpholeWidget();

    std::shared_ptr<DataStore> newProject(QLineEdit* name, QLineEdit* path);
    // A number from the machine's used memory, never below 1000.
    int nextProjectID();

    // The event receiver's port.
    static constexpr unsigned short Port = 22022;

    // The project tables of the four pages (column 0 the project name): absent until supplied.
    std::shared_ptr<Table> m_refractionTable;
    std::shared_ptr<Table> m_gravityTable;
    std::shared_ptr<Table> m_wellTable;
    std::shared_ptr<Table> m_upholeTable;
    // Each display belongs to its page once a builder has placed it (and goes with the page).
    QPointer<SimpleTableWidget> m_refractionDisplay;
    QPointer<SimpleTableWidget> m_gravityDisplay;
    QPointer<SimpleTableWidget> m_wellDisplay;
    QPointer<SimpleTableWidget> m_upholeDisplay;

    std::shared_ptr<Table> m_jobTable;
    SimpleTableWidget* m_jobDisplay = nullptr;
    std::map<std::string, std::shared_ptr<DataStore>> m_jobs;

    std::shared_ptr<UDPWrapper> m_udp;
    QTimer m_timer;

public slots:
    void handleTimer();
    void selectPath();
    void handleUDPWrapper(std::shared_ptr<DataStore> store);
    void tools_SegyMapEditor();
    void tools_ImportedDatabase();
    void tools_UpholeSurvey();
    void tools_TcpServer();
    void tools_Synthetic();
    void test_ZeroMQ();
    void refraction_NewProject_Binary();
    void refraction_NewProject_GLI();
    void refraction_NewProject_SEGY();
    void refraction_NewProject_Merge();
    void refraction_NewRemoteProject_Binary();
    void refraction_NewRemoteProject_GLI();
    void refraction_NewRemoteProject_SEGY();
    void refraction_OpenProject();
    void refraction_ReloadTable();
    void gravity_NewProject();
    void gravity_OpenProject();
    void gravity_ReloadTable();
    void uphole_NewProject();
    void uphole_OpenProject();
    void uphole__ReloadTable();
    void wells_NewProject();
    void wells_OpenProject();
    void wells_ReloadTable();
    void handleStatusChanged(const QByteArray& status);

private:
    // Starts the tool for the project in the current row of the page's table, when there is one.
    void openSelected(const std::shared_ptr<Table>& table, SimpleTableWidget* display, const char* label,
                      const std::string& key, const std::string& launchCode);
    // A page: its button row on top, a stretch, then the page's table display.
    BoxLayoutWidget* page(SimpleTableWidget* display, int rowMargin, BoxLayoutWidget*& buttons);

    // Holds the displays no page has taken yet: a child of the splitter itself would become a pane.
    std::unique_ptr<QWidget> m_unplaced;
};

} // namespace Velmora

#pragma once

// The AANS models that an import or a "Reload all data" of this process is working on, by model
// folder, with what each work is. While one runs, every window that draws such a model greys its
// controls and says why, and an edit asked for meanwhile is refused with that reason: nothing
// writes the arrays that an import's worker reads, or the folder that a read is taking. Interface
// thread only. It also tells every window of a model that the model was read again.

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Model;

class AANS_ModelWork : public QObject {
    Q_OBJECT
public:
    static AANS_ModelWork& singleton();

    // Marks a work on the model of that folder for as long as the object returned lives; `what`
    // names it ("the import into Area1"). Let it go on the interface thread.
    static std::shared_ptr<void> hold(const std::string& folder, const QString& what);
    // What the first work still running on the model of that folder is; "" when none runs.
    static QString running(const std::string& folder);
    // The model of that folder was read again ("Reload all data"): every window of it takes the
    // object read, so that the windows of one model share one object.
    static void announceRead(const std::string& folder, const std::shared_ptr<AANS_Model>& model);

signals:
    // A work on the model of that folder began or ended.
    void changed(const QString& folder);
    void modelRead(const QString& folder, std::shared_ptr<Velmora::AANS_Model> model);

private:
    std::map<std::string, std::vector<QString>> m_works;
};

} // namespace Velmora

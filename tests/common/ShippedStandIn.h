#pragma once

// The built picking-service stand-in, started as a user starts it (an argument list, no shell)
// and stopped with SIGTERM to its own process. Include only where the build names the program
// (QUANDOR_SORVANE_STANDIN).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#ifdef QUANDOR_SORVANE_STANDIN
namespace QuandorTest {

class ShippedStandIn {
public:
    explicit ShippedStandIn(const QStringList& arguments = {})
    {
        m_process.start(QUANDOR_SORVANE_STANDIN, arguments);
        if (!m_process.waitForStarted(20000))
            return;
        // It prints its two addresses before it serves.
        while (m_process.canReadLine() || m_process.waitForReadyRead(20000)) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith("broker "))
                    m_broker = line.mid(7).toStdString();
                else if (line.startsWith("worker "))
                    m_worker = line.mid(7).toStdString();
            }
            if (!m_broker.empty() && !m_worker.empty())
                break;
        }
    }
    ~ShippedStandIn()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(20000);
        }
    }
    ShippedStandIn(const ShippedStandIn&) = delete;
    ShippedStandIn& operator=(const ShippedStandIn&) = delete;

    // Stops it as Ctrl+C or a kill does; true when it ended on its own with status 0.
    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(20000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    const std::string& broker() const { return m_broker; }
    const std::string& worker() const { return m_worker; }

private:
    QProcess m_process;
    std::string m_broker, m_worker;
};

} // namespace QuandorTest
#endif

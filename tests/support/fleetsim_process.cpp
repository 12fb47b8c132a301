#include "fleetsim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <csignal>

#include <sys/prctl.h>

FleetsimProcess::FleetsimProcess(QStringList arguments, int accountCount)
    : m_arguments(std::move(arguments)) {
    for (int i = 0; i < accountCount; ++i) {
        Account account;
        account.email = QStringLiteral("user%1@fleetsim.test").arg(i + 1);
        account.password = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_accounts.append(account);
    }
}

FleetsimProcess::~FleetsimProcess() {
    stop();
}

QString FleetsimProcess::programPath() {
    return QStringLiteral(VELMO_FLEETSIM_PATH);
}

void FleetsimProcess::setAccountSettings(int index, nlohmann::ordered_json settings) {
    m_accounts[index].settings = std::move(settings);
}

void FleetsimProcess::setServerSettings(nlohmann::ordered_json settings) {
    m_serverSettings = std::move(settings);
}

bool FleetsimProcess::start(int timeoutMs) {
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    const bool configured = !m_serverSettings.is_null() ||
                            std::any_of(m_accounts.begin(), m_accounts.end(),
                                        [](const Account& a) { return !a.settings.empty(); });
    if (configured) {
        nlohmann::ordered_json config = nlohmann::ordered_json::object();
        config["accounts"] = nlohmann::ordered_json::array();
        for (const Account& account : m_accounts) {
            nlohmann::ordered_json entry = account.settings;
            entry["email"] = account.email.toStdString();
            entry["password"] = account.password.toStdString();
            config["accounts"].push_back(std::move(entry));
        }
        if (!m_serverSettings.is_null()) config["server"] = m_serverSettings;
        QFile file(m_configDir.filePath(QStringLiteral("fleetsim.conf")));
        if (!m_configDir.isValid() || !file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the fleetsim configuration");
            return false;
        }
        file.write(QByteArray::fromStdString(config.dump()));
        file.close();
        arguments << QStringLiteral("--config") << file.fileName();
    } else {
        for (const Account& account : m_accounts) {
            arguments << QStringLiteral("--account") << account.email + u':' + account.password;
        }
    }
    arguments << m_arguments;
    m_process.setProgram(programPath());
    m_process.setArguments(arguments);
    // A test that aborts runs no destructor: the server goes with it instead of spinning on.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("fleetsim did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression line(QStringLiteral("listening on (http://\\S+)"));
    QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        if (!m_process.canReadLine() &&
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        while (m_process.canReadLine()) {
            const QString text = QString::fromUtf8(m_process.readLine());
            output += text.toUtf8();
            const auto match = line.match(text);
            if (match.hasMatch()) {
                m_baseUrl = QUrl(match.captured(1));
                return true;
            }
        }
    }
    m_error = QStringLiteral("fleetsim did not report its port; output: %1 %2")
                  .arg(QString::fromUtf8(output), errorOutput());
    stop();
    return false;
}

// Does nothing when no process runs, so the destructor may follow an earlier stop(). Waiting after
// the kill lets the child be reaped.
void FleetsimProcess::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FleetsimProcess::isRunning() const {
    return m_process.state() == QProcess::Running;
}

// Host and port stay those of the base URL; only scheme and path change, so start() must have
// succeeded.
QUrl FleetsimProcess::socketUrl() const {
    QUrl url = m_baseUrl;
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/api/socket"));
    return url;
}

QString FleetsimProcess::errorOutput() {
    // Reading drains the process's buffer, so the bytes are collected across calls. Decoding the
    // whole collection keeps a character split between two reads intact.
    m_errorOutput += m_process.readAllStandardError();
    return QString::fromUtf8(m_errorOutput);
}

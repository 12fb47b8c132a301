#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What fleetsim runs with: command-line flags over an optional JSON config file over the
// defaults below. Accounts come only from flags or the config file.
struct Settings {
    // An account and what its user record says about it. A "totpKey" (base32) makes it a
    // two-factor account: a sign-in then needs the one-time code of that key.
    struct Account {
        std::string email;
        std::string password;
        std::string name;
        std::string totpKey;
        bool administrator = false;
        bool readonly = false;
        bool deviceReadonly = false;
        bool limitCommands = false;
        bool disableReports = false;
        bool disabled = false;
    };

    // The server's own settings, as GET /api/server reports them. Its four restrictions hold
    // for every account that is not an administrator, on top of the account's own.
    struct Server {
        bool registration = false;
        bool readonly = false;
        bool deviceReadonly = false;
        bool limitCommands = false;
        bool disableReports = false;
        std::string map;     // empty: null
        std::string mapUrl;  // empty: null
        double latitude = 0;
        double longitude = 0;
        int zoom = 0;
        // The notification channels the server has enabled.
        std::vector<std::string> notificators{"web", "mail", "command"};
    };

    // "PATH=STATUS": answer every request to PATH with STATUS.
    struct FailRule {
        std::string path;
        int status = 500;
    };

    QString host = QStringLiteral("127.0.0.1");
    int port = 8082;
    std::vector<Account> accounts;
    Server server;
    int devices = 25;
    std::uint64_t seed = 1;
    // Positions per second across the devices that are moving.
    double rate = 5.0;
    int tickMs = 250;
    int historyDays = 7;
    int commandDelayMs = 2000;
    int replyDelayMs = 0;
    bool control = true;
    // Whether a new live connection first gets the last position of every device.
    bool socketSnapshot = true;
    int movingStepSeconds = 30;
    int parkedStepSeconds = 300;
    std::vector<FailRule> failRules;
    QString configPath;

    // Reads the arguments (without the program name). On failure returns nothing and
    // sets error; "--help" sets error to the usage text and helpRequested.
    static std::optional<Settings> parse(const QStringList& arguments,
                                         const QString& defaultConfigPath, QString& error,
                                         bool& helpRequested);
};

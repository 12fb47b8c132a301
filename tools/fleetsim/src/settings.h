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
    struct Account {
        std::string email;
        std::string password;
        std::string name;
    };

    // "PATH=STATUS": answer every request to PATH with STATUS.
    struct FailRule {
        std::string path;
        int status = 500;
    };

    QString host = QStringLiteral("127.0.0.1");
    int port = 8082;
    std::vector<Account> accounts;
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

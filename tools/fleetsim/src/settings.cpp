#include "settings.h"

#include <QCommandLineParser>
#include <QFile>
#include <nlohmann/json.hpp>

namespace {
using nlohmann::ordered_json;

bool readAccount(const QString& text, Settings::Account& account) {
    const int colon = text.indexOf(u':');
    // Covers a missing colon (-1), nothing before it (0) and nothing after it.
    if (colon <= 0 || colon == text.size() - 1) {
        return false;
    }
    account.email = text.left(colon).trimmed().toStdString();
    account.password = text.mid(colon + 1).toStdString();
    // The display name is the part before the @, or the whole text when there is none.
    const auto at = account.email.find('@');
    account.name = at == std::string::npos ? account.email : account.email.substr(0, at);
    return true;
}

bool readConfig(const QString& path, Settings& settings, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read config file %1").arg(path);
        return false;
    }
    const ordered_json config = ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!config.is_object()) {
        error = QStringLiteral("config file %1 is not a JSON object").arg(path);
        return false;
    }
    try {
        if (config.contains("accounts")) {
            for (const auto& entry : config.at("accounts")) {
                Settings::Account account;
                account.email = entry.at("email").get<std::string>();
                account.password = entry.at("password").get<std::string>();
                const auto at = account.email.find('@');
                account.name = entry.value(
                    "name", at == std::string::npos ? account.email : account.email.substr(0, at));
                account.totpKey = entry.value("totpKey", std::string());
                account.administrator = entry.value("administrator", false);
                account.readonly = entry.value("readonly", false);
                account.deviceReadonly = entry.value("deviceReadonly", false);
                account.limitCommands = entry.value("limitCommands", false);
                account.disableReports = entry.value("disableReports", false);
                account.disabled = entry.value("disabled", false);
                settings.accounts.push_back(account);
            }
        }
        if (config.contains("server")) {
            const ordered_json& entry = config.at("server");
            Settings::Server& server = settings.server;
            server.registration = entry.value("registration", server.registration);
            server.readonly = entry.value("readonly", server.readonly);
            server.deviceReadonly = entry.value("deviceReadonly", server.deviceReadonly);
            server.limitCommands = entry.value("limitCommands", server.limitCommands);
            server.disableReports = entry.value("disableReports", server.disableReports);
            server.map = entry.value("map", server.map);
            server.mapUrl = entry.value("mapUrl", server.mapUrl);
            server.latitude = entry.value("latitude", server.latitude);
            server.longitude = entry.value("longitude", server.longitude);
            server.zoom = entry.value("zoom", server.zoom);
            if (entry.contains("notificators")) {
                server.notificators = entry.at("notificators").get<std::vector<std::string>>();
            }
        }
        settings.host = QString::fromStdString(config.value("host", settings.host.toStdString()));
        settings.port = config.value("port", settings.port);
        settings.devices = config.value("devices", settings.devices);
        settings.seed = config.value("seed", settings.seed);
        settings.rate = config.value("rate", settings.rate);
        settings.tickMs = config.value("tickMs", settings.tickMs);
        settings.historyDays = config.value("historyDays", settings.historyDays);
        settings.commandDelayMs = config.value("commandDelayMs", settings.commandDelayMs);
        settings.replyDelayMs = config.value("replyDelayMs", settings.replyDelayMs);
    } catch (const std::exception& e) {
        error = QStringLiteral("config file %1: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    settings.configPath = path;
    return true;
}
}  // namespace

std::optional<Settings> Settings::parse(const QStringList& arguments,
                                        const QString& defaultConfigPath, QString& error,
                                        bool& helpRequested) {
    helpRequested = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local tracking server with a simulated fleet, for the demo, the "
                       "integration tests and load."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Address to bind (default 127.0.0.1)."),
                                  QStringLiteral("address"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Port to bind; 0 picks a free one (default 8082)."),
        QStringLiteral("port"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("JSON config file (default: fleetsim.conf beside the program when no "
                       "--account is given)."),
        QStringLiteral("file"));
    const QCommandLineOption account(
        QStringLiteral("account"),
        QStringLiteral("Account EMAIL:PASSWORD; repeat for more. Replaces the config's accounts."),
        QStringLiteral("email:password"));
    const QCommandLineOption devices(QStringLiteral("devices"),
                                     QStringLiteral("Number of devices (default 25)."),
                                     QStringLiteral("count"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the simulation (default 1)."),
                                  QStringLiteral("number"));
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QStringLiteral("Positions per second across moving devices (default 5)."),
        QStringLiteral("per-second"));
    const QCommandLineOption tick(QStringLiteral("tick-ms"),
                                  QStringLiteral("Period of the live loop (default 250)."),
                                  QStringLiteral("ms"));
    const QCommandLineOption history(QStringLiteral("history-days"),
                                     QStringLiteral("Days of history before start (default 7)."),
                                     QStringLiteral("days"));
    const QCommandLineOption commandDelay(
        QStringLiteral("command-delay-ms"),
        QStringLiteral("Delay before a device answers a command (default 2000)."),
        QStringLiteral("ms"));
    const QCommandLineOption replyDelay(
        QStringLiteral("reply-delay-ms"),
        QStringLiteral("Delay every REST reply by this much (default 0)."), QStringLiteral("ms"));
    const QCommandLineOption fail(
        QStringLiteral("fail"),
        QStringLiteral("PATH=STATUS: answer every request to PATH with STATUS; repeatable."),
        QStringLiteral("path=status"));
    const QCommandLineOption reportStep(
        QStringLiteral("report-step-seconds"),
        QStringLiteral("Spacing of the positions of reports, moving and parked alike (default 30 "
                       "moving, 300 parked); 1 gives a day of one-second positions."),
        QStringLiteral("seconds"));
    const QCommandLineOption notificators(
        QStringLiteral("notificators"),
        QStringLiteral("Notification channels the server has enabled, comma-separated "
                       "(default web,mail,command)."),
        QStringLiteral("list"));
    const QCommandLineOption noControl(QStringLiteral("no-control"),
                                       QStringLiteral("Disable the /fleetsim control endpoints."));
    const QCommandLineOption noSnapshot(
        QStringLiteral("no-socket-snapshot"),
        QStringLiteral("Send a new live connection no positions before the next tick (a client "
                       "then asks for every last position itself)."));
    parser.addOptions({help, host, port, config, account, devices, seed, rate, tick, history,
                       commandDelay, replyDelay, fail, reportStep, notificators, noControl,
                       noSnapshot});

    if (!parser.parse(QStringList{QStringLiteral("fleetsim")} + arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        helpRequested = true;
        error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    Settings settings;
    QString configPath = parser.value(config);
    if (configPath.isEmpty() && !parser.isSet(account) && QFile::exists(defaultConfigPath)) {
        configPath = defaultConfigPath;
    }
    if (!configPath.isEmpty() && !readConfig(configPath, settings, error)) {
        return std::nullopt;
    }
    if (parser.isSet(account)) {
        settings.accounts.clear();
        for (const QString& text : parser.values(account)) {
            Account entry;
            if (!readAccount(text, entry)) {
                error = QStringLiteral("--account expects EMAIL:PASSWORD");
                return std::nullopt;
            }
            settings.accounts.push_back(entry);
        }
    }
    if (settings.accounts.empty()) {
        error = QStringLiteral(
            "no account: pass --account EMAIL:PASSWORD or --config FILE (see README.md)");
        return std::nullopt;
    }

    auto number = [&](const QCommandLineOption& option, auto& target, double low, double high) {
        if (!parser.isSet(option)) {
            return true;
        }
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        if (!ok || value < low || value > high) {
            error = QStringLiteral("--%1 must be a number from %2 to %3")
                        .arg(option.names().first())
                        .arg(low)
                        .arg(high);
            return false;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(value);
        return true;
    };
    if (parser.isSet(host)) {
        settings.host = parser.value(host);
    }
    if (!number(port, settings.port, 0, 65535) || !number(devices, settings.devices, 1, 200000) ||
        !number(seed, settings.seed, 0, 9.0e15) || !number(rate, settings.rate, 0, 1.0e6) ||
        !number(tick, settings.tickMs, 1, 60000) || !number(history, settings.historyDays, 0, 30) ||
        !number(commandDelay, settings.commandDelayMs, 0, 600000) ||
        !number(replyDelay, settings.replyDelayMs, 0, 600000)) {
        return std::nullopt;
    }
    if (parser.isSet(reportStep)) {
        int step = 0;
        if (!number(reportStep, step, 1, 3600)) {
            return std::nullopt;
        }
        settings.movingStepSeconds = step;
        settings.parkedStepSeconds = step;
    }
    for (const QString& text : parser.values(fail)) {
        const int equals = text.lastIndexOf(u'=');
        bool ok = false;
        const int status = equals > 0 ? text.mid(equals + 1).toInt(&ok) : 0;
        if (!ok || status < 100 || status > 599) {
            error = QStringLiteral("--fail expects PATH=STATUS");
            return std::nullopt;
        }
        settings.failRules.push_back({text.left(equals).toStdString(), status});
    }
    if (parser.isSet(notificators)) {
        settings.server.notificators.clear();
        for (const QString& channel : parser.value(notificators).split(u',', Qt::SkipEmptyParts)) {
            settings.server.notificators.push_back(channel.trimmed().toStdString());
        }
    }
    settings.control = !parser.isSet(noControl);
    settings.socketSnapshot = !parser.isSet(noSnapshot);
    return settings;
}

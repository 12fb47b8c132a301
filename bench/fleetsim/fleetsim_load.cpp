// Load client for fleetsim: counts the positions delivered over the live channel.
//
//   fleetsim_load --url http://127.0.0.1:PORT --email E --password P [--sockets N]
//                 [--seconds S] [--parse]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "load_client.h"

// Turns the command line into LoadClient options and runs the client inside Qt's event loop until
// it reports an exit code. Missing credentials or URL end the program with 2, while the client
// itself finishes with 0 or 1.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption url("url", "Server base URL.", "url");
    const QCommandLineOption email("email", "Account e-mail.", "email");
    const QCommandLineOption password("password", "Account password.", "password");
    const QCommandLineOption sockets("sockets", "Live connections (default 1).", "count", "1");
    const QCommandLineOption seconds("seconds", "Measured seconds (default 30).", "seconds", "30");
    const QCommandLineOption parse("parse", "Decode every message as JSON.");
    parser.addOptions({url, email, password, sockets, seconds, parse});
    parser.process(app);
    if (!parser.isSet(url) || !parser.isSet(email) || !parser.isSet(password)) {
        std::fprintf(stderr, "--url, --email and --password are required\n");
        return 2;
    }
    LoadClient::Options options;
    options.baseUrl = QUrl(parser.value(url));
    options.email = parser.value(email);
    options.password = parser.value(password);
    // toInt() gives 0 for text that isn't a number, so "abc", "0" and "-5" all become 1 here, as
    // they do for the seconds.
    options.sockets = std::max(1, parser.value(sockets).toInt());
    options.seconds = std::max(1, parser.value(seconds).toInt());
    options.parse = parser.isSet(parse);
    LoadClient client(options);
    // The int carried by finished() becomes the return value of exec(). It must be connected
    // before start(), which only posts the sign-in request; the answer is handled once exec()
    // runs.
    QObject::connect(&client, &LoadClient::finished, &app, &QCoreApplication::exit);
    client.start();
    return app.exec();
}

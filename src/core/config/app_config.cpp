#include "core/config/app_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "data/errors/app_exception.h"

namespace {

// Turns \n and \t into a line break and a tab; any other escaped character stands for itself. A
// single backslash at the very end has nothing to escape and is kept.
QString unquoteDouble(QStringView body) {
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        QChar c = body[i];
        if (c == u'\\' && i + 1 < body.size()) {
            QChar n = body[++i];
            if (n == u'n')
                out += u'\n';
            else if (n == u't')
                out += u'\t';
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

AppConfig AppConfig::parse(const QString& text, QList<int>* ignoredLines) {
    static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    QHash<QString, QString> values;
    const auto lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;

        // A view into trimmed, as are the views taken from it below; the key and value are copied
        // out before trimmed goes.
        QStringView rest(trimmed);
        if (rest.startsWith(u"export ")) rest = rest.mid(7).trimmed();
        const qsizetype eq = rest.indexOf(u'=');
        // Requires eq above 0, so a line without "=" and a line that starts with it both give an
        // empty key and are ignored.
        const QString key = eq > 0 ? rest.left(eq).trimmed().toString() : QString();
        if (key.isEmpty() || !keyPattern.match(key).hasMatch()) {
            // Line numbers count from 1.
            if (ignoredLines) ignoredLines->append(n + 1);
            continue;
        }
        QStringView raw = rest.mid(eq + 1).trimmed();
        QString value;
        if (raw.size() >= 2 && raw.front() == u'"') {
            // The last quote on the line closes the value, and what follows it is dropped: "a b" #
            // note gives a b. When the opening quote is the only one, close is 0 and the text is
            // kept with its quote.
            const qsizetype close = raw.lastIndexOf(u'"');
            value = close > 0 ? unquoteDouble(raw.mid(1, close - 1)) : raw.toString();
        } else if (raw.size() >= 2 && raw.front() == u'\'') {
            const qsizetype close = raw.lastIndexOf(u'\'');
            value = close > 0 ? raw.mid(1, close - 1).toString() : raw.toString();
        } else {
            // A # needs a space before it to start a comment, so a#b stays whole while a #b gives
            // a.
            const qsizetype comment = raw.indexOf(u" #");
            value = (comment >= 0 ? raw.left(comment) : raw).trimmed().toString();
        }
        // A key that appears twice keeps its last value.
        values.insert(key, value);
    }
    return AppConfig(std::move(values));
}

AppConfig AppConfig::load(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        throw AppException(QStringLiteral("configuration file %1 not found").arg(path));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("configuration file %1 cannot be read: %2")
                               .arg(path, file.errorString()));
    }
    AppConfig config = parse(QString::fromUtf8(file.readAll()));
    // A file that holds nothing but comments or ignored lines counts as empty too.
    if (config.isEmpty()) {
        throw AppException(QStringLiteral("configuration file %1 is empty").arg(path));
    }
    config.sourcePath_ = path;
    return config;
}

AppConfig AppConfig::loadFirst(const QStringList& paths) {
    for (const QString& path : paths) {
        // A file that exists but fails to load throws from here; the later paths are not tried in
        // its place.
        if (QFile::exists(path)) return load(path);
    }
    QStringList shown;
    for (const QString& path : paths) shown << QDir::toNativeSeparators(path);
    throw AppException(QStringLiteral("configuration file .env not found; looked in %1")
                           .arg(shown.join(QStringLiteral(" and "))));
}

AppConfig AppConfig::loadForStartup(const QStringList& paths, QString* consoleLine) {
    try {
        return loadFirst(paths);
    } catch (const AppException& e) {
        if (consoleLine) *consoleLine = e.message();
    }
    AppConfig empty;
    for (const QString& path : paths) {
        if (!QFile::exists(path)) continue;
        empty.sourcePath_ = path;
        const QFileInfo info(path);
        QFile file(path);
        // The screen names no path: the console line above says which file it was.
        if (info.isDir()) {
            empty.problem_ = QStringLiteral(
                "No se pudo leer la configuración: en lugar del archivo hay una carpeta");
        } else if (!info.isReadable() || !file.open(QIODevice::ReadOnly)) {
            empty.problem_ =
                QStringLiteral("No se pudo leer la configuración: no hay permiso de lectura");
        }
        break;
    }
    return empty;
}

QString AppConfig::userFilePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The empty text makes searchPaths() leave the user's place out.
    return config.isEmpty() ? QString() : QDir(config).filePath(QStringLiteral("velmo/.env"));
}

QStringList AppConfig::searchPaths() {
    QStringList paths;
    if (const QString user = userFilePath(); !user.isEmpty()) paths << user;
    paths << QDir(assetsDirectory()).filePath(QStringLiteral(".env"));
    return paths;
}

QString AppConfig::assetsDirectory() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(QStringLiteral("assets"));
    if (QFileInfo(beside).isDir()) return beside;
    const QString shared =
        QDir::cleanPath(programDir.filePath(QStringLiteral("../share/velmo/assets")));
    if (QFileInfo(shared).isDir()) return shared;
    // With neither folder present this path is returned all the same, so a caller may get a
    // directory that does not exist.
    return beside;
}

// nullopt means the key is absent. A line KEY= stores an empty text, so the overload with a
// fallback returns that empty text and not the fallback.
std::optional<QString> AppConfig::value(const QString& key) const {
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

QString AppConfig::value(const QString& key, const QString& fallback) const {
    return value(key).value_or(fallback);
}

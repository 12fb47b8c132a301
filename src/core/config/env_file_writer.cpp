#include "core/config/env_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString readExisting(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppException(
            QStringLiteral("No se puede leer el archivo de configuración; no se cambió para no "
                           "perder sus otros datos"),
            QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
    }
    return QString::fromUtf8(file.readAll());
}

// The key a line sets, or an empty text for comments, blank and other lines.
QString keyOfLine(const QString& line) {
    // The key part is the same pattern that AppConfig::parse() accepts. A line starting with #
    // cannot match, so a commented-out entry is never replaced.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:export\\s+)?([A-Za-z_][A-Za-z0-9_.]*)\\s*="));
    const auto m = pattern.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QString EnvFileWriter::quoted(const QString& value) {
    // Spaces, #, quotes and backslashes are outside this set, so they force the quoted form: a "b"
    // is written as "a \"b\"". An empty value matches and stays unquoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+,=\\[\\]-]*$"));
    if (plain.match(value).hasMatch()) return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c != u'\r') {
            // Carriage returns are left out, as AppConfig would read \r back as a plain r.
            out += c;
        }
    }
    return out + u'"';
}

void EnvFileWriter::setValue(const QString& path, const QString& key, const QString& value,
                             const QString& seedPath) {
    const QString shown = QDir::toNativeSeparators(path);
    QString text;
    if (QFileInfo::exists(path)) {
        if (QFileInfo(path).isDir())
            throw AppException(
                QStringLiteral("En lugar del archivo de configuración hay una carpeta"), shown);
        text = readExisting(path);
    } else if (!seedPath.isEmpty() && QFileInfo(seedPath).isFile()) {
        text = readExisting(seedPath);
    }

    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QString entry = key + u'=' + quoted(value);
    bool placed = false;
    for (qsizetype i = 0; i < lines.size();) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        if (keyOfLine(line) == key) {
            if (!placed) {
                lines[i++] = entry;
                placed = true;
            } else {
                lines.removeAt(i);
            }
            continue;
        }
        ++i;
    }
    if (!placed) lines << entry;

    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.exists()) {
        if (!QDir().mkpath(folder.absolutePath()))
            throw AppException(QStringLiteral("No se pudo crear la carpeta de configuración"),
                               QDir::toNativeSeparators(folder.absolutePath()));
        QFile::setPermissions(folder.absolutePath(), kOwnerOnly | QFileDevice::ExeOwner);
    }

    QSaveFile file(path);
    // A temporary file beside the target, renamed over it: never a half-written file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo dirInfo(folder.absolutePath());
        if (!dirInfo.isWritable())
            throw AppException(
                QStringLiteral("No hay permiso para escribir en la carpeta de configuración"),
                QDir::toNativeSeparators(folder.absolutePath()));
        throw AppException(QStringLiteral("No se pudo escribir el archivo de configuración: ") +
                               errorCause(file.error(), QString()),
                           shown + QStringLiteral(": ") + file.errorString());
    }
    file.setPermissions(kOwnerOnly);
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        throw AppException(QStringLiteral("No se pudo guardar el archivo de configuración: ") +
                               errorCause(file.error(), QString()),
                           shown + QStringLiteral(": ") + file.errorString());
    // The rename keeps the temporary file's mode; make sure of it.
    QFile::setPermissions(path, kOwnerOnly);
}

#pragma once

#include <QString>

// Writes one KEY=VALUE into an environment file, keeping every other line (other keys,
// comments, blank lines) as it was. The file is written whole or not at all (a temporary file
// renamed over it) with mode 0600; its folder is made with mode 0700 when missing.
class EnvFileWriter {
public:
    // Sets `key` in the file at `path`: the first line of that key is replaced, later ones
    // dropped; without one the entry is appended. When the file does not exist yet, the lines
    // of `seedPath` (the file the configuration was read from, if any) are its start. Throws
    // AppException with a Spanish message when the file cannot be read or written; the file
    // is then unchanged.
    static void setValue(const QString& path, const QString& key, const QString& value,
                         const QString& seedPath = {});

    // The value as written on its line: plain when it holds only safe characters, otherwise
    // in double quotes with \, " and line breaks escaped (as AppConfig reads them back).
    static QString quoted(const QString& value);
};

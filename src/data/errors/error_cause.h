#pragma once

#include <QFileDevice>
#include <QString>
#include <exception>

// What a user reads about why something failed: a short Spanish sentence, never a library's
// English text, a reader's rule or a path. A toast appends it after its own prefix.
//
// - an AppException says its own message (Velmo's texts are Spanish); its detail, when it has
//   one, goes to the console;
// - a record reader's refusal (JsonReadError) reads "la respuesta del servidor no se pudo
//   leer", and its rule goes to the console;
// - any other exception (the JSON library's, the standard library's) reads "se produjo un
//   error inesperado", and its text goes to the console.
QString errorCause(const std::exception& error);

// The same for a file that could not be written or read: the file system's reason in Spanish;
// `libraryText` (QFileDevice::errorString, which may name the path) goes to the console.
QString errorCause(QFileDevice::FileError error, const QString& libraryText);

// The errors' text form with the Spanish cause: "Exception: " followed by errorCause(error).
QString errorText(const std::exception& error);

#pragma once

#include <QString>
#include <exception>
#include <string>

// The one error type that repositories, readers and services raise. It carries a message;
// its text form, used when a toast appends it, is "Exception: " followed by the message.
// What a library said about the fault (a file system's or a keyring's own text, a path) is
// its detail: for the console only, never for a screen (see errorCause).
class AppException : public std::exception {
public:
    explicit AppException(QString message, QString detail = {});

    const QString& message() const noexcept { return message_; }
    const QString& detail() const noexcept { return detail_; }
    QString toString() const { return QStringLiteral("Exception: ") + message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    QString detail_;
    std::string what_;
};

#pragma once

#include <QString>
#include <exception>
#include <string>

// The one error type that repositories, readers and services raise. It carries a message;
// its text form, used when a toast appends it, is "Exception: " followed by the message.
class AppException : public std::exception {
public:
    explicit AppException(QString message);

    const QString& message() const noexcept { return message_; }
    QString toString() const { return QStringLiteral("Exception: ") + message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

#pragma once

#include <QString>

// The one-time code of a two-factor account, as typed: six digits.
class VerificationCode {
public:
    // What is wrong with the text, or nothing when it is six digits.
    static QString error(const QString& code) {
        const QString text = code.trimmed();
        if (text.size() == 6) {
            bool digits = true;
            for (QChar c : text) digits = digits && c >= u'0' && c <= u'9';
            if (digits) return {};
        }
        return QStringLiteral("Escribe los seis dígitos del código");
    }
};

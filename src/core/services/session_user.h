#pragma once

#include <QtGlobal>

// The signed-in account, for the stores that ask the server for that user's records. The
// session controller implements it and registers itself under this type.
class SessionUser {
public:
    virtual ~SessionUser() = default;
    // The account's id; 0 while nobody is signed in.
    virtual qint64 userId() const = 0;
};

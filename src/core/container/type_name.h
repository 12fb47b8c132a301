#pragma once

#include <cxxabi.h>

#include <QString>
#include <cstdlib>
#include <typeindex>

// Readable name of a registered type, for the container's error messages.
inline QString typeDisplayName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

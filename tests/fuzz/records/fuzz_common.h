#pragma once

// Shared checks of the record fuzzers. A reader may refuse its input only with JsonReadError;
// any other exception escapes and libFuzzer reports it. A record that was read must survive
// being written and read again, giving the same JSON.

#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "data/utils/json_readers.h"

// The console lines of records left out of their lists, one per bad element, would be most of
// a run's time: they go nowhere.
inline const QtMessageHandler kQuietConsole =
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

inline std::string_view fuzzText(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void fuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

// Writes a record, reads the writing back, and requires the same JSON again.
template <class Record>
void checkRewrite(const Record& record) {
    const json_read::Json written = record.toJson();
    const json_read::Json again = Record::fromJson(written).toJson();
    if (written != again) fuzzFailure("a written record does not read back to the same JSON");
}

template <class Record>
void fuzzRecord(const uint8_t* data, size_t size) {
    try {
        checkRewrite(recordFromText<Record>(fuzzText(data, size)));
    } catch (const JsonReadError&) {
    }
}

template <class Record>
void fuzzRecordList(const uint8_t* data, size_t size) {
    try {
        for (const Record& r : recordListFromText<Record>(fuzzText(data, size))) checkRewrite(r);
    } catch (const JsonReadError&) {
    }
}

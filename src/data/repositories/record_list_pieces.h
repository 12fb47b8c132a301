#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

#include "data/errors/app_exception.h"
#include "data/utils/json_readers.h"

// The elements of a JSON list as pieces of its text, found by a scan of its structure alone
// (strings with their escapes, brackets and commas); nothing when the text is not a plain list
// (anything unusual, nesting near the readers' depth limit, a NUL byte).
std::optional<std::vector<std::string_view>> recordListPieces(std::string_view text);

// recordListFromText<Record> read one element at a time: each element's document is built,
// read and dropped before the next, so a list of tens of thousands of records (a fleet's device
// list, tens of megabytes) never stands as one document in memory. The records, and every
// refusal, are those of recordListFromText: a text the scan does not take, or an element that
// does not read, is read again whole, which gives the error as it is.
template <class Record>
std::vector<Record> recordListByPieces(const QByteArray& body) {
    const std::string_view text(body.constData(), static_cast<size_t>(body.size()));
    if (const auto pieces = recordListPieces(text)) {
        try {
            std::vector<Record> records;
            records.reserve(pieces->size());
            for (const std::string_view piece : *pieces)
                records.push_back(Record::fromJson(json_read::parseText(piece)));
            return records;
        } catch (const AppException&) {
            // Read again whole below, for the error as the list reader words it.
        }
    }
    return recordListFromText<Record>(text);
}

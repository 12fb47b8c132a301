#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

#include "records/errors/app_exception.h"
#include "records/utils/json_readers.h"

// The elements of a JSON list as pieces of its text, found by a scan of its structure alone
// (strings with their escapes, brackets and commas); nothing when the text is not a plain list
// (anything unusual, nesting near the readers' depth limit, a NUL byte).
std::optional<std::vector<std::string_view>> recordListPieces(std::string_view text);

// recordListSkipping<Record> read one element at a time: each element's document is built,
// read and dropped before the next, so a list of tens of thousands of records (a fleet's device
// list, tens of megabytes) never stands as one document in memory. The records, those left out
// (with their console lines, in order) and every refusal are those of recordListSkipping: a text
// the scan does not take, or an element that is not JSON, is read again whole, which gives the
// error as it is.
template <class Record>
std::vector<Record> recordListByPieces(const QByteArray& body, std::string_view what,
                                       int* leftOut = nullptr) {
    const std::string_view text(body.constData(), static_cast<size_t>(body.size()));
    if (const auto pieces = recordListPieces(text)) {
        struct Skipped {
            std::size_t index;
            json_read::Json named;  // what the console line names of it (its id)
            QString reason;
        };
        std::vector<Record> records;
        records.reserve(pieces->size());
        std::vector<Skipped> skipped;
        bool readWhole = false;
        for (std::size_t i = 0; i < pieces->size() && !readWhole; ++i) {
            json_read::Json element;
            try {
                element = json_read::parseText((*pieces)[i]);
            } catch (const AppException&) {
                readWhole = true;  // the whole text is no JSON: its reading says why
                break;
            }
            try {
                records.push_back(Record::fromJson(element));
            } catch (const JsonReadError& e) {
                json_read::Json named;
                if (element.is_object()) {
                    named = json_read::Json::object();
                    if (const auto id = element.find("id"); id != element.end()) named["id"] = *id;
                }
                skipped.push_back({i, std::move(named), e.message()});
            }
        }
        if (!readWhole) {
            for (const Skipped& s : skipped)
                json_read::reportLeftOut(what, s.index, s.named, s.reason);
            if (leftOut) *leftOut += int(skipped.size());
            return records;
        }
    }
    return recordListSkipping<Record>(text, what, leftOut);
}

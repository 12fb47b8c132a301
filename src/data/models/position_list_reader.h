#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

#include "data/models/position_model.h"

// Reads a JSON list of positions (a route report: tens of thousands of them) straight from the
// text, without building the document first: a scanner of its own reads the tokens and fills
// the records as they come. It gives exactly what reading the document with
// PositionModel::fromJson gives.
//
// The streaming pass takes the common form only: each key once, every value of its kind,
// numbers a double or a 64-bit integer holds. Any other text (an error, a repeated key, a value
// of the wrong kind) is read again the slow way, which reports the error as the record readers
// do, or reads the rare text the streaming pass does not take.
class PositionListReader {
public:
    // The positions, or JsonReadError for a text that is not a list of readable positions.
    static std::vector<PositionModel> read(std::string_view text);
    static std::vector<PositionModel> read(const QByteArray& text) {
        return read(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    }

    // The streaming pass alone: nothing when the text needs the slow way.
    static std::optional<std::vector<PositionModel>> readStreaming(std::string_view text);
};

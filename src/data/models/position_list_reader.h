#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

#include "data/models/position_model.h"

// Reads a JSON list of positions (a route report: tens of thousands of them) straight from the
// text, without building the document first: a scanner of its own reads the tokens and fills
// the records as they come. It gives exactly what reading the document element by element with
// PositionModel::fromJson gives, leaving out the positions that cannot be read.
//
// The streaming pass takes the common form only: each key once, every record field of its
// kind, numbers a double or a 64-bit integer holds, every position readable (attributes of any
// kind are the common form: a tracker writes them as it likes). Any other text (a position to
// leave out, a repeated key, a field of the wrong kind) is read again the slow way, which leaves
// out what it cannot read with a console line as the record readers do, or reads the rare text
// the streaming pass does not take.
class PositionListReader {
public:
    // The readable positions, or JsonReadError for a text that is not a JSON list.
    static std::vector<PositionModel> read(std::string_view text);
    static std::vector<PositionModel> read(const QByteArray& text) {
        return read(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    }

    // The streaming pass alone: nothing when the text needs the slow way.
    static std::optional<std::vector<PositionModel>> readStreaming(std::string_view text);
};

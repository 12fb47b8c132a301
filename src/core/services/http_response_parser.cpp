#include "core/services/http_response_parser.h"

namespace {

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether a comma-separated field value lists `token` (case-insensitive).
bool listsToken(const QByteArray& value, QByteArrayView token) {
    for (const QByteArray& part : value.split(','))
        if (sameName(part.trimmed(), token)) return true;
    return false;
}

}  // namespace

QByteArray HttpResponseParser::header(QByteArrayView name) const {
    QByteArray joined;
    for (const auto& [key, value] : headers_) {
        if (!sameName(key, name)) continue;
        if (!joined.isEmpty()) joined += ',';
        joined += value;
    }
    return joined;
}

HttpResponseParser::State HttpResponseParser::fail(const QString& why) {
    error_ = why;
    step_ = Step::Done;
    return State::Failed;
}

bool HttpResponseParser::takeLine(QByteArray& buffer, QByteArray& line) {
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) return false;
    line = buffer.left(end);
    if (line.endsWith('\r')) line.chop(1);
    buffer.remove(0, end + 1);
    return true;
}

bool HttpResponseParser::takeBody(QByteArray& buffer) {
    const qsizetype n = qsizetype(std::min<qint64>(remaining_, buffer.size()));
    body_ += QByteArrayView(buffer).first(n);
    buffer.remove(0, n);
    remaining_ -= n;
    return remaining_ == 0;
}

bool HttpResponseParser::readStatusLine(const QByteArray& line) {
    // HTTP/1.1 200 OK
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ') return false;
    http10_ = line[7] == '0';
    if (!http10_ && line[7] != '1') return false;
    bool ok = false;
    status_ = line.mid(9, 3).toInt(&ok);
    if (!ok || status_ < 100 || status_ > 599) return false;
    if (line.size() > 12 && line[12] != ' ') return false;
    reason_ = line.mid(13);
    return true;
}

bool HttpResponseParser::beginBody() {
    const QByteArray connection = header("Connection");
    keepAlive_ = http10_ ? listsToken(connection, "keep-alive") : !listsToken(connection, "close");
    if (status_ == 204 || status_ == 304) {
        step_ = Step::Done;
        return true;
    }
    const QByteArray encoding = header("Transfer-Encoding");
    if (!encoding.isEmpty()) {
        // Only plain chunks are read: any other coding (or none named last) is not this
        // reader's.
        if (!sameName(encoding.trimmed(), "chunked")) return false;
        step_ = Step::ChunkSize;
        return true;
    }
    const QByteArray length = header("Content-Length");
    if (!length.isEmpty()) {
        // Repeated fields must agree ("12,12" is one length).
        qint64 value = -1;
        for (const QByteArray& part : length.split(',')) {
            bool ok = false;
            const qint64 n = part.trimmed().toLongLong(&ok);
            if (!ok || n < 0 || (value >= 0 && n != value)) return false;
            value = n;
        }
        remaining_ = value;
        step_ = value == 0 ? Step::Done : Step::Body;
        return true;
    }
    toEnd_ = true;
    keepAlive_ = false;
    step_ = Step::Body;
    return true;
}

HttpResponseParser::State HttpResponseParser::parse(QByteArray& buffer) {
    if (!buffer.isEmpty()) started_ = true;
    QByteArray line;
    while (step_ != Step::Done) {
        switch (step_) {
            case Step::StatusLine:
            case Step::Headers: {
                if (!takeLine(buffer, line)) {
                    if (headBytes_ + buffer.size() > kMaxHead)
                        return fail(QStringLiteral("Response head too long"));
                    return State::Incomplete;
                }
                headBytes_ += line.size() + 2;
                if (headBytes_ > kMaxHead) return fail(QStringLiteral("Response head too long"));
                if (step_ == Step::StatusLine) {
                    if (!readStatusLine(line)) return fail(QStringLiteral("Malformed status line"));
                    step_ = Step::Headers;
                    break;
                }
                if (!line.isEmpty()) {
                    const qsizetype colon = line.indexOf(':');
                    if (colon <= 0 || line[0] == ' ' || line[0] == '\t')
                        return fail(QStringLiteral("Malformed header field"));
                    headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                    break;
                }
                // The end of the head. An interim response is followed by the real one.
                if (status_ == 100 || status_ == 103) {
                    headers_.clear();
                    step_ = Step::StatusLine;
                    break;
                }
                if (status_ < 200) return fail(QStringLiteral("Unexpected interim response"));
                if (!beginBody()) return fail(QStringLiteral("Unsupported response framing"));
                break;
            }
            case Step::Body: {
                if (toEnd_) {
                    body_ += buffer;
                    buffer.clear();
                    return State::Incomplete;
                }
                if (!takeBody(buffer)) return State::Incomplete;
                step_ = Step::Done;
                break;
            }
            case Step::ChunkSize: {
                if (!takeLine(buffer, line)) return State::Incomplete;
                const qsizetype semicolon = line.indexOf(';');
                const QByteArray size = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                bool ok = false;
                remaining_ = size.toLongLong(&ok, 16);
                if (!ok || size.isEmpty() || remaining_ < 0)
                    return fail(QStringLiteral("Malformed chunk size"));
                step_ = remaining_ == 0 ? Step::Trailers : Step::ChunkData;
                break;
            }
            case Step::ChunkData: {
                if (!takeBody(buffer)) return State::Incomplete;
                step_ = Step::ChunkEnd;
                break;
            }
            case Step::ChunkEnd:
                if (!takeLine(buffer, line)) return State::Incomplete;
                if (!line.isEmpty()) return fail(QStringLiteral("Malformed chunk"));
                step_ = Step::ChunkSize;
                break;
            case Step::Trailers:
                if (!takeLine(buffer, line)) return State::Incomplete;
                if (line.isEmpty()) step_ = Step::Done;
                break;
            case Step::Done:
                break;
        }
    }
    return error_.isEmpty() ? State::Complete : State::Failed;
}

HttpResponseParser::State HttpResponseParser::finish() {
    if (!error_.isEmpty()) return State::Failed;
    if (step_ == Step::Done) return State::Complete;
    if (step_ == Step::Body && toEnd_) {
        step_ = Step::Done;
        return State::Complete;
    }
    return fail(QStringLiteral("Connection closed before the response ended"));
}

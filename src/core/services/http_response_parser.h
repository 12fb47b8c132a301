#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.x response from the bytes of a connection as they come: the status line,
// the header fields, then the body by its Content-Length, in chunks, or up to the end of the
// stream. Interim 100 and 103 responses are passed over. Bytes after the response stay in the
// buffer for the next one.
class HttpResponseParser {
public:
    enum class State { Incomplete, Complete, Failed };
    // What a response may hold at most before its body (status line and header fields).
    static constexpr qsizetype kMaxHead = 64 * 1024;

    // Takes what it can of `buffer` (removing it) and says where the response stands.
    State parse(QByteArray& buffer);
    // The connection ended: a body that runs to the end of the stream is then complete, any
    // other unfinished response failed.
    State finish();
    void reset() { *this = HttpResponseParser(); }

    int status() const { return status_; }
    const QByteArray& reason() const { return reason_; }
    // In the order received, names as sent.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    QByteArray header(QByteArrayView name) const;
    const QByteArray& body() const { return body_; }
    // Whether the connection may carry another request after this response.
    bool keepAlive() const { return keepAlive_; }
    // Any byte of a response seen yet.
    bool started() const { return started_; }
    QString error() const { return error_; }

private:
    enum class Step { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    State fail(const QString& why);
    // The next line of the buffer without its CRLF (a lone LF ends a line too), or nothing
    // while it is incomplete.
    bool takeLine(QByteArray& buffer, QByteArray& line);
    // Takes up to `remaining_` bytes of the body (or of a chunk); true once none remain.
    bool takeBody(QByteArray& buffer);
    bool readStatusLine(const QByteArray& line);
    bool beginBody();

    Step step_ = Step::StatusLine;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    qsizetype headBytes_ = 0;
    qint64 remaining_ = 0;  // of the body, or of the current chunk
    bool toEnd_ = false;    // the body runs to the end of the stream
    bool http10_ = false;
    bool keepAlive_ = true;
    bool started_ = false;
    QString error_;
};

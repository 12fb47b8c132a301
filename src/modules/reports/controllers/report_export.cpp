#include "modules/reports/controllers/report_export.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

#include "data/errors/error_cause.h"

namespace {

QString csvField(const QString& value) {
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') &&
        !value.contains(u'\r'))
        return value;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled too: a "b", c becomes "a ""b"", c".
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const auto& f : fields) out << csvField(f);
    return out.join(u',') + QStringLiteral("\r\n");
}

}  // namespace

QByteArray routeGpx(const std::vector<PositionModel>& positions, const QString& name) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Namespaces declared before the start element are written on that element, so both calls must
    // precede the opening of gpx.
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("xsi"));
    xml.writeStartElement(QStringLiteral("http://www.topografix.com/GPX/1/1"),
                          QStringLiteral("gpx"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Velmo"));
    xml.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("schemaLocation"),
                       QStringLiteral("http://www.topografix.com/GPX/1/1 "
                                      "http://www.topografix.com/GPX/1/1/gpx.xsd"));
    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("name"), name);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("trk"));
    xml.writeTextElement(QStringLiteral("name"), name);
    xml.writeStartElement(QStringLiteral("trkseg"));
    for (const auto& p : positions) {
        // GPX longitudes run from -180 up to, not including, 180.
        const double lon = p.longitude >= 180.0 ? p.longitude - 360.0 : p.longitude;
        xml.writeStartElement(QStringLiteral("trkpt"));
        xml.writeAttribute(QStringLiteral("lat"), QString::number(p.latitude, 'f', 7));
        xml.writeAttribute(QStringLiteral("lon"), QString::number(lon, 'f', 7));
        xml.writeTextElement(QStringLiteral("ele"), QString::number(p.altitude, 'f', 2));
        // A position without a valid fix time keeps its point and just lacks the time element. GPX
        // 1.1 wants ele before time.
        if (p.fixTime.isValid())
            xml.writeTextElement(QStringLiteral("time"),
                                 p.fixTime.toUTC().toString(Qt::ISODateWithMs));
        xml.writeEndElement();
    }
    xml.writeEndElement();  // trkseg
    xml.writeEndElement();  // trk
    xml.writeEndElement();  // gpx
    xml.writeEndDocument();
    return out;
}

QByteArray csvText(const QStringList& header, const QList<QStringList>& rows) {
    QString text = csvLine(header);
    // Rows are cut to the header's width, because a model may give more texts than labels: an
    // event row has six texts and three labels, so three columns are saved.
    for (const auto& row : rows) text += csvLine(row.mid(0, header.size()));
    return text.toUtf8();
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return errorCause(file.error(), file.errorString());
    if (file.write(data) != data.size()) {
        const QString error = errorCause(file.error(), file.errorString());
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return errorCause(file.error(), file.errorString());
    return std::nullopt;
}

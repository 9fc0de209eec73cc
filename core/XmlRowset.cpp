/*
 * Turns a rowset into XML and back. Writing puts the column schema first and then one element per
 * row, while reading walks the elements once, gathering columns and rows as they come. The
 * namespace constants are shared by both directions, since elements are recognised by namespace
 * and local name, whatever prefix a file uses. The reader reports a broken text or one without a
 * data element by throwing, so a returned rowset comes from a text that was read to its end.
 */
#include "XmlRowset.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace {
const QString kS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kZ = QStringLiteral("#RowsetSchema");
} // namespace

QStringList TXmlRowset::columnNames() const
{
    QStringList names;
    for (const auto& c : columns)
        names << c.name;
    return names;
}

QByteArray WriteXmlRowset(const TXmlRowset& rowset)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    // Declared before the first element is started, so the writer puts these prefixes on the root.
    w.writeNamespace(kS, QStringLiteral("s"));
    w.writeNamespace(kDt, QStringLiteral("dt"));
    w.writeNamespace(kRs, QStringLiteral("rs"));
    w.writeNamespace(kZ, QStringLiteral("z"));
    w.writeStartElement(QStringLiteral("xml"));
    w.writeStartElement(kS, QStringLiteral("Schema"));
    // The z namespace is "#" plus this id, so the two must change together.
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    w.writeStartElement(kS, QStringLiteral("ElementType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    w.writeAttribute(kRs, QStringLiteral("updatable"), QStringLiteral("true"));
    int number = 0;
    for (const auto& c : rowset.columns) {
        w.writeStartElement(kS, QStringLiteral("AttributeType"));
        w.writeAttribute(QStringLiteral("name"), c.name);
        w.writeAttribute(kRs, QStringLiteral("number"), QString::number(++number));
        w.writeAttribute(kRs, QStringLiteral("nullable"), QStringLiteral("true"));
        w.writeAttribute(kRs, QStringLiteral("writeunknown"), QStringLiteral("true"));
        // The attributes written next belong to this empty element, which closes itself; the
        // writeEndElement below closes AttributeType.
        w.writeEmptyElement(kS, QStringLiteral("datatype"));
        w.writeAttribute(kDt, QStringLiteral("type"), c.type);
        if (c.width > 0)
            w.writeAttribute(kDt, QStringLiteral("maxLength"), QString::number(c.width));
        w.writeAttribute(kRs, QStringLiteral("maybenull"), QStringLiteral("true"));
        w.writeEndElement();
    }
    w.writeEmptyElement(kS, QStringLiteral("extends"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    w.writeEndElement(); // ElementType
    w.writeEndElement(); // Schema
    w.writeStartElement(kRs, QStringLiteral("data"));
    for (const auto& row : rowset.rows) {
        w.writeEmptyElement(kZ, QStringLiteral("row"));
        for (const auto& c : rowset.columns) {
            // An empty value is still written as an empty attribute, which keeps it apart from
            // NULL.
            const auto it = row.constFind(c.name);
            if (it != row.constEnd())
                w.writeAttribute(c.name, *it);
        }
    }
    w.writeEndElement(); // data
    w.writeEndElement(); // xml
    w.writeEndDocument();
    return out;
}

TXmlRowset ReadXmlRowset(const QByteArray& xml)
{
    TXmlRowset rowset;
    QXmlStreamReader r(xml);
    bool sawData = false;
    TXmlRowsetColumn* current = nullptr;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::DTD)
            throw std::runtime_error("XML file holds a document type declaration");
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto name = r.name();
        const auto ns = r.namespaceUri();
        if (ns == kS && name == u"AttributeType") {
            TXmlRowsetColumn c;
            c.name = r.attributes().value(QStringLiteral("name")).toString();
            rowset.columns << c;
            // Points into the vector, whose storage may move on an append, so it is set anew after
            // each one.
            current = &rowset.columns.last();
        } else if (ns == kS && name == u"datatype" && current) {
            const auto a = r.attributes();
            if (a.hasAttribute(kDt, QStringLiteral("type")))
                current->type = a.value(kDt, QStringLiteral("type")).toString();
            // A missing or non-numeric length gives 0, which means unlimited.
            current->width = a.value(kDt, QStringLiteral("maxLength")).toInt();
        } else if (ns == kRs && name == u"data") {
            sawData = true;
        } else if (ns == kZ && name == u"row") {
            QMap<QString, QString> row;
            // Attributes with a namespace are not column values and are left out.
            for (const auto& a : r.attributes())
                if (a.namespaceUri().isEmpty())
                    row.insert(a.name().toString(), a.value().toString());
            rowset.rows << row;
        }
    }
    // An error also ends the loop, so it is tested before the missing data element, which may be
    // just its consequence.
    if (r.hasError())
        throw std::runtime_error(("XML file could not be read: " + r.errorString()).toStdString());
    // An empty data element is enough: a table without rows is a valid rowset.
    if (!sawData)
        throw std::runtime_error("XML file holds no rowset data");
    return rowset;
}

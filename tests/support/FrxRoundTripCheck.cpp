/*
 * Compares two XML documents element by element and returns the differences as readable lines, an
 * empty list meaning none were found. It also hooks into the test run: an observer collects each
 * distinct layout that is loaded, and after the last test each one is loaded into a
 * TFrxDesignDocument, saved and compared with its original bytes. A difference there fails the run
 * even when the single tests passed.
 */
#include "FrxRoundTripCheck.h"

#include "FrxDesignDocument.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSet>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

namespace {

// An XML tree read without the engine, so that what the engine's reader leaves out
// shows as a difference.
struct TNode {
    QString Name;
    // Keyed by name, so the order in which attributes are written makes no difference.
    std::map<QString, QString> Attrs;
    QString Text;
    std::vector<std::unique_ptr<TNode>> Kids;
};

// The reader must stand on a start element. On return it stands on the matching end element, so
// the caller's loop goes on with the next sibling. A read error also makes atEnd true, which ends
// the loops at every depth and leaves a partial tree.
std::unique_ptr<TNode> ReadNode(QXmlStreamReader& xml)
{
    auto n = std::make_unique<TNode>();
    n->Name = xml.qualifiedName().toString();
    for (const auto& a : xml.attributes())
        n->Attrs[a.qualifiedName().toString()] = a.value().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            n->Kids.push_back(ReadNode(xml));
        else if (xml.isCharacters() && !xml.isWhitespace())
            n->Text += xml.text();
        else if (xml.isEndElement())
            break;
    }
    return n;
}

std::unique_ptr<TNode> Parse(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement())
        return nullptr;
    auto root = ReadNode(xml);
    // Discards the partial tree that ReadNode returns after an error.
    return xml.hasError() ? nullptr : std::move(root);
}

// Children are paired by position, not by name. With A, B before and X, A, B after, the lines say
// that A became X, B became A, and a child B was added. Paths use the names of the first tree,
// such as /a/b[x]@k for attribute k of a b whose Name is x.
void Diff(const TNode& a, const TNode& b, const QString& path, QStringList& out)
{
    const QString here = path + QLatin1Char('/') + a.Name
                         + (a.Attrs.count(QStringLiteral("Name")) ? QLatin1Char('[') + a.Attrs.at(QStringLiteral("Name")) + QLatin1Char(']')
                                                                  : QString());
    if (a.Name != b.Name) {
        out << here + QStringLiteral(" became ") + b.Name;
        // Attributes and children of two different elements are not compared, which would only
        // bury this line.
        return;
    }
    for (const auto& [k, v] : a.Attrs) {
        auto it = b.Attrs.find(k);
        if (it == b.Attrs.end())
            out << here + QLatin1Char('@') + k + QStringLiteral(" removed");
        else if (it->second != v)
            out << here + QLatin1Char('@') + k + QStringLiteral(" changed");
    }
    for (const auto& [k, v] : b.Attrs)
        if (!a.Attrs.count(k))
            out << here + QLatin1Char('@') + k + QStringLiteral(" added");
    if (a.Text.trimmed() != b.Text.trimmed())
        out << here + QStringLiteral(" text changed");
    for (size_t i = 0; i < std::max(a.Kids.size(), b.Kids.size()); ++i) {
        if (i >= a.Kids.size())
            out << here + QStringLiteral(" child added: ") + b.Kids[i]->Name;
        else if (i >= b.Kids.size())
            out << here + QStringLiteral(" child removed: ") + a.Kids[i]->Name;
        else
            Diff(*a.Kids[i], *b.Kids[i], here, out);
    }
}

QStringList DifferencesImpl(const QByteArray& before, const QByteArray& after)
{
    auto a = Parse(before);
    auto b = Parse(after);
    // Unreadable input gives an entry, so it cannot pass for an empty list of differences.
    if (!a || !b)
        return {QStringLiteral("not XML")};
    QStringList out;
    Diff(*a, *b, QString(), out);
    return out;
}


struct TWatch : ::testing::Environment {
    void SetUp() override
    {
        // The observer holds this object's address, so it must be taken off while the object still
        // exists.
        TFrxLayout::SetLoadObserver([this](const QByteArray& xml) {
            if (seen.contains(QCryptographicHash::hash(xml, QCryptographicHash::Sha1)))
                return;
            seen.insert(QCryptographicHash::hash(xml, QCryptographicHash::Sha1));
            layouts.push_back(xml);
        });
    }
    void TearDown() override
    {
        // Taken off before the loop, so no load inside it can append to layouts while it is being
        // walked.
        TFrxLayout::SetLoadObserver(nullptr);
        for (const QByteArray& xml : layouts) {
            TFrxDesignDocument doc;
            doc.Load(xml);
            const QStringList diff = DifferencesImpl(xml, doc.Save());
            EXPECT_TRUE(diff.isEmpty()) << "a layout read by the tests loses parts in the designer:\n"
                                        << diff.join(QLatin1Char('\n')).toStdString() << "\n"
                                        << xml.left(2000).toStdString();
        }
    }
    QSet<QByteArray> seen;
    std::vector<QByteArray> layouts;
};

} // namespace

QStringList FrxXmlDifferences(const QByteArray& before, const QByteArray& after)
{
    return DifferencesImpl(before, after);
}

bool FrxWatchLayoutsRead()
{
    // The static makes repeated calls register one environment only. GoogleTest takes ownership of
    // the pointer, and the call must come before RUN_ALL_TESTS for SetUp to run.
    static bool registered = (::testing::AddGlobalTestEnvironment(new TWatch), true);
    return registered;
}

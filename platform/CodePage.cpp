#include "CodePage.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

// One converter per code page, from UCS-4 (host order) to the code page. iconv keeps
// shift state; a one-byte code page has none, but the state is reset per character
// anyway so that a failed character cannot affect the next.
class TConverter {
public:
    explicit TConverter(const QByteArray& codePage)
        : m_cd(iconv_open(codePage.constData(), "UCS-4LE"))
    {
    }
    ~TConverter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The single byte of the character, or -1 when the code page has no single byte for it.
    int byteOf(char32_t codePoint)
    {
        unsigned char in[4] = {static_cast<unsigned char>(codePoint & 0xFF),
                               static_cast<unsigned char>((codePoint >> 8) & 0xFF),
                               static_cast<unsigned char>((codePoint >> 16) & 0xFF),
                               static_cast<unsigned char>((codePoint >> 24) & 0xFF)};
        char out[8];
        char* inPtr = reinterpret_cast<char*>(in);
        size_t inLeft = sizeof(in);
        char* outPtr = out;
        size_t outLeft = sizeof(out);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // A reversible conversion count of 0 is required: glibc counts characters it
        // replaced by a substitute as irreversible, and a substitute is not the letter.
        if (rc != 0 || inLeft != 0)
            return -1;
        // Flush any shift sequence; a one-byte code page writes nothing here.
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        const size_t written = sizeof(out) - outLeft;
        if (written != 1)
            return -1;
        return static_cast<unsigned char>(out[0]);
    }

private:
    iconv_t m_cd;
};

// Converted characters are kept per code page: tickets repeat the same few characters.
struct TCodePageTable {
    std::unique_ptr<TConverter> converter;
    QHash<char32_t, int> bytes;
};

QMutex g_mutex;
QHash<QString, std::shared_ptr<TCodePageTable>> g_tables;

std::shared_ptr<TCodePageTable> tableFor(const QString& codePage)
{
    const QString key = codePage.trimmed().toUpper();
    auto it = g_tables.find(key);
    if (it != g_tables.end())
        return it.value();
    auto table = std::make_shared<TCodePageTable>();
    table->converter = std::make_unique<TConverter>(key.toLatin1());
    if (!table->converter->valid())
        return nullptr;
    // A code page whose letters take more than one byte cannot serve a raw print file.
    if (table->converter->byteOf(U'A') != 'A')
        throw ECodePageError("Code page is not a one-byte code page: " + key.toStdString());
    g_tables.insert(key, table);
    return table;
}

} // namespace

bool IsKnownCodePage(const QString& codePage)
{
    if (codePage.trimmed().isEmpty())
        return false;
    QMutexLocker lock(&g_mutex);
    try {
        return tableFor(codePage) != nullptr;
    } catch (const ECodePageError&) {
        return false;
    }
}

QByteArray ToCodePage(const QString& text, const QString& codePage)
{
    QMutexLocker lock(&g_mutex);
    const std::shared_ptr<TCodePageTable> table = codePage.trimmed().isEmpty() ? nullptr : tableFor(codePage);
    if (!table)
        throw ECodePageError("Unknown code page: " + codePage.toStdString());

    QByteArray result;
    result.reserve(text.size());
    // Code points, so that a character outside the basic plane gives one "?", not two.
    const QList<uint> codePoints = text.toUcs4();
    for (uint cp : codePoints) {
        const char32_t c = static_cast<char32_t>(cp);
        if (c < 0x80) {
            // Every DOS code page shares ASCII; saves the look-up for the common case.
            result.append(static_cast<char>(c));
            continue;
        }
        auto it = table->bytes.find(c);
        int byte;
        if (it != table->bytes.end()) {
            byte = it.value();
        } else {
            byte = table->converter->byteOf(c);
            table->bytes.insert(c, byte);
        }
        result.append(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return result;
}

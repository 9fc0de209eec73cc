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

namespace {

// Windows-1254 bytes 0x80..0xFF. The five bytes the code page leaves undefined map to
// the C1 control of the same value, as Windows does, so every byte survives a
// read and rewrite unchanged.
constexpr char16_t kCp1254High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,  // F8
};

} // namespace

QString DecodeCp1254(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(QChar(b < 0x80 ? char16_t(b) : kCp1254High[b - 0x80]));
    }
    return out;
}

// False when a character has no byte in Windows-1254.
bool EncodeCp1254(const QString& text, QByteArray& out)
{
    out.clear();
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 128; ++i) {
            if (kCp1254High[i] == u) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return false;
        out.append(char(0x80 + found));
    }
    return true;
}

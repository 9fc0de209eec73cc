/*
 * Tests TIniFile against real files in a temporary folder: how it reads sections and keys, what
 * bytes a write leaves, which encodings it keeps, and how it treats permissions, folders and
 * links. A test puts raw bytes on disk, calls the reader or writer, then compares the value
 * returned or the whole file byte for byte. The fixture's folder is the only state the helpers
 * share. Tables drive the wide cases, with SCOPED_TRACE naming the row, so a failed comparison can
 * be traced to its row.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iconv.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir.filePath(name); }

    // Writes the bytes unchanged, with no text mode to alter line ends, and truncates, so a second
    // call under the same name replaces the file. The QFile closes on return, so the content is
    // written out before the caller uses the path.
    QString Put(const QByteArray& bytes, const QString& name = QStringLiteral("Test.Ini")) const
    {
        const QString path = PathOf(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    static int Mode(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
        return int(st.st_mode & 07777);
    }

    QTemporaryDir dir;
};

QByteArray Utf8(const char* text)
{
    return QByteArray(text);
}

QByteArray Utf16Le(const QString& text)
{
    QStringEncoder enc(QStringConverter::Utf16LE);
    // The encoder writes no byte order mark by default, so it is put in front by hand.
    return QByteArray("\xFF\xFE", 2) + QByteArray(enc.encode(text));
}

// ---------------------------------------------------------------- reading

struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the default comes back
};

// Each row becomes a file that is read through a fresh object. Values come from the first matching
// section and the first matching key in it. Once a section matches, a later one of the same name
// is not searched, so K in a second [s] gives the default.
TEST_F(IniFileTest, ReadStringFollowsProfileRules)
{
    const ReadCase cases[] = {
        {"plain", "[Db]\r\nServer=srv1\r\n", "Db", "Server", "srv1"},
        {"blanks around names and value trimmed", "  [ Db ]  \r\n\t Server \t=  srv1 \t\r\n", "Db", "Server", "srv1"},
        {"case of ASCII names ignored", "[DataBase]\r\nSERVER=srv1\r\n", "database", "server", "srv1"},
        {"Turkish dotted capital matches", "[İŞLEM]\r\nŞİFRE=x\r\n", "işlem", "şifre", "x"},
        {"dotless i matches plain I", "[Kullanıcı]\r\nAdı=y\r\n", "KULLANICI", "ADI", "y"},
        {"first of duplicate keys wins", "[S]\r\nK=first\r\nK=second\r\n", "S", "K", "first"},
        {"first of duplicate sections wins", "[S]\r\nA=1\r\n[s]\r\nK=hidden\r\n", "S", "K", nullptr},
        {"later duplicate section not merged", "[S]\r\nK=1\r\n[S]\r\nK=2\r\n", "S", "K", "1"},
        {"comment is not a key", "[S]\r\n;K=commented\r\n", "S", "K", nullptr},
        {"key before any section ignored", "K=orphan\r\n[S]\r\n", "S", "K", nullptr},
        {"key of another section not seen", "[A]\r\nK=a\r\n[B]\r\nJ=b\r\n", "B", "K", nullptr},
        {"value keeps '=' and ';' as written", "[Db]\r\nConn=Provider=X;Pwd=a=b ; c\r\n", "Db", "Conn", "Provider=X;Pwd=a=b ; c"},
        {"backslashes not escapes", "[P]\r\nDir=C:\\Tsr\\new\r\n", "P", "Dir", "C:\\Tsr\\new"},
        {"enclosing quotes dropped", "[P]\r\nA=\" padded \"\r\n", "P", "A", " padded "},
        {"inner quotes kept", "[P]\r\nA=say \"hi\"\r\n", "P", "A", "say \"hi\""},
        {"empty value is not the default", "[P]\r\nA=\r\n", "P", "A", ""},
        {"line without '=' has no value", "[P]\r\nA\r\n", "P", "A", nullptr},
        {"LF only and no final line end", "[P]\nA=1\nB=2", "P", "B", "2"},
        {"header without closing bracket", "[P\r\nA=1\r\n", "P", "A", "1"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TIniFile ini(Put(Utf8(c.file)));
        // The default is a text no row holds, so an empty value, expected as an empty string, can
        // be told from a missing one, marked by a null pointer.
        const QString def = QStringLiteral("<default>");
        const QString got = ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), def);
        EXPECT_EQ(got, c.expected ? QString::fromUtf8(c.expected) : def);
    }
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    // Even the folder is absent here; reading must give defaults and empty lists without creating
    // the file.
    const TIniFile ini(PathOf(QStringLiteral("none/Missing.Ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(ini.FileName()));
}

TEST_F(IniFileTest, ReadIntegerAndBool)
{
    // Both 0x and $ mark hexadecimal, with a sign allowed in front: -$10 is -16. 2147483647 is the
    // largest int, so one more gives the default, as does text with something left over after the
    // number. No valid row holds -99, so that result means the default.
    struct Case {
        const char* value;
        int expected;  // with default -99
    } const cases[] = {
        {"12", 12}, {"-5", -5}, {"+8", 8}, {"0x1F", 31}, {"$ff", 255}, {"-$10", -16},
        {"2147483647", 2147483647}, {"2147483648", -99}, {"abc", -99}, {"12abc", -99},
        {"", -99}, {"1.5", -99}, {"--1", -99}, {"0x", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TIniFile ini(Put(QByteArray("[S]\r\nK=") + c.value + "\r\n"));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), -99), c.expected);
    }

    const TIniFile ini(Put("[S]\r\nOne=1\r\nZero=0\r\nTwo=2\r\nWord=True\r\n"));
    const QString s = QStringLiteral("S");
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("One"), false));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("Zero"), true));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Two"), false));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("Word"), false));  // not a number: default
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Word"), true));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Missing"), true));
}

TEST_F(IniFileTest, ListingsGiveEachNameOnceInFileOrder)
{
    // The file carries the things a listing must pass over: b repeats B in another case, ;C is a
    // comment, and [GENEL] repeats [Genel], so its Z stays hidden.
    const TIniFile ini(Put("; header\r\n[Genel]\r\nB=2\r\n;C=skip\r\nA=1\r\nb=dup\r\nFlag\r\n\r\n"
                           "[Yazici]\r\nP=x\r\n[GENEL]\r\nZ=hidden\r\n"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Genel"), QStringLiteral("Yazici")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("genel")),
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("Flag")}));
    const QList<QPair<QString, QString>> values = ini.ReadSectionValues(QStringLiteral("Genel"));
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("Flag"), QString()}};
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Nothing")).isEmpty());

    EXPECT_TRUE(ini.SectionExists(QStringLiteral("YAZICI")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Yazıcılar")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Genel"), QStringLiteral("flag")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Genel"), QStringLiteral("Z")));  // in the hidden duplicate
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Genel"), QStringLiteral("C")));  // commented out
}

TEST_F(IniFileTest, ReadsSeeChangesByAnotherWriter)
{
    const QString path = Put("[S]\r\nK=1\r\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("1"));
    // With equal size and perhaps an equal time stamp, a reader that trusted those to spot a
    // change could still answer 1, so the content itself has to be looked at again.
    Put("[S]\r\nK=2\r\n");  // same size, same moment
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("2"));
    TIniFile other(path);
    other.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("3"));
}

// ---------------------------------------------------------------- writing

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(IniFileTest, WriteChangesOnlyTheLineConcerned)
{
    // In the first row the text up to the value, including the blank after the equals sign, stays
    // as it was, while the value and the blanks behind it are replaced: 'Server = old  ' becomes
    // 'Server = new'. A new key goes after the section's last line that is not blank, so C=3 lands
    // right below A=1 and both blank lines stay in front of [X].
    const WriteCase cases[] = {
        {"CRLF value replaced in place, rest untouched",
         "; Bağlantı\r\n[Db]\r\nServer = old  \r\nUser=sa\r\n\r\n[Other]\r\nA=1\r\n", "DB", "server", "new",
         "; Bağlantı\r\n[Db]\r\nServer = new\r\nUser=sa\r\n\r\n[Other]\r\nA=1\r\n"},
        {"LF file stays LF; new key before the section's trailing blank lines",
         "[Db]\nA=1\n\n\n[X]\nB=2\n", "Db", "C", "3", "[Db]\nA=1\nC=3\n\n\n[X]\nB=2\n"},
        {"new key in the last section of a file without final line end",
         "[Db]\r\nA=1", "Db", "B", "2", "[Db]\r\nA=1\r\nB=2\r\n"},
        {"new section appended at the end", "[Db]\r\nA=1", "Yeni", "K", "v", "[Db]\r\nA=1\r\n[Yeni]\r\nK=v\r\n"},
        {"first of duplicate keys and sections written",
         "[S]\r\nK=1\r\nK=2\r\n[s]\r\nK=3\r\n", "S", "k", "9", "[S]\r\nK=9\r\nK=2\r\n[s]\r\nK=3\r\n"},
        {"Turkish names matched, file spelling kept",
         "[Kullanıcı Ayarları]\r\nŞifre Süresi=5\r\n", "KULLANICI AYARLARI", "şifre süresi", "7",
         "[Kullanıcı Ayarları]\r\nŞifre Süresi=7\r\n"},
        {"commented key left alone, real key added",
         "[S]\r\n;K=old\r\nA=1\r\n", "S", "K", "2", "[S]\r\n;K=old\r\nA=1\r\nK=2\r\n"},
        {"key without '=' gets its value", "[S]\r\nFlag\r\nB=1\r\n", "S", "flag", "1", "[S]\r\nFlag=1\r\nB=1\r\n"},
        {"empty value replaced", "[S]\r\nA=\r\n", "S", "A", "x", "[S]\r\nA=x\r\n"},
        {"value written as given", "[S]\r\n", "S", "Dir", "C:\\a\\b;c=d", "[S]\r\nDir=C:\\a\\b;c=d\r\n"},
        {"new file uses CRLF", nullptr, "Db", "Server", "srv", "[Db]\r\nServer=srv\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QStringLiteral("Write.Ini"));
        // The rows share one file name, so the previous row's file has to go first; otherwise the
        // row with no starting file would write into what the row before it left.
        QFile::remove(path);
        if (c.before)
            Put(Utf8(c.before), QStringLiteral("Write.Ini"));
        TIniFile ini(path);
        ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(Bytes(path), Utf8(c.after));
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
}

TEST_F(IniFileTest, WriteIntegerAndBoolWriteNumbers)
{
    const QString path = PathOf(QStringLiteral("Num.Ini"));
    // The file does not exist yet: the first write makes the section and the next two add to it,
    // so the order in the file is the order of the calls. Booleans are stored as 1 and 0 because
    // ReadBool takes numbers, not words.
    TIniFile ini(path);
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("N"), -42);
    ini.WriteBool(QStringLiteral("S"), QStringLiteral("On"), true);
    ini.WriteBool(QStringLiteral("S"), QStringLiteral("Off"), false);
    EXPECT_EQ(Bytes(path), QByteArray("[S]\r\nN=-42\r\nOn=1\r\nOff=0\r\n"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    const QString path = Put("; keep\r\n[A]\r\nK=1\r\nK=2\r\nL=3\r\n\r\n[B]\r\nX=1\r\n[a]\r\nM=4\r\n");
    TIniFile ini(path);

    // Both K lines of the first section go; if only the first went, K=2 would come to light and
    // the key would still have a value.
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("k"));
    EXPECT_EQ(Bytes(path), QByteArray("; keep\r\n[A]\r\nL=3\r\n\r\n[B]\r\nX=1\r\n[a]\r\nM=4\r\n"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("K")));

    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("Missing"));
    ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("K"));
    EXPECT_EQ(Bytes(path), QByteArray("; keep\r\n[A]\r\nL=3\r\n\r\n[B]\r\nX=1\r\n[a]\r\nM=4\r\n"));

    // Erasing takes [A] with its trailing blank line and the later [a] too. Left in place, [a]
    // would become the first match and its M would turn visible.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_EQ(Bytes(path), QByteArray("; keep\r\n[B]\r\nX=1\r\n"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("A")));
}

TEST_F(IniFileTest, UnrepresentableNamesAndValuesAreRefused)
{
    const QString path = Put("[S]\r\nK=1\r\n");
    TIniFile ini(path);
    // Each text below would change the meaning of the file when read back. The line breaks would
    // start another section, 'K=2' with value x would read as key K with value '2=x', a blank name
    // is trimmed to nothing, ']' closes a header, and ';' would make the line a comment.
    const QString s = QStringLiteral("S");
    EXPECT_THROW(ini.WriteString(s, QStringLiteral("K"), QStringLiteral("a\r\n[Other]\r\nPwd=x")), std::invalid_argument);
    EXPECT_THROW(ini.WriteString(s, QStringLiteral("K=2"), QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(ini.WriteString(s, QStringLiteral(" "), QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S]x"), QStringLiteral("K"), QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(ini.WriteString(s, QStringLiteral(";K"), QStringLiteral("x")), std::invalid_argument);
    EXPECT_EQ(Bytes(path), QByteArray("[S]\r\nK=1\r\n"));
}

// ---------------------------------------------------------------- encodings

TEST_F(IniFileTest, EncodingIsKeptOnRewrite)
{
    const QString before = QStringLiteral("[Ayar]\r\nAd=Şükrü Ğİı\r\n");
    const QString after = QStringLiteral("[Ayar]\r\nAd=Şükrü Ğİı\r\nYeni=şğİ€\r\n");
    // Windows-1254 bytes of the texts above.
    const QByteArray cp1254Before("[Ayar]\r\nAd=\xDE\xFCkr\xFC \xD0\xDD\xFD\r\n");
    // ş, ğ, İ and € each have a byte in Windows-1254, here FE, F0, DD and 80, so the new value
    // fits and the file can stay in that encoding.
    const QByteArray cp1254After = cp1254Before + QByteArray("Yeni=\xFE\xF0\xDD\x80\r\n");
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    } const cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + before.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
        {"UTF-8 without BOM", before.toUtf8(), after.toUtf8()},
        {"UTF-16LE with BOM", Utf16Le(before), Utf16Le(after)},
        {"Windows-1254", cp1254Before, cp1254After},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini(Put(c.before));
        EXPECT_EQ(ini.ReadString(QStringLiteral("AYAR"), QStringLiteral("ad")), QStringLiteral("Şükrü Ğİı"));
        ini.WriteString(QStringLiteral("Ayar"), QStringLiteral("Yeni"), QStringLiteral("şğİ€"));
        // The byte order mark, or its absence, is part of the expected bytes, so a rewrite may
        // neither drop nor add one.
        EXPECT_EQ(Bytes(ini.FileName()), c.after);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Ayar"), QStringLiteral("Yeni")), QStringLiteral("şğİ€"));
    }
}

TEST_F(IniFileTest, Cp1254FileTakingForeignCharacterBecomesUtf8WithBom)
{
    TIniFile ini(Put("[Ayar]\r\nAd=\xDE\xFCkr\xFC\r\n"));
    const QString foreign = QStringLiteral("Борщ ✓ 😀");
    ini.WriteString(QStringLiteral("Ayar"), QStringLiteral("Menu"), foreign);
    // The new text has no bytes in Windows-1254, so the file changes encoding as a whole: the old
    // line is written again as UTF-8, not only the new one, behind a byte order mark.
    EXPECT_EQ(Bytes(ini.FileName()), "\xEF\xBB\xBF" + QStringLiteral("[Ayar]\r\nAd=Şükrü\r\nMenu=%1\r\n").arg(foreign).toUtf8());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Ayar"), QStringLiteral("Ad")), QStringLiteral("Şükrü"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Ayar"), QStringLiteral("Menu")), foreign);
}

TEST_F(IniFileTest, Cp1254BytesDecodeAsTheSystemConverterDoesAndSurviveARewrite)
{
    // Every byte from 0x80 on; the first one is no valid UTF-8 start, so the file is
    // taken as Windows-1254.
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(char(b));
    const QByteArray original = "[S]\r\nV=<" + high + ">\r\n";
    TIniFile ini(Put(original));
    const QString value = ini.ReadString(QStringLiteral("S"), QStringLiteral("V"));
    // One character for each byte: 128 from 0x80 to 0xFF plus the two angle brackets. The
    // comparison below finds characters by position, so the test stops here if the count is off.
    ASSERT_EQ(value.size(), 2 + 128);

    iconv_t cd = iconv_open("UTF-8", "CP1254");
    ASSERT_NE(cd, iconv_t(-1));
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {char(b)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
            // Calling with null buffers puts the converter back in its initial state after the
            // failure, so the next byte starts fresh.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;  // a byte the code page leaves undefined
        }
        // The leading '<' takes index 0, so byte 0x80 is at 1 and 0xFF at 128. iconv has moved
        // outp past what it wrote, so outp - out is the length of the UTF-8 text.
        EXPECT_EQ(value.at(1 + b - 0x80), QString::fromUtf8(out, outp - out).at(0)) << "byte 0x" << std::hex << b;
    }
    iconv_close(cd);

    ini.WriteString(QStringLiteral("S"), QStringLiteral("W"), QStringLiteral("ı"));
    // The original bytes must come back exactly, those the code page leaves undefined included; ı
    // adds the single byte FD.
    EXPECT_EQ(Bytes(ini.FileName()), original + "W=\xFD\r\n");
}

// ---------------------------------------------------------------- file handling

TEST_F(IniFileTest, SecretFileIsOwnerOnly)
{
    // The mask is fixed at 022 so the last check has a known answer: a new file made without a set
    // mode gets 0666 less 022, that is 0644.
    const mode_t oldMask = ::umask(022);
    const QString fresh = PathOf(QStringLiteral("sub/Database.Ini"));
    TIniFile created(fresh);
    created.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
    created.WriteString(QStringLiteral("Db"), QStringLiteral("Password"), QStringLiteral("x"));
    EXPECT_EQ(Mode(fresh), 0600);

    const QString existing = Put("[Db]\r\nPassword=old\r\n", QStringLiteral("Old.Ini"));
    ::chmod(QFile::encodeName(existing).constData(), 0644);
    // This file starts out readable by others; a set mode has to apply on a rewrite too, not only
    // when a file is made.
    TIniFile tightened(existing);
    tightened.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
    tightened.WriteString(QStringLiteral("Db"), QStringLiteral("Password"), QStringLiteral("new"));
    EXPECT_EQ(Mode(existing), 0600);

    // Without a set mode a rewrite keeps the file's own mode, a new file the umask's.
    const QString plain = Put("[S]\r\nK=1\r\n", QStringLiteral("Plain.Ini"));
    ::chmod(QFile::encodeName(plain).constData(), 0640);
    TIniFile(plain).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(Mode(plain), 0640);
    const QString other = PathOf(QStringLiteral("New.Ini"));
    TIniFile(other).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(Mode(other), 0644);
    ::umask(oldMask);

    // Hidden files are listed as well, since a temporary file left behind could have a name
    // starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")), QStringList());
}

TEST_F(IniFileTest, WriteCreatesMissingFolders)
{
    const QString path = PathOf(QStringLiteral("Actions/2024/Log.Ini"));
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("Liste"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_EQ(Bytes(path), QByteArray("[Liste]\r\nK=v\r\n"));
}

TEST_F(IniFileTest, WriteBelowAFileThrows)
{
    Put("x", QStringLiteral("NotAFolder"));
    // The path runs through a regular file, so the folder Sub cannot be made; the error has to
    // reach the caller and the file in the way has to stay as it was.
    TIniFile blocked(PathOf(QStringLiteral("NotAFolder/Sub/Test.Ini")));
    EXPECT_THROW(blocked.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")), std::runtime_error);
    EXPECT_EQ(Bytes(PathOf(QStringLiteral("NotAFolder"))), QByteArray("x"));
}

TEST_F(IniFileTest, WriteWhereNoFolderCanBeMadeThrows)
{
    // A regular file where the folder should be stops even root.
    const QString blocker = PathOf(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    TIniFile ini(blocker + QStringLiteral("/Errors/ErrorLog.Txt"));
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")), std::runtime_error);
    EXPECT_EQ(Bytes(blocker), QByteArray("x"));
}

TEST_F(IniFileTest, WriteToUnwritableFolderThrowsAndLeavesTheFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    const QString locked = PathOf(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString path = locked + QStringLiteral("/Test.Ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[S]\r\nK=1\r\n");
    }
    ::chmod(QFile::encodeName(locked).constData(), 0500);
    // The folder's mode 0500 lets no entry be added or renamed in it, even though the file's own
    // mode is not what blocks the write.
    TIniFile ini(path);
    try {
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message has to name the file, so that whoever sees the error knows which one failed.
        EXPECT_NE(std::string(e.what()).find("Test.Ini"), std::string::npos) << e.what();
    }
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_EQ(Bytes(path), QByteArray("[S]\r\nK=1\r\n"));

    // A file that exists but cannot be read must not be replaced by one holding only the new key.
    ::chmod(QFile::encodeName(path).constData(), 0200);
    // Mode 0200 lets the owner write but not read, while the folder allows changes again, so the
    // failed read alone has to stop the write.
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("v")), std::runtime_error);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_EQ(Bytes(path), QByteArray("[S]\r\nK=1\r\n"));
}

TEST_F(IniFileTest, WriteThroughALinkReplacesTheLinkedFile)
{
    const QString real = Put("[S]\r\nK=1\r\n", QStringLiteral("Real.Ini"));
    const QString link = PathOf(QStringLiteral("Link.Ini"));
    ASSERT_TRUE(QFile::link(real, link));
    TIniFile(link).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
    // A replacement made under the link's own name would turn the link into a plain file and leave
    // Real.Ini with the old value; the two checks together rule that out.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(real), QByteArray("[S]\r\nK=2\r\n"));
}

}  // namespace

/*
 * Builds the database, files and queues that a scanner test works on, then offers small helpers
 * that insert rows into it. The constructor goes from the outside in: print queues, database,
 * tables and view, seed rows, the data module, and last the text layouts. The helpers and the
 * constructor reach the database through the global FSDM, which is used only after the TTestFSDM
 * object has been made. A step that fails throws, so a test never starts on a half-built fixture.
 */
#include "ScannerFixture.h"

#include "AppPaths.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

TScannerFixture::TScannerFixture(const QStringList& queues)
{
    if (!queues.isEmpty()) {
        m_cups = std::make_unique<TPrivateCups>();
        if (!m_cups->isRunning())
            throw std::runtime_error(m_cups->error().toStdString());
        for (const QString& q : queues)
            if (!m_cups->addQueue(q))
                throw std::runtime_error(m_cups->error().toStdString());
    }
    m_env = std::make_unique<TTestFSDM>();
    // The view and the inserts below name these tables, so the loop comes first. A name without a
    // definition stops the construction.
    for (const char* t : {"CONFIG", "SAYACLAR", "LOG", "ADISYON", "FSSTRARV", "MASALAR", "STOK", "STOKGRUP", "GARSON",
                          "DEPART"}) {
        const TTableDef* def = FindTableDef(QString::fromLatin1(t));
        if (!def)
            throw std::runtime_error(std::string("no table definition for ") + t);
        MaintainTable(*def, FSDM->DB);
    }
    // The scanner window redefines the view this way at every start.
    db().ExecSql("ALTER VIEW ADSSATIR \r\n AS \r\nSELECT * FROM FSSTRARV WITH (NOLOCK) WHERE FISCOUNTER IN (SELECT "
                 "FISCOUNTER FROM ADISYON )");
    db().ExecSql("INSERT INTO DEPART (KODU, ADI) VALUES ('01', 'SALON'), ('02', 'BAHÇE'), ('10', 'TERAS')");
    // bill() and line() write this same code, G1, into GARSONKODU, so their rows refer to a waiter
    // that exists.
    db().ExecSql("INSERT INTO GARSON (GKODU, GADI) VALUES ('G1', 'Ayşe')");
    fdm = std::make_unique<TFDM>();
    fdm->DataModuleCreate();

    // These are starting texts: a test can call layout() with the same name to replace one.
    layout("SIPARIS.RPF", "SIPARIS MASA:[MASANO  ] [GADI      ]\n"
                          "--------------------------\n"
                          "{[URUNADI             ][>A   ]}\n");
    layout("ADISYON.RPF", "ADISYON MASA:[MASANO  ] [DEPADI    ]\n"
                          "--------------------------\n"
                          "{[URUNADI             ][$STUTAR    ]}\n");
    layout("SayfaKes.RPF", "<027105>\n");
}

TScannerFixture::~TScannerFixture()
{
    // Reset by hand because fdm is declared first and would otherwise be destroyed last, after the
    // database environment it was created on.
    fdm.reset();
    m_env.reset();
    m_cups.reset();
}

void TScannerFixture::layout(const QString& name, const QString& text)
{
    QDir().mkpath(AppPaths::AppDir() + "Tsr");
    QFile f(AppPaths::AppDir() + "Tsr/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("layout not written");
    f.write("\xEF\xBB\xBF");
    f.write(text.toUtf8());
}

void TScannerFixture::product(int id, const QString& name, const QString& group, int place, const QString& groupKind)
{
    // The group row is written once, with the kind given by its first product. A later product of
    // the same group adds no second row, and its groupKind is ignored.
    if (!m_groups.contains(group)) {
        m_groups << group;
        db().ExecSql("INSERT INTO STOKGRUP (KODU, ADI, TURU) VALUES (?, ?, ?)", {group, group + " GRUBU", groupKind});
    }
    db().ExecSql("INSERT INTO STOK (STOKID, ADI, GRUP, HYERI, SATISKDV, TURU) VALUES (?, ?, ?, ?, 8, 'Mamul')",
                 {id, name, group, place});
}

void TScannerFixture::bill(int no, const QString& department, const QString& table, int dirty, const QString& source)
{
    // A source left out is a null QString and is stored as NULL, while an empty but non-null
    // string is stored as an empty text.
    db().ExecSql("INSERT INTO ADISYON (FISCOUNTER, DEPKODU, MASANO, GARSONKODU, DIRTY, SIPSRC, SERVISORAN, INDORAN) "
                 "VALUES (?, ?, ?, 'G1', ?, ?, 0, 0)",
                 {no, department, table, dirty, source.isNull() ? QVariant(QMetaType(QMetaType::QString)) : source});
}

qlonglong TScannerFixture::line(int bill, int product, double quantity, double price, bool sent)
{
    db().ExecSql("INSERT INTO FSSTRARV (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
                 "VALUES (?, ?, ?, ?, ?, 0, 'G1', 1)",
                 {bill, product, quantity, price, sent ? 1 : 0});
    // Read straight after the insert, before another statement on the connection can change the
    // last id.
    return db().LastInsertId().toLongLong();
}

void TScannerFixture::table(const QString& no, const QString& department, const QString& group)
{
    // A group left out becomes NULL, as the source does in bill().
    db().ExecSql("INSERT INTO MASALAR (MASANO, DEPART, STATU, MASAGRUP) VALUES (?, ?, 0, ?)",
                 {no, department, group.isNull() ? QVariant(QMetaType(QMetaType::QString)) : group});
}

QVariant TScannerFixture::value(const QString& sql)
{
    // Only the first column of the first row is read, so the query should select a single value.
    return db().OpenQuery(sql).value(0, 0);
}

int TScannerFixture::unsent()
{
    // ISNULL makes a row whose SIP is NULL count as unsent, along with those line() wrote with 0.
    // The count covers all bills together.
    return value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0").toInt();
}

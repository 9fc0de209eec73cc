/*
 * Describes the database tables as plain data that table maintenance can compare with a real
 * database; no SQL is run here. Short builders make single columns, table functions string them
 * into definitions, and the module functions gather those into lists that are built on first use
 * and then kept. Callers walk a module or look a table up by name, and receive references or
 * pointers into the kept objects, so they have nothing to free. Column position carries meaning,
 * because key() simply returns the first column of a definition.
 */
#include "SchemaTables.h"

namespace {

TColumnDef col(const QString& name, TColumnDef::Kind kind, int size = 0)
{
    // Only name, kind and size are set here. Whether the column may be null and what default it
    // has stay as TColumnDef starts them, until NN or DF changes them.
    TColumnDef c;
    c.name = name;
    c.kind = kind;
    c.size = size;
    return c;
}
TColumnDef I(const QString& n) { return col(n, TColumnDef::Integer); }
TColumnDef SI(const QString& n) { return col(n, TColumnDef::SmallInt); }
TColumnDef A(const QString& n) { return col(n, TColumnDef::AutoInc); }
TColumnDef B(const QString& n) { return col(n, TColumnDef::Bit); }
TColumnDef F(const QString& n) { return col(n, TColumnDef::Float); }
// The size is a required argument, so a text column written with S cannot be left without a
// length. col() and many() accept a String without one and would pass on size 0.
TColumnDef S(const QString& n, int size) { return col(n, TColumnDef::String, size); }
TColumnDef M(const QString& n) { return col(n, TColumnDef::Memo); }
TColumnDef WM(const QString& n) { return col(n, TColumnDef::WideMemo); }
TColumnDef DT(const QString& n) { return col(n, TColumnDef::DateTime); }
TColumnDef BL(const QString& n) { return col(n, TColumnDef::Blob); }
// Works on its own copy and returns it, so it can wrap any builder and nest with DF in either
// order: NN(I("STOKID")) is an Integer column with notNull set.
TColumnDef NN(TColumnDef c)
{
    c.notNull = true;
    return c;
}
// The default is kept as SQL text and is not checked here. A database default fills the column
// only when an insert leaves it out; an explicit NULL is still stored as NULL unless the column is
// also NN.
TColumnDef DF(TColumnDef c, const QString& defaultSql)
{
    c.defaultSql = defaultSql;
    return c;
}
// Several columns of one kind and size.
QList<TColumnDef> many(const QStringList& names, TColumnDef::Kind kind, int size = 0)
{
    // The output follows the order of the names, which becomes part of the table's column order.
    // One kind and one size apply to the whole list, so a column that differs has to be added on
    // its own with <<.
    QList<TColumnDef> out;
    for (const QString& n : names)
        out << col(n, kind, size);
    return out;
}

// The column list must not be empty, since key() takes its first element unchecked. Put new
// columns anywhere but in front: a column placed first would become the key. Relations between
// tables are not part of a definition, so matching columns such as USERID in USER and USERD are
// tied together only by the code that uses them.
TTableDef table(const QString& name, const QList<TColumnDef>& columns, const QList<TIndexDef>& indexes = {})
{
    // The braces fill the fields of TTableDef by position, so this order has to follow the order
    // in which the struct declares name, columns and indexes.
    return TTableDef{name, columns, indexes};
}

// --- Company: standard tables ------------------------------------------------------------

TTableDef sayaclar()
{
    // The key is the table name itself, so there is one row per name. This definition is used in
    // the company module, in the setup module and by SayaclarTableDef(), each holding its own
    // copy; a change here reaches all of them.
    return table("SAYACLAR", {NN(S("TABLENAME", 50)), I("SIRANO")});
}

TTableDef config()
{
    // The version flags of views, functions and procedures are kept in this table. Their key is
    // the name, a blank, the version and " Olusturuldu", which adds 13 characters, so 200
    // characters in KEYNAME leave 187 for name and version together.
    return table("CONFIG", {A("CONFIGID"), S("PROGNAME", 50), S("SECTIONSTR", 200), S("KEYNAME", 200),
                            S("VALUESTR", 200), SI("TYPES"), S("ALTERNATIVES", 255)});
}

TTableDef subeler()
{
    // SUBEID is a plain Integer and not AutoInc, so the database does not number the branches; an
    // insert has to bring the value.
    QList<TColumnDef> c{I("SUBEID"), S("SUBEKODU", 15), S("SUBEADI", 150), S("YAZUNVANI", 150)};
    // Adds four String columns of size 20 directly after YAZUNVANI, in the order written.
    c << many({"TEL", "FAX", "SUBETEL", "SUBEFAX"}, TColumnDef::String, 20);
    c << many({"ADRES1", "ADRES2", "YETKILI"}, TColumnDef::String, 50);
    c << many({"GENELMUDUR", "MUHASEBE", "SATINALMA", "ONBURO", "COST", "VEDEDIZI", "ORTAK"}, TColumnDef::String, 50);
    c << S("SUBEVD", 20) << S("SUBEVDNO", 20) << S("SUBEADRES", 250) << S("SUBEIL", 50) << S("SUBEILCE", 50)
      << S("SUBEPKODU", 10) << S("TSICILNO", 50) << S("MERSISNO", 50) << S("IL", 50) << S("ILCE", 50) << BL("LOGO");
    c << S("EARSIV_WSDL", 250) << S("EARSIV_KULLANICI", 50) << S("EARSIV_PAROLA", 50) << S("EARSIV_PREFIKS", 3)
      << S("EARSIV_ONLINE_PREFIKS", 3) << S("EARSIV_KASAKODU", 100);
    c << S("EFATURA_GONETIKET", 250) << S("EFATURA_PKUTUSU", 250) << S("EFATURA_SUBEKODU", 50)
      << S("EFATURA_PREFIKS", 3) << S("EFATURA_ONLINE_PREFIKS", 3);
    // Connection strings of the branch's hotel, accounting and sibling databases.
    c << many({"HOTELCONNSTR", "VEDEDIZICONNSTR", "VORELCONNSTR"}, TColumnDef::String, 500);
    return table("SUBELER", c);
}

TTableDef user()
{
    // USER is a reserved word in SQL Server, so a statement that names this table there has to put
    // it in brackets.
    return table("USER", {A("USERID"), S("KODU", 15), S("ADI", 30), S("GOREVI", 15), S("DEPT", 15),
                          S("SIFRESI", 100), SI("YETKISI"), S("DIL", 15), S("GRUBU", 15), S("SKODU", 10),
                          I("SUBEID"), B("YGRUBU"), I("DEPOID"), I("MUHONAY"), I("DEPARTID"), I("USERGRUPID"),
                          SI("COKLUCALISMA"), SI("POS"),
                          // The program permissions the login reads and the first user gets.
                          SI("ONBURO"), SI("STOK"), SI("SANTRAL"), SI("MUHASEBE"), SI("VOREL"), SI("VEDEDIZI"),
                          SI("RAPORLAR"), SI("SATINALMA"), SI("TICSET"), SI("SALUTRIX"), B("SIFRESIFRELI"),
                          S("MASRAFMERKEZLERI", 500), S("OZELKODLAR", 500), S("ESIFRESI", 50)});
}

TTableDef userd()
{
    QList<TColumnDef> c{A("USERDID"), I("USERID"), S("KODU", 15), S("FGRUBU", 15), S("FORM", 50)};
    // These rights have no default, so a row inserted without one of them holds null there, which
    // a comparison with 0 or 1 does not match.
    c << many({"LISTE", "EKLE", "YENILE", "SIL", "SEC", "COGALT", "YAZDIR", "RAPOR", "DETAY", "GORUNTULE"},
              TColumnDef::Bit);
    return table("USERD", c);
}

TTableDef doviz()
{
    // The code has 5 characters here, and so do KODU in DOVIZISL, SDOVIZ in STOK, DOVIZK in UFIYAT
    // and DOVIZ in ADISYONODEME. Longer codes would need all of them widened together.
    return table("DOVIZ", {NN(S("KODU", 5)), S("ADI", 25)});
}

TTableDef dovizisl()
{
    QList<TColumnDef> c{A("DOVIZISLID"), DT("TARIH"), S("KODU", 5)};
    c << many({"KUR1", "KUR2", "KUR3", "KUR4", "MBDOVSATIS", "MBEFALIS", "MBEFSATIS"}, TColumnDef::Float);
    return table("DOVIZISL", c);
}

TTableDef log()
{
    // The column names USER and TABLE are reserved words in SQL Server and need brackets in
    // statements there, like the USER table.
    return table("LOG", {A("LOGID"), DT("TARIH"), S("SAAT", 11), S("USER", 50), S("ISLEM", 50), S("TABLE", 50),
                         WM("ICERIK1"), S("KAYITNO", 50), S("DEGISIKLIK", 100)});
}

TTableDef ptarih()
{
    return table("PTARIH", {NN(DT("TARIH"))});
}

TTableDef formlar()
{
    return table("FORMLAR",
                 {NN(S("FORMADI", 50)), S("CAPTION", 100), SI("WSTATE"), I("MAXKAYIT"), S("LBASLIK", 100),
                  S("KBASLIK", 100), S("DBASLIK", 100), SI("LGIRIS"), SI("DGIRIS"), S("TARIHALANI", 15),
                  S("TABALAN", 15), I("TABGENISLIK"), S("TABSQL", 250), S("TABS", 150), S("ETABLENAME", 50),
                  S("EFILTER", 150), S("ECOLUMNS", 100), S("EORDER", 15), S("ZORUNLUALAN", 100), S("ETIKETLER", 250),
                  WM("RDBDDIZAYN"), WM("DBDDIZAYN"), I("WIDTH"), I("HEIGHT"), I("ETIKETPASIF"), I("TASARIMAKTIF"),
                  I("KAYITSAYFASIAKTIF"), S("DETAYTABLO", 30), S("DETAYKEY", 30), S("MASTERKEY", 30), WM("FSCRIPT"),
                  WM("SCRIPTEVENTS"), S("CLASSNAME", 50), I("KAYITAKTIF"), I("TARIHARALIGI"), I("FLEFT"), I("FTOP")});
}

TTableDef formdetay()
{
    return table("FORMDETAY",
                 {I("FORMDETAYID"), S("FORMADI", 50), S("SAHIBI", 50), S("TABLOADI", 50), S("ALANADI", 50),
                  S("ALANTIPI", 25), I("ALANUZUNLUK"), S("ALANETIKETI", 100), I("ETIKETUZAKLIGI"), I("UST"), I("SOL"),
                  I("YUKSEKLIK"), I("GENISLIK"), B("GORUNUR"), I("SIRALAMA"), S("LTABLOSQL", 255),
                  S("LLISTEALANI", 50), S("LKEYALANI", 50), S("SECIMLISTESI", 255), S("OBJEADI", 100),
                  S("CLASSNAME", 100), S("PARENT", 100), S("LVERIKAYNAGI", 50), S("CAPTION", 50)});
}

TTableDef mesaj()
{
    return table("MESAJ", {A("MESAJID"), B("OKUNDU"), S("GONDEREN", 5), S("ALAN", 5), M("MESAJ"), DT("TARIH")});
}

TTableDef tblNotlar()
{
    return table("TBL_NOTLAR", {A("NOT_ID"), I("KULLANICI_ID"), I("SOL"), I("UST"), I("GENISLIK"), I("YUKSEKLIK"),
                                S("BASLIK", 50), WM("MESAJ"), B("SILINDI"), I("RENK"), I("GORUNURLUK"),
                                I("YENI_MI")});
}

TTableDef rehber()
{
    return table("REHBER",
                 {A("COUNTER"), S("ADISOYADI", 50), S("DYERI", 15), S("BABAADI", 15), DT("DTARIHI"),
                  S("CINSIYETI", 20), S("YAZISMA", 2), S("NOT", 1500), S("FIRMA", 100), S("ISADRES", 55),
                  S("ISADRES2", 40), S("ISADRES3", 20), S("ISPKODU", 7), S("VD", 25), S("VDNO", 15), S("EMAIL", 50),
                  S("ISTEL", 20), S("ISTEL2", 14), S("ISTEL3", 14), S("ISFAXNO", 14), S("CEPTEL", 14),
                  S("EVADRES", 40), S("EVADRES2", 40), S("EVADRES3", 20), S("EVPKODU", 7), S("EVTEL", 14),
                  S("EVFAX", 14), S("GRUBU", 10), S("GOREVI", 15), S("ARACTEL", 14), S("NOTLAR", 255), S("WEB", 100),
                  S("OzelKod1", 15), S("OzelKod2", 15)});
}

TTableDef erisim()
{
    // Used twice: as a member of TFDMSTDTABLO and as the separate object behind ErisimTableDef().
    // Both come from this function and therefore have the same columns.
    return table("ERISIM", {A("ERISIMID"), I("USERID"), I("SUBEID"), DT("TARIH"), DT("SAAT"), S("STATU", 1)});
}

TTableDef otel()
{
    return table("OTEL", {NN(S("OTEL", 50)), I("ODASAYI"), I("KISISAYI"), S("UNVAN", 250), S("ADRES", 250),
                          S("VD", 30), S("VDNO", 15), S("YETKILI", 20), S("TEL", 20), S("FAX", 50), S("CEP", 20),
                          S("OTELADI", 50)});
}

TTableDef tdMenu()
{
    // This table is in no module list, so a walk over the modules does not meet it. It is reached
    // through TdMenuTableDef() or the second loop of FindTableDef.
    return table("TDMENU", {A("MENUID"), S("FORMADI", 50), S("CAPTION", 200), I("USTMENU"), S("TUR", 15),
                            S("KOMUT", 200)});
}

TTableDef tdConnStr()
{
    return table("TDCONNSTR", {A("TDCONNSTRID"), S("DEFAULTSTR", 250), S("CONNSTR", 250), S("ADI", 50),
                               S("DBNAME", 50)});
}

// The report store of the reporting tool; the same definition serves the company and
// the setup database. The key is the row's GUID text; REPORTID numbers the rows.
TTableDef rtReports()
{
    QList<TColumnDef> c{NN(S("GUID", 50))};
    // From KULLANICI_ID to YENI_MI the columns repeat those of TBL_NOTLAR with the same kinds and
    // order. The two lists share no code, so a change in one does not reach the other.
    c << many({"KULLANICI_ID", "SOL", "UST", "GENISLIK", "YUKSEKLIK"}, TColumnDef::Integer);
    // REPORTID is AutoInc although it is not the first column. Code that needs the key must
    // therefore ask key(), which gives GUID, and not search for the AutoInc column.
    c << S("BASLIK", 50) << WM("MESAJ") << B("SILINDI") << I("RENK") << I("GORUNURLUK") << I("YENI_MI")
      << DT("TARIH") << I("FIRMAID") << I("STAKIPID") << A("REPORTID") << I("REPORTTYPE") << I("MODULEID")
      << S("TITLE", 100) << WM("SQL") << WM("GRIDDESIGN") << WM("FRDESIGN") << WM("PAGEDESIGN")
      << S("STYLESNAME", 50) << I("DEFAULTFORMAT") << I("PARENTID");
    c << many({"VIEW1", "VIEW2", "VIEW3", "VIEW4", "VIEW5"}, TColumnDef::WideMemo);
    c << I("ORDERNO");
    c << many({"VIEW1_TITLE", "VIEW2_TITLE", "VIEW3_TITLE", "VIEW4_TITLE", "VIEW5_TITLE"}, TColumnDef::String, 50);
    c << WM("PIVOTDESIGN");
    c << many({"PIVOT_VIEW1", "PIVOT_VIEW2", "PIVOT_VIEW3", "PIVOT_VIEW4", "PIVOT_VIEW5"}, TColumnDef::WideMemo);
    c << S("MASTERGUID", 50) << S("KEYFIELDS", 50) << S("RPRNAME", 50);
    return table("RT_REPORTS", c);
}

TTableDef rtUserRights()
{
    return table("RT_USERRIGHTS", {A("RT_USERRIGHTSID"), NN(S("USERCODE", 15)), NN(SI("RIGHTS")), I("REPORTID")});
}

// --- Setup database ------------------------------------------------------------------------

TTableDef options()
{
    // ACTIVE and DELETED have no default here, unlike DELETED in REPORTS. A row inserted without
    // them holds null, and a filter such as DELETED = 0 does not return it.
    return table("OPTIONS", {A("ID"), S("NAME", 200), S("VALUE", 50), S("SECTION", 200), B("ACTIVE"), B("DELETED"),
                             DT("CREATED"), DT("MODIFIED")});
}

TTableDef cities()
{
    return table("CITIES", {A("ID"), S("COUNTRY_CODE", 2), S("NAME", 50), S("CODE", 2)});
}

TTableDef locations()
{
    // Some names are in lower case. Lookups through column() ignore case, so "IL_ID" finds il_id
    // as well.
    return table("LOCATIONS", {A("ID"), S("NAME", 50), I("REFID"), I("REFTYPE"), I("il_id"), I("ilce_id"),
                               I("mahalle_id"), I("semt_id")});
}

TTableDef efaturaFirma()
{
    return table("EFATURA_FIRMA", {A("ID"), S("VDNO", 15), S("KODU", 250), DT("KAYITTARIHI"), S("UNVAN", 250)});
}

TTableDef langCode()
{
    return table("LANGCODE", {NN(S("LANGCODE", 3)), S("LANGNAME", 20)});
}

TTableDef langDict()
{
    // TR stands apart from the other languages only in how it is written: it has the same kind and
    // size and comes just before EN. Each language is a column here, so supporting another one
    // means adding a name to the list below.
    QList<TColumnDef> c{A("ID"), S("APPNAME", 20), SI("TYPE"), S("TR", 500)};
    c << many({"EN", "DE", "NL", "FR", "RU", "IT", "AR", "FA"}, TColumnDef::String, 500);
    c << S("NOTE", 50);
    return table("LANGDICT", c);
}

TTableDef langSent()
{
    return table("LANGSENT", {A("LANGSENTID"), S("FORMNAME", 50), S("COMPNAME", 50), S("LANGSENT", 500),
                              S("APPNAME", 20)});
}

TTableDef langSentD()
{
    // Here a language is a row, told apart by LANGCODE, and not a column as in LANGDICT. Another
    // language needs no change to this definition.
    return table("LANGSENTD", {A("LANGSENTDID"), I("LANGSENTID"), S("LANGCODE", 3), S("TRANSLATION", 500),
                               I("CTYPE")});
}

TTableDef reports()
{
    // Guid has no short builder, so col() is called directly. Read from the inside out, UUID
    // becomes a Guid column, then not null, then gets newid() as its default, so an insert may
    // leave the key out. The defaults are SQL Server expressions.
    return table("REPORTS", {DF(NN(col("UUID", TColumnDef::Guid)), "(newid())"), I("MODULID"), S("FORMCLASS", 50),
                             S("REPORTNAME", 100), M("XML"), DF(B("DELETED"), "(0)"),
                             DF(DT("CREATED"), "(getdate())")});
}

TTableDef sirketler()
{
    return table("SIRKETLER", {A("SIRKETID"), S("SIRKETADI", 50), S("SIRKETCS", 500), SI("VORELVERSION"),
                               SI("MODUL")});
}

TTableDef sirketlerYetki()
{
    return table("SIRKETLER_YETKI", {A("SIRKETYETKIID"), NN(I("SIRKETID")), NN(S("DATABASE", 50)),
                                     S("KULLANICILAR", 500)});
}

TTableDef transactionLog()
{
    // The key has no default, so the writer must supply the UUID. BASLANGIC fills itself with the
    // server's time when left out, while BITIS stays null until something sets it.
    return table("TRANSACTION_LOG", {NN(S("UUID", 50)), S("PROGRAM", 50), S("KULLANICI", 50), S("BILGISAYAR", 50),
                                     DF(DT("BASLANGIC"), "(getdate())"), DT("BITIS"), S("SONUC", 10),
                                     WM("SONUC_LOG")});
}

TTableDef transactionSqls()
{
    return table("TRANSACTION_SQLS", {A("ID"), S("UUID", 50), WM("SQL"), DF(DT("SAAT"), "(getdate())")});
}

// --- Point of sale -------------------------------------------------------------------------

// Open bills; the archive FISARSIV has the same columns.
QList<TColumnDef> billColumns()
{
    // FISCOUNTER is not null and not AutoInc, so the writer supplies the bill number. As neither
    // ADISYON nor FISARSIV generates it, a bill can keep its number when its row is copied to the
    // archive. Since both tables are built from this list, a column added here reaches both.
    QList<TColumnDef> c{NN(I("FISCOUNTER")), S("DEPKODU", 15), S("MASANO", 10), DT("TARIH"), DT("ASAATI"),
                        DT("KSAATI"), S("ODERNO", 50), S("ADISYONNO", 15), S("TUR", 10), S("MUSTERIKODU", 30),
                        S("MUSTERIADI", 50)};
    c << many({"MUSTERIBAKIYE", "INDTOPLAM", "INDORAN", "INDTUTAR", "SERVISORAN", "SERVISTUTAR", "TOPLAM"},
              TColumnDef::Float);
    c << S("FUNVANI", 50) << S("FADRESI1", 50) << S("FADRESI2", 50) << S("FVD", 25) << S("FVDNO", 25);
    // ADISYONODEMETURU.ODEMETURU stores names of payment columns such as ONAKIT and OKK as data.
    // Renaming one here would leave existing rows pointing to a column the definition no longer
    // has.
    c << many({"KDV", "MATRAH", "ONAKIT", "OKK", "OTICKET", "OACIK", "YTOPLAM", "ITOPLAM"}, TColumnDef::Float);
    c << S("FYAZIYLA", 80) << SI("KISI") << S("MODANO", 15) << F("MKNO") << B("FISLI") << F("STOPLAM")
      << I("YAZCOUNT") << S("KKTURU", 50) << S("TICKETTURU", 50) << SI("DIRTY") << S("DTURU", 15) << F("DTOPLAM")
      << S("FKISINO", 1) << F("VPARA") << I("MUSTERIID") << S("MODAADI", 50) << F("DOVIZTOPLAM") << F("DOVIZKURU")
      << I("SECINDID") << S("INDSEBEP", 50) << F("PBAKIYE") << S("GARSONKODU", 15) << S("YETKILIKODU", 15)
      << S("KASIYER", 15) << I("FISNO") << I("MID") << F("KALANKREDI") << F("ODENMEZTOPLAM") << I("SUBEID")
      << I("MARS") << S("ACIKLAMA", 50) << DT("MARSSAATI") << S("ODERSERINO", 50) << S("MUSKARTNO", 20)
      << S("URUNFIYATTIPI", 20) << S("YAZARKASA_REF_NO", 20) << B("YAZARKASA_DURUM") << I("EFATURADURUM")
      << S("EFATURA_PKUTUSU", 50);
    c << many({"OTICKET1", "OTICKET2", "OTICKET3", "OTICKET4", "OTICKET5", "OTICKET6", "OTICKET7"},
              TColumnDef::Float);
    c << I("BELGETURU") << F("FISTUTAR") << F("FATURATUTAR") << I("IPTALCOUNTER") << B("OMDKI") << F("BAGISBORCU")
      << F("AIDATBORCU") << F("OMDINDORAN") << B("UYEOLMAKISTIYOR") << S("ODEMEONAYKODU", 50)
      << S("PUANONAYKODU", 50) << S("SORGUTURU", 20) << S("SORGUNO", 30) << I("REZKISIID") << B("DIGEROTEL")
      << S("FILCE", 50) << S("FSEHIR", 50) << S("FULKE", 50) << B("SEZLONG") << S("EMAIL", 50)
      << S("SIPSRC", 10);
    return c;
}

TTableDef fsstrarv()
{
    // COUNTER is the key, while FISCOUNTER may occur on many lines. The extra index lets the lines
    // of one bill be found without reading the whole table.
    return table("FSSTRARV",
                 {A("COUNTER"), I("FISCOUNTER"), I("STOKID"), S("ACIKLAMA", 100), F("ADET"), F("BIRIMFIYAT"),
                  B("YAZ"), S("GARSONKODU", 5), S("BARKOD", 25), SI("H"), B("SIP"), F("INDORAN"), S("INDID", 200),
                  S("GGRUP", 5), B("HHOUR"), B("ZAYII"), I("BEKLET"), I("SERVIS"), DT("SAAT"), I("ILKFISCOUNTER"),
                  S("INDCODE", 50), S("DOVIZKODU", 10), F("DOVIZTUTAR"), S("SIPSRC", 10), DT("SIPSAAT"),
                  S("SIPPRINT", 50)},
                 {{"IX_FSSTRARV_FISCOUNTER", {"FISCOUNTER"}}});
}

TTableDef masalar()
{
    // The index starts with MASANO, so it helps a search by MASANO alone or by MASANO and DEPART
    // together, but hardly one by DEPART alone. Swapping the two names would reverse that.
    return table("MASALAR",
                 {A("MASAID"), S("MASANO", 10), S("DEPART", 15), SI("STATU"), S("MASAGRUP", 15), SI("KISIS"),
                  S("LOCKEDUSER", 15)},
                 {{"IX_MASALAR_MASANO_DEPART", {"MASANO", "DEPART"}}});
}

TTableDef garson()
{
    return table("GARSON", {A("GARSONID"), S("GKODU", 15), S("GADI", 50), S("DEPKODU", 100), SI("POS")});
}

TTableDef stok()
{
    // STOKID is not null and not AutoInc, so each insert has to supply the number.
    QList<TColumnDef> c{NN(I("STOKID")), S("KODU", 25), S("ADI", 100), S("GRUP", 15), S("EKKOD", 10),
                        S("TURU", 20), SI("HYERI"), F("SATISKDV"), S("SDEPART", 15)};
    c << many({"SFIYAT1", "SFIYAT2", "SFIYAT3", "SFIYAT4", "SFIYAT5"}, TColumnDef::Float);
    c << S("SDOVIZ", 5) << F("MALIYET") << F("SONMALIYET") << F("SONALIS") << F("HEDEFCOST") << S("GGRUP", 5)
      << I("SERVIS");
    c << many({"EK1", "EK2", "EK3", "EK4"}, TColumnDef::String, 100);
    c << B("UAI");
    return table("STOK", c);
}

TTableDef stokgrup()
{
    return table("STOKGRUP", {A("STOKGRUPID"), S("KODU", 15), S("ADI", 50), S("TURU", 20)});
}

TTableDef hhour()
{
    return table("HHOUR", {A("HHOURID"), I("STOKID"), S("DEPART", 15), S("GUNLER", 7), DT("HBASSAAT"),
                           DT("HBITSAAT"), F("HFIYAT"), F("HORAN")});
}

TTableDef ufiyat()
{
    QList<TColumnDef> c{A("UFIYATID"), S("DEPART", 15), I("STOKID")};
    // The first price has no digit: column("FIYAT1") gives null, whereas STOK does begin with
    // SFIYAT1. Code that builds the name from a price number has to treat 1 separately here.
    c << many({"FIYAT", "FIYAT2", "FIYAT3", "FIYAT4", "FIYAT5"}, TColumnDef::Float);
    c << S("DOVIZK", 5) << S("GGRUP", 5);
    return table("UFIYAT", c);
}

TTableDef adisyonOdemeTuru()
{
    // ODEMETURU names the bill column a payment of this kind adds to (ONAKIT, OKK, ...).
    return table("ADISYONODEMETURU", {A("ID"), S("ADI", 50), S("ODEMETURU", 20), I("SIRA")});
}

TTableDef adisyonOdeme()
{
    return table("ADISYONODEME", {A("ADISYONODEMEID"), I("FISCOUNTER"), I("ODEMETURID"), F("TUTAR"), S("DOVIZ", 5),
                                  F("DOVIZTUTAR")});
}

// --- Front office --------------------------------------------------------------------------

TTableDef depart()
{
    return table("DEPART", {A("DEPARTID"), S("KODU", 15), S("ADI", 50)});
}

TTableDef rezkisi()
{
    // A guest row has its own key, and KNO is an ordinary column that may repeat, whereas in RES
    // KNO is the key. Neither table numbers its rows itself.
    return table("REZKISI", {NN(I("REZKISIID")), I("KNO"), SI("SIRA"), I("MID"), S("AD", 30), S("SOYAD", 30),
                             S("MKARTNO", 30), B("CO")});
}

TTableDef res()
{
    return table("RES", {NN(I("KNO")), S("ODANO", 10), S("DURUM", 1), DT("QSAATI"), DT("CITARIHI"),
                         DT("COTARIHI")});
}

// Folio lines of the hotel guests, as far as the charge limit of a bill reads them.
TTableDef folyoisl()
{
    return table("FOLYOISL", {A("FOLYOISLID"), I("FOLYONO"), F("BORC"), S("KISINO", 1), I("RECID")});
}

TSchemaModuleDef module(const QString& name, bool onSetup, const QList<TTableDef>& tables)
{
    // Takes copies of the finished tables, so a table listed in two modules exists twice and the
    // copies do not affect each other. The order of the list is the order in which a walk meets
    // the tables.
    TSchemaModuleDef m;
    m.name = name;
    m.onSetup = onSetup;
    m.tables = tables;
    return m;
}

} // namespace

const TColumnDef* TTableDef::column(const QString& n) const
{
    for (const TColumnDef& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TTableDef* TSchemaModuleDef::table(const QString& n) const
{
    // Matches like column(): case is ignored, the first hit wins, and null means that this module
    // does not list the table. The pointer leads into the module's list.
    for (const TTableDef& t : tables)
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TSchemaModuleDef& TFDMSTDTABLO()
{
    // Built on the first call and kept until the program ends, so the reference and pointers into
    // it can be stored. C++ guarantees that a local static is initialised once, even when several
    // threads make the first call together.
    static const TSchemaModuleDef m = module(
        "TFDMSTDTABLO", false,
        {sayaclar(), config(), subeler(), user(), userd(), doviz(), dovizisl(), log(), ptarih(), otel(), formlar(),
         mesaj(), tblNotlar(), rehber(), erisim(), rtReports(), formdetay()});
    return m;
}

const TSchemaModuleDef& TFDMSETUPTABLO()
{
    // onSetup is true only for this module. SAYACLAR and RT_REPORTS are also in TFDMSTDTABLO, so a
    // table name alone does not tell which database is meant.
    static const TSchemaModuleDef m = module(
        "TFDMSETUPTABLO", true,
        {sayaclar(), options(), cities(), efaturaFirma(), langCode(), langDict(), langSent(), langSentD(), reports(),
         rtReports(), rtUserRights(), sirketler(), sirketlerYetki(), transactionLog(), transactionSqls(),
         locations()});
    return m;
}

const TSchemaModuleDef& TFDMPOSTABLO()
{
    TTableDef fisarsiv = table("FISARSIV", billColumns());
    static const TSchemaModuleDef m = module(
        "TFDMPOSTABLO", false,
        {table("ADISYON", billColumns()), fisarsiv, fsstrarv(), masalar(), garson(), stok(), stokgrup(), hhour(),
         ufiyat(), adisyonOdemeTuru(), adisyonOdeme()});
    return m;
}

const TSchemaModuleDef& TFDMONTABLO()
{
    static const TSchemaModuleDef m = module("TFDMONTABLO", false, {depart(), rezkisi(), res(), folyoisl()});
    return m;
}

const TSchemaModuleDef& TFDMONSATISTABLO()
{
    // With an empty list a walk does nothing here, and table() returns null for every name.
    static const TSchemaModuleDef m = module("TFDMONSATISTABLO", false, {});
    return m;
}

const TTableDef* FindTableDef(const QString& name)
{
    // The braces are evaluated before the loop starts, so the first call builds all five modules
    // even if the first one has the table. The setup module comes last: "RT_REPORTS" yields the
    // entry of TFDMSTDTABLO, and the setup entry has to be fetched with
    // TFDMSETUPTABLO().table("RT_REPORTS").
    for (const TSchemaModuleDef* m :
         {&TFDMSTDTABLO(), &TFDMPOSTABLO(), &TFDMONTABLO(), &TFDMONSATISTABLO(), &TFDMSETUPTABLO()})
        if (const TTableDef* t = m->table(name))
            return t;
    // TDMENU and TDCONNSTR belong to no module and need this second search. ERISIM, OTEL and
    // SAYACLAR do not, as the first loop finds them in TFDMSTDTABLO.
    for (const TTableDef* t : {&TdMenuTableDef(), &TdConnStrTableDef()})
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

const TTableDef& ErisimTableDef()
{
    // A separate object from the ERISIM entry in TFDMSTDTABLO, which is the one FindTableDef
    // returns. Compare definitions by name, not by address; the same goes for OTEL and SAYACLAR.
    static const TTableDef t = erisim();
    return t;
}

const TTableDef& OtelTableDef()
{
    static const TTableDef t = otel();
    return t;
}

const TTableDef& TdMenuTableDef()
{
    static const TTableDef t = tdMenu();
    return t;
}

const TTableDef& TdConnStrTableDef()
{
    static const TTableDef t = tdConnStr();
    return t;
}

const TTableDef& SayaclarTableDef()
{
    static const TTableDef t = sayaclar();
    return t;
}

#pragma once
// Debit/credit balances of a dataset or a table and their display texts, and the folio
// debit of a hotel guest that limits what a bill may charge to the room.
#include <QString>

class TDDSet;

// Debit minus credit over all rows of the dataset (credit 0 when no credit field is
// named). A closed dataset is opened and closed again; an open one keeps its current
// row, and its controls are disabled while the rows are walked. 0 while the shared data
// module is deleting items. A field the dataset lacks raises EFieldError.
double BakiyeHesapla(TDDSet* dataSet, const QString& debitField, const QString& creditField);
// As BakiyeHesapla, but the debit of rows whose "DeptTur" is "A" is not added (their
// credit still is subtracted).
double BorcHesapla(TDDSet* dataSet, const QString& debitField, const QString& creditField);
// "Borç :" + debit sum + "  Alacak :" + credit sum + "  Bakiye :" + balance, each with
// 2 decimals and thousands separators; empty while the shared data module is deleting
// items.
QString BABHesapla(TDDSet* dataSet, const QString& debitField, const QString& creditField);

// The absolute value with thousands separators and the decimals asked for, followed by
// " (B)" for a debit (above 0), " (A)" for a credit (below 0) and " (-)" for 0.
QString BalanceText(double value, int decimals);

// "SELECT SUM(<field>) AS TUTAR FROM <table> <condition>" for the debit and the credit
// field (a missing field counts 0): debit sum minus credit sum. The table, fields and
// condition are the caller's own SQL text, never a user's.
double SQLBakiyeHesapla(const QString& table, const QString& debitField, const QString& creditField,
                        const QString& condition);
// SQLBakiyeHesapla as text: the absolute value with 2 decimals and thousands
// separators followed by " (B)", " (A)" or, for 0, a single blank.
QString SQLBakiyeHesaplaBA(const QString& table, const QString& debitField, const QString& creditField,
                           const QString& condition);

// The latest in-house guest (REZKISIID as text) holding the card; empty when none.
void SonKonaklayanKisi(const QString& cardNo, QString& result);
// The folio debit (sum of FOLYOISL.BORC) of the bill's guest: fields MKNO (folio
// number), FKISINO, MODANO and MUSKARTNO of the bill's current row. By person with
// "Adisyon"/"Hesap Limiti Oda Yerine Kisi Limitine Gore Olsun" at "1", else the whole
// room; a turnstile sale ("TURNIKE..." room) is limited to the card's latest guest.
// 0 when there are no lines.
double FolyoBakiyesi(const TDDSet& bill);

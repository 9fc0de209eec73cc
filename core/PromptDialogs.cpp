/*
 * Runs dialogs modally, with either a message sink or the user giving the answer, and implements
 * two small prompts, one for typed text and one for a number tapped on touch keys. Both prompts
 * build their widgets in the constructor and wire the buttons to handlers. The entry stays in the
 * prompt's own widget, while the modal result says only whether it was accepted.
 */
#include "PromptDialogs.h"

#include "Abort.h"
#include "MessageSink.h"
#include "Messages.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// With a sink installed, the dialog is shown without a modal loop and the sink supplies the
// result. Otherwise a TFormML runs through its own ShowModal and a plain QDialog through exec.
int ExecModalDialog(QDialog& dialog)
{
    auto* form = qobject_cast<TFormML*>(&dialog);
    // Done ahead of both routes, so the sink route, which bypasses ShowModal, also gets a created
    // form.
    if (form)
        form->EnsureCreated();
    if (IMessageSink* sink = CurrentMessageSink()) {
        // Answering may destroy the dialog; the guarded pointer then turns null and the hide below
        // is skipped.
        QPointer<QDialog> alive(&dialog);
        dialog.show();
        const int result = sink->AnswerDialog(dialog);
        if (alive && alive->isVisible())
            alive->hide();
        return result;
    }
    return form ? form->ShowModal() : dialog.exec();
}

// --- TFBilgiSor -----------------------------------------------------------------------------

TFBilgiSor::TFBilgiSor(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FBilgiSor"));
    setWindowTitle(QStringLiteral("Bilgi Sor"));
    QFont f(QStringLiteral("Arial"));
    setFont(f);
    setFixedSize(361, 177);

    GBBaslik = new QGroupBox(QStringLiteral("Adını Giriniz"), this);
    GBBaslik->setObjectName(QStringLiteral("GBBaslik"));
    GBBaslik->setGeometry(0, 0, 361, 120);
    TEdit = new QLineEdit(GBBaslik);
    TEdit->setObjectName(QStringLiteral("TEdit"));
    auto* box = new QVBoxLayout(GBBaslik);
    box->addWidget(TEdit);

    cxButton2 = new QPushButton(QStringLiteral("&Onayla"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(96, 132, 120, 34);
    // Enter presses this button, so it goes through the same empty-text check as a click.
    cxButton2->setDefault(true);
    cxButton1 = new QPushButton(QStringLiteral("&Vazgeç"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(228, 132, 120, 34);

    // The handler can abort, so it runs inside RunGuarded; cancelling checks nothing and sets its
    // result directly.
    connect(cxButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { cxButton2Click(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TFBilgiSor::FormShow()
{
    // Replaces the base show step: this prompt's texts are never translated.
    TEdit->setFocus();
}

void TFBilgiSor::cxButton2Click()
{
    // The abort has to leave the method here, because continuing would accept the empty text with
    // mrOk.
    if (TEdit->text().isEmpty())
        AbortWithMessage(QStringLiteral("Lütfen Veritabanı Adını Giriniz."));
    SetModalResult(mrOk);
}

// --- TFRakamGir -----------------------------------------------------------------------------

TFRakamGir::TFRakamGir(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FRakamGir"));
    setWindowTitle(QStringLiteral("Sayı Girişi"));
    // No border icons: neither the system menu nor the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(265, 449);

    QFont keyFont(QStringLiteral("Tahoma"));
    keyFont.setPixelSize(33);
    keyFont.setBold(true);

    // The order matters: the index sets each key's object name and grid place, and index 11 must
    // stay CE because the loop wires that one to clearing.
    static const char* const captions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "CE"};
    for (int i = 0; i < 12; ++i) {
        auto* key = new QPushButton(QString::fromLatin1(captions[i]), this);
        key->setObjectName(QStringLiteral("cxButton%1").arg(i + 1));
        key->setFont(keyFont);
        // The pad is for the touch screen: the keyboard types nothing into it.
        key->setFocusPolicy(Qt::NoFocus);
        // Three keys per row, in steps of 80 across and 78 down. The comma, i = 10, is in column 1
        // of row 3, at x = 95 and y = 244.
        key->setGeometry(15 + (i % 3) * 80, 10 + (i / 3) * 78, 75, 73);
        Keys.append(key);
        if (i == 11)
            connect(key, &QPushButton::clicked, this, [this] { RunGuarded([this] { cxButton12Click(); }); });
        else
            connect(key, &QPushButton::clicked, this, [this, key] { RunGuarded([this, key] { cxButton1Click(key); }); });
    }

    // A label rather than an edit, so the entry changes only through the keys and stays plain text
    // that nothing here parses.
    edtTutar = new QLabel(this);
    edtTutar->setObjectName(QStringLiteral("edtTutar"));
    edtTutar->setFont(keyFont);
    edtTutar->setStyleSheet(QStringLiteral("color: red;"));
    edtTutar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtTutar->setGeometry(15, 326, 235, 50);

    cxButton13 = new QPushButton(QStringLiteral("Çık"), this);
    cxButton13->setObjectName(QStringLiteral("cxButton13"));
    cxButton13->setFocusPolicy(Qt::NoFocus);
    cxButton13->setGeometry(15, 388, 115, 50);
    cxButton14 = new QPushButton(QStringLiteral("Devam"), this);
    cxButton14->setObjectName(QStringLiteral("cxButton14"));
    cxButton14->setFocusPolicy(Qt::NoFocus);
    cxButton14->setGeometry(135, 388, 115, 50);
    connect(cxButton13, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(cxButton14, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

// Finds a pad key by its exact caption, or returns null. Çık and Devam are not in Keys, so they
// are not found.
QPushButton* TFRakamGir::Key(const QString& caption) const
{
    for (QPushButton* key : Keys)
        if (key->text() == caption)
            return key;
    return nullptr;
}

void TFRakamGir::FormShow()
{
    TFormML::FormShow();
    // Clearing on each show keeps a reused pad from starting with the previous entry.
    edtTutar->clear();
}

void TFRakamGir::cxButton1Click(QPushButton* sender)
{
    // Appends the key's caption, so tapping 1, 2, comma, 5 builds "12,5".
    if (sender)
        edtTutar->setText(edtTutar->text() + sender->text());
}

void TFRakamGir::cxButton12Click()
{
    edtTutar->clear();
}

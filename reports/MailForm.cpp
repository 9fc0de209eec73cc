/*
 * Builds a dialog with three one-line edits and a multi-line body, laid out as labelled rows on
 * the base form's panel. It only collects text: the caller fills the fields before showing it and
 * reads them back after mrOk.
 */
#include "MailForm.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TFMailForm::TFMailForm(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FMailForm"));
    setWindowTitle(QStringLiteral("Mail Form"));
    resize(520, 420);
    BtnPost->setText(QStringLiteral("&Gönder"));

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(Panel3);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    eKime = edit("eKime");
    eCC = edit("eCC");
    eKonu = edit("eKonu");
    eIcerik = new QPlainTextEdit(Panel3);
    eIcerik->setObjectName(QStringLiteral("eIcerik"));

    // Given Panel3 as parent, the layout installs itself there.
    auto* layout = new QFormLayout(Panel3);
    layout->addRow(QStringLiteral("Kime"), eKime);
    layout->addRow(QStringLiteral("CC"), eCC);
    layout->addRow(QStringLiteral("Konu"), eKonu);
    layout->addRow(QStringLiteral("İçerik"), eIcerik);
}

TFMailForm::~TFMailForm() = default;

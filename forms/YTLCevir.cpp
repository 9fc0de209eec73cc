/*
 * Converts an amount between old and new lira in either direction and shows the result in the
 * opposite edit. Focus events and the Enter handlers record which edit was used last, and the
 * conversion reads that edit, so the record must be set before the conversion runs. Input that
 * does not parse or is out of range leaves both edits untouched.
 */
#include "YTLCevir.h"

#include "Currency.h"
#include "Format.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFYTLCevir::TFYTLCevir(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FYTLCevir"));
    setWindowTitle(QStringLiteral("TL-YTL Dönüşüm"));
    auto* form = new QFormLayout;
    ETL = new QLineEdit(this);
    ETL->setObjectName(QStringLiteral("ETL"));
    EYTL = new QLineEdit(this);
    EYTL->setObjectName(QStringLiteral("EYTL"));
    form->addRow(QStringLiteral("TL"), ETL);
    form->addRow(QStringLiteral("YTL"), EYTL);
    Btncevir = new QPushButton(QStringLiteral("Çevir"), this);
    Btncevir->setObjectName(QStringLiteral("Btncevir"));
    // Enter in an edit already converts through returnPressed; an auto-default button of a QDialog
    // would be clicked by the same key as well.
    Btncevir->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("&Kapat"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btncevir);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    m_active = ETL;
    ETL->installEventFilter(this);
    EYTL->installEventFilter(this);
    connect(Btncevir, &QPushButton::clicked, this, &TFYTLCevir::BtncevirClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(ETL, &QLineEdit::returnPressed, this, [this] {
        SetActiveEdit(ETL);
        BtncevirClick();
    });
    connect(EYTL, &QLineEdit::returnPressed, this, [this] {
        SetActiveEdit(EYTL);
        BtncevirClick();
    });
}

void TFYTLCevir::SetActiveEdit(QLineEdit* edit)
{
    if (edit == ETL || edit == EYTL)
        m_active = edit;
}

bool TFYTLCevir::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking the button moves the focus to it, but the button is not watched, so the last edit
    // stays active. The event is not consumed here.
    if (event->type() == QEvent::FocusIn)
        SetActiveEdit(qobject_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

void TFYTLCevir::BtncevirClick()
{
    const QChar dec = ProgramFormatSettings().DecimalSeparator;
    if (m_active == ETL) {
        QString t = ETL->text().trimmed();
        t.remove(ProgramFormatSettings().ThousandSeparator).remove(QLatin1Char(' '));
        bool ok = false;
        const qint64 oldLira = t.toLongLong(&ok);
        // Accepts -2147483647 to 2147483647; text that is no whole number also ends here.
        if (!ok || oldLira >= 2147483648LL || oldLira <= -2147483648LL)
            return;
        const qint64 kurus = OldLiraToNewKurus(oldLira);
        const qint64 absKurus = kurus < 0 ? -kurus : kurus;
        // The sign is written apart because integer division loses it below one lira: -5 kurus
        // gives "-", "0", the separator and "05".
        EYTL->setText((kurus < 0 ? QStringLiteral("-") : QString()) + QString::number(absKurus / 100) + dec +
                      QStringLiteral("%1").arg(absKurus % 100, 2, 10, QLatin1Char('0')));
        ETL->selectAll();
    } else {
        qint64 oldLira = 0;
        if (!NewLiraTextToOld(EYTL->text(), oldLira))
            return;
        ETL->setText(QString::number(oldLira));
        EYTL->selectAll();
    }
}

#pragma once
// The addressing form of a mail: recipients, CC, subject and body, sent with "&Gönder".
#include "FormML.h"

class QLineEdit;
class QPlainTextEdit;

class TFMailForm : public TFSimple {
    Q_OBJECT
public:
    explicit TFMailForm(QWidget* parent = nullptr);
    ~TFMailForm() override;

    QLineEdit* eKime = nullptr;        // recipients, separated by "," or ";"
    QLineEdit* eCC = nullptr;
    QLineEdit* eKonu = nullptr;        // subject
    QPlainTextEdit* eIcerik = nullptr; // body
};

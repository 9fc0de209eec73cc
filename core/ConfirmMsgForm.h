#pragma once
// The system's message dialog: information, warning, error and yes/no confirmation.
// It translates the message through the dictionary, sizes itself to the message and
// can copy the message to the clipboard. The class operations build one dialog per
// call, show it modally (or hand it, fully built, to the installed message sink) and
// free it. An error box always ends the current operation with the silent abort.
#include "FormML.h"

#include <QVariantList>

class QScrollArea;
class QToolButton;
struct TMsgRequest;

class TFConfirmMsgForm : public TFormML {
    Q_OBJECT
public:
    enum class TStyle { Confirm, Information, Warning, Error };

    explicit TFConfirmMsgForm(QWidget* parent = nullptr);
    ~TFConfirmMsgForm() override;

    // Yes/No; true exactly for "&Evet".
    static bool Confirm(const QString& Msg);
    static bool Confirm(const QString& Msg, const QVariantList& Args);
    // As above with "&Vazgeç" as well when CanCancel; Cancel ends the operation with the
    // silent abort.
    static bool Confirm(const QString& Msg, bool CanCancel);
    static bool Confirm(const QString& Msg, bool CanCancel, const QVariantList& Args);
    static void ShowMsg(const QString& Msg);
    static void ShowMsg(const QString& Msg, const QVariantList& Args);
    static void ShowWarning(const QString& Msg);
    static void ShowWarning(const QString& Msg, const QVariantList& Args);
    // The error box (with the red frame when there are no arguments); never returns.
    [[noreturn]] static void ShowError(const QString& Msg);
    [[noreturn]] static void ShowError(const QString& Msg, const QVariantList& Args);

    // A warning that must not stop its caller: shown without a modal loop (closed by its
    // button), or, when a dialog of this kind is still open, that dialog takes the new
    // text instead of a second one opening. The open dialog is returned; while a message
    // sink is installed the sink gets the message and nullptr is returned.
    static TFConfirmMsgForm* ShowNonModal(const QString& Msg, TFConfirmMsgForm* open = nullptr);

    // Sets the dialog up for one message: buttons, icon, text and its translation.
    // Args null: the message is not a format.
    void Prepare(TStyle style, const QString& Msg, const QVariantList* Args, bool showCancel);
    // Shows the prepared dialog modally, or hands it to the message sink while one is
    // installed; the modal result.
    int Execute();

    void FormCreate() override;
    void FormShow() override;
    void BitBtn1Click();

    // The texts the show step sets (base show with its translation, button captions,
    // caption); FormShow runs it between measuring and sizing.
    void ApplyShowTexts();
    // The request the message sink gets for the dialog as it stands.
    TMsgRequest Request() const;

    QScrollArea* cxScrollBox1 = nullptr;
    QWidget* Content = nullptr;       // the area cxScrollBox1 scrolls
    QLabel* Image1 = nullptr;         // confirmation
    QLabel* Image2 = nullptr;         // information
    QLabel* Image3 = nullptr;         // error
    QLabel* Image4 = nullptr;         // warning
    QFrame* pTop = nullptr;
    QFrame* pBottom = nullptr;
    QFrame* pLeft = nullptr;
    QFrame* pRight = nullptr;
    QFrame* Panel2 = nullptr;         // button bar
    QFrame* Panel1 = nullptr;         // holds BitBtn1
    QFrame* Panel3 = nullptr;         // right-aligned buttons
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QPushButton* BtnPost = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QScrollArea* cxScrollBox2 = nullptr;
    QWidget* MsgHost = nullptr;       // the area cxScrollBox2 scrolls
    QLabel* lblmsg = nullptr;

    // Scroll ranges as the show step set them (0: none).
    int MsgVertRange() const { return m_msgVertRange; }
    int MsgHorzRange() const { return m_msgHorzRange; }
    int ContentHorzRange() const { return m_contentHorzRange; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static int Run(TStyle style, const QString& Msg, const QVariantList* Args, bool showCancel);
    void LayoutContent(int w, int h);
    void UpdateMsgHost();

    TStyle m_style = TStyle::Information;
    bool m_textsApplied = false;
    int m_msgVertRange = 0;
    int m_msgHorzRange = 0;
    int m_contentHorzRange = 0;
};

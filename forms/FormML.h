#pragma once
// The base forms of the system.
//
// TFormML is the base of every form except the scanner's main window and the loading
// form. It is a QDialog so that one class serves both ways a form is used: shown
// modeless next to the others (show(); it frees itself when closed) or modally with a
// modal result (ShowModal/exec; the caller frees it). A plain QWidget base would need a
// second modal loop of its own for the dialogs built on it.
//
// Life of a form:
//   construction (the derived constructor builds its widgets)
//   FormCreate   - once, right after construction (CreateForm<T>) or, at the latest,
//                  before the first show
//   FormShow     - every time the form is shown
//   FormKeyDown / FormKeyUp - every key of the form, before the focused control sees it
//   FormClose    - when the form is closed; decides hide, free or stay open
//   FormDestroy  - before the form goes away
// A derived form overrides these handlers and calls the base handler first, so the
// base behaviour always runs before the form's own. FormDestroy runs for the whole
// class chain when the form is freed by its close action or deleteLater(); a form
// deleted directly (a modal dialog freed by its caller) runs TFormML's own destroy
// steps from the destructor, so derived forms release their own things in their
// destructor.
//
// Modal results follow the original numbering (mrOk 1, mrCancel 2, mrYes 6, mrNo 7);
// closing a modal form from the window frame gives mrCancel.
#include "WindowTitle.h"
#include <QAbstractButton>
#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class TDDSet;
class TFormML;
class TFSimple;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// What happens to a form that is being closed.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// Things the base forms do through other parts of the system. Each part fills its
// entry at start-up; an empty entry means that part is not there and the step is left out.
struct TFormMLHooks {
    // Solar calendar on: lay solar date pickers over the form's date editors (they are
    // appended to SemsiTakvim) and, when shown, fill them from TRecDDSET.
    std::function<void(TFormML& form)> CreateSolarPickers;
    std::function<void(TFormML& form)> FillSolarPickers;
    // Ctrl+Alt+L (or the configured alternative): the language dictionary editor for the form.
    std::function<void(TFormML& form)> ShowLangDictForm;
    // Ctrl+Alt+Y: the system password prompt (true when confirmed; it tells the user
    // itself when not), then the rights-definition list opened modally with the filter.
    std::function<bool()> AskSystemPassword;
    std::function<void(const QString& filter)> ShowRightsList;
    // Close: saves the form's size and position.
    std::function<void(TFormML& form)> SaveFormSize;
    // The form's tab in the open-window tab bar.
    std::function<void(TFormML& form)> RemoveFormTab;
    // Relabelling: stores a dictionary entry (key, type, translation).
    std::function<void(const QString& key, int type, const QString& translation)> LangSetEntry;
    // TFSimple's help button: the shared help form for the named form.
    std::function<void(const QString& formName)> ShowHelpForm;
};
TFormMLHooks& FormHooks();

// Data-aware controls (the editors bound to a dataset field) carry a mark that the
// rights of TFSimple look for.
void SetDataAware(QWidget* control, bool on = true);
bool IsDataAware(const QObject* control);


// The caption of a control as the user sees it: the text of a label or button, the
// title of a group box, the text of an action, the title of a window.
QString ControlCaption(const QObject* control);
bool SetControlCaption(QObject* control, const QString& caption);

class TFormML : public QDialog {
    Q_OBJECT
public:
    using TStdFormOnShow = std::function<void(TFormML* AForm)>;
    using TStdFormOnDestroy = std::function<void(TFormML* AForm)>;

    explicit TFormML(QWidget* parent = nullptr);
    ~TFormML() override;

    // Runs FormCreate unless it ran already.
    void EnsureCreated();
    bool Created() const { return m_created; }

    // The modal loop; the result is the modal result.
    virtual int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // Ends the modal loop with the result while the form is shown modally; on a
    // modeless form it is only kept.
    void SetModalResult(int result);

    // The caption before translation: what rights, recorded captions and the rights
    // list filter go by.
    QString OrgCaption() const;

    // Escape clicks this button (while visible and enabled); without one Escape does nothing.
    void SetCancelButton(QAbstractButton* button) { m_cancelButton = button; }

    // Key handlers get every key of the form before the focused control (on by default).
    bool KeyPreview = true;

    bool inReposition = false;
    QList<QFrame*> FNodes;                 // the eight resize handles "Node0".."Node7"
    QPointer<QWidget> FCurrentNodeControl;
    TStdFormOnShow FStdFormOnShow;         // called when a form opened by this one is shown
    TStdFormOnDestroy FStdFormOnDestroy;   // called when a form opened by this one is destroyed
    QList<QPointer<QWidget>> SemsiTakvim;  // solar date pickers (owned by the form)
    TDDSet* TRecDDSET = nullptr;           // the record dataset (set by the standard list form)
    QPointer<QWidget> FCSRSender;          // the opener
    QString OrgMsg;                        // untranslated text of a message dialog
    bool NoShowInWindowList = false;       // out of the open-window tab bar; keeps its own caption

    void SetStdFormOnShow(TStdFormOnShow hook) { FStdFormOnShow = std::move(hook); }
    void SetStdFormOnDestroy(TStdFormOnDestroy hook) { FStdFormOnDestroy = std::move(hook); }

    // Handlers.
    virtual void FormCreate();
    virtual void FormShow();
    // True when the key is used up and the control must not see it.
    virtual bool FormKeyDown(QKeyEvent* key);
    virtual bool FormKeyUp(QKeyEvent* key);
    virtual void FormClose(TCloseAction& Action);
    virtual void FormDestroy();

    // Relabelling: asks a new caption for the control and stores it in the dictionary.
    virtual void EtiketOku(QObject* Sender);
    void Label20DblClick(QObject* Sender) { EtiketOku(Sender); }
    // The relabel hook of caption-bearing controls: acts with Ctrl and Shift held.
    void CaptionMouseDown(QObject* Sender, Qt::KeyboardModifiers modifiers);

    void PlaceResizeNodes(QWidget* control);
    void ShowResizeNodes(bool show);

    // "(FORM LIKE '<caption>%' OR FORM='<caption> Menu')" for the rights-definition list;
    // LIKE wildcards in the caption are escaped.
    static QString RightsListFilter(const QString& caption);

    void done(int result) override;
    void reject() override;
    void accept() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The opener form whose show (or destroy) hook applies to this form.
    TFormML* OpenerForm(bool forShow) const;

private:
    void CreateResizeNodes();
    void HookCaptionControls();
    void RememberOrgCaption() const;
    bool RunClose(TCloseAction& action);

    bool m_created = false;
    bool m_destroyed = false;
    bool m_inCloseEvent = false;
    int m_modalResult = mrNone;
    mutable QString m_orgCaption;
    QString m_shownCaption;
    QPointer<QAbstractButton> m_cancelButton;
    QKeySequence m_dictShortcut;   // the configured second key of the dictionary editor
};

// Constructs the form and runs its creation handler; the caller owns the result (a
// modeless form that frees itself on close is released to its own care after show()).
template <class T, class... Args>
std::unique_ptr<T> CreateForm(Args&&... args)
{
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    form->EnsureCreated();
    return form;
}

// The modal dialog base: a title bar, the client area Panel3 for the dialog's own
// controls, and a bottom bar with "&Kaydet" (OK) and "&Vazgeç" (Cancel).
class TFSimple : public TFormML {
    Q_OBJECT
public:
    explicit TFSimple(QWidget* parent = nullptr);
    ~TFSimple() override;

    QFrame* Panel1 = nullptr;        // bottom bar
    QWidget* Panel44 = nullptr;      // holds the two buttons at the right
    QPushButton* BtnPost = nullptr;
    QPushButton* BtnVazgec = nullptr;
    QLabel* Panel2 = nullptr;        // title bar
    QPushButton* SBHelp = nullptr;   // outside the visible area; Alt+H
    QFrame* Panel3 = nullptr;        // client area
    QPushButton* btnStartDesign = nullptr;

    bool Modal = false;              // being shown modally (set by whoever shows it so)
    QString FCSRFilitre;             // filter text carried for openers

    // Shows the dialog modally with Modal set meanwhile.
    int ShowModal() override;

    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void FormClose(TCloseAction& Action) override;
    void FormDestroy() override;

    void BtnPostClick();
    void BtnVazgecClick();
    void SBHelpClick();
    // Applies the rights of user group UG on the form captioned FC.
    void Yetkilendirme(const QString& UG, const QString& FC);
    // Records the caption in "Users.Cfg" beside the executable (when configured).
    void CaptionKaydet();
    void FormTasariminiYukle() {}
    void FExcuteScript(const QString& ARoutineName) { Q_UNUSED(ARoutineName); }
};

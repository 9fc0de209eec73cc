/*
 * Gives dialogs a common life cycle, and builds on it a simple dialog with a title, a body and
 * save and cancel buttons. The first show runs FormCreate once, and each show the program makes
 * runs FormShow, which records the original caption before translating. Closing, whether by the
 * window or by a modal result, passes through RunClose to FormClose, and FormDestroy runs once,
 * from deferred deletion or from the destructor. Features of other modules are reached through the
 * callbacks in FormHooks(), each tested before it is called. Keys reach a form through one
 * application-wide filter before its focused control sees them.
 */
#include "FormML.h"

#include "Abort.h"
#include "AppPaths.h"
#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StatusText.h"
#include "TextHelpers.h"
#include "Translate.h"
#include "PasswordDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both marks are kept as dynamic properties, so a control of any class can carry them without
// being subclassed.
const char* const kDataAwareProperty = "ordivexDataAware";
const char* const kEditTriggersProperty = "ordivexEditTriggers";


// Gives a form the keys of its controls before the controls see them. One filter on the
// application serves every form; a key that travels up to the parents of the control
// it was sent to is previewed only once, at the control.
class TKeyPreviewFilter : public QObject {
public:
    // Returning true swallows the key, so the control never gets it. Returning false lets it
    // travel on as usual.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        // A filter on the application also sees events sent to objects that are not widgets, such
        // as the native window object that receives a key first.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // window() yields the top-level widget, so a form docked inside another form gets no
        // preview of its own; the outer one does.
        auto* form = qobject_cast<TFormML*>(widget->window());
        if (!form || !form->KeyPreview)
            return false;
        // With no focused child the form itself is the receiver. Comparing against this one target
        // is what skips the repeats while an unused key climbs through the parents.
        QWidget* target = form->focusWidget();
        if (!target)
            target = form;
        if (widget != target)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        // A key handler may close and delete the form. The guard is then null and the key is
        // reported as used, so that Qt does not deliver it to a widget that no longer exists.
        QPointer<TFormML> guard(form);
        bool used = false;
        RunGuarded([&] { used = e->type() == QEvent::KeyPress ? form->FormKeyDown(key) : form->FormKeyUp(key); });
        return used || guard.isNull();
    }
};

void InstallKeyPreview()
{
    // Without an application object nothing is installed and the next form constructed tries
    // again. The application owns the filter.
    static TKeyPreviewFilter* filter = nullptr;
    if (!filter && qApp) {
        filter = new TKeyPreviewFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

bool IsCaptionControl(const QObject* o)
{
    // Labels, check boxes, radio buttons, push/tool buttons, group boxes and plain panels.
    if (qobject_cast<const QLabel*>(o) || qobject_cast<const QAbstractButton*>(o) || qobject_cast<const QGroupBox*>(o))
        return true;
    // The exact class is compared on purpose: item views, text editors and many other controls
    // also derive from QFrame and would pass a cast.
    return o->metaObject() == &QFrame::staticMetaObject;
}

bool IsMessageDialog(const QObject* form)
{
    // Tested by class name, so the classes of these dialogs need not be known here.
    return form->inherits("TFConfirmMsgForm") || form->inherits("TFMesajForm");
}

} // namespace

// The static local is built on first use, so modules can fill in their callbacks without depending
// on the order of static initialisation.
TFormMLHooks& FormHooks()
{
    static TFormMLHooks hooks;
    return hooks;
}

void SetDataAware(QWidget* control, bool on)
{
    if (control)
        control->setProperty(kDataAwareProperty, on);
}

bool IsDataAware(const QObject* control)
{
    // A control that was never marked has an invalid property value, which reads as false.
    return control && control->property(kDataAwareProperty).toBool();
}

// Returns a null string for an object without a caption, including null and a plain panel.
// SetControlCaption tests the same kinds in the same order, and the two must be kept in step.
QString ControlCaption(const QObject* control)
{
    if (!control)
        return QString();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (auto* action = qobject_cast<const QAction*>(control))
        return action->text();
    // Only a top-level widget shows its window title, so an embedded one counts as having no
    // caption.
    if (auto* widget = qobject_cast<const QWidget*>(control); widget && widget->isWindow())
        return widget->windowTitle();
    return QString();
}

// Returns false when the object has nowhere to show a caption; the text is then dropped.
bool SetControlCaption(QObject* control, const QString& caption)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(caption);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setText(caption);
    else if (auto* widget = qobject_cast<QWidget*>(control); widget && widget->isWindow())
        widget->setWindowTitle(caption);
    else
        return false;
    return true;
}

// --- TFormML ----------------------------------------------------------------------------

TFormML::TFormML(QWidget* parent)
    : QDialog(parent)
{
    InstallKeyPreview();
}

// Covers a form deleted directly, without deferred deletion. The derived part is already gone
// here, so only the base step can run, and the qualified call says so.
TFormML::~TFormML()
{
    if (!m_destroyed) {
        m_destroyed = true;
        RunGuarded([this] { TFormML::FormDestroy(); });
    }
}

void TFormML::EnsureCreated()
{
    if (m_created)
        return;
    // Set before the call, so that a show or a nested call during FormCreate does not create the
    // form twice.
    m_created = true;
    FormCreate();
}

// Creation happens before exec(), so an exception from FormCreate reaches the caller here, whereas
// in showEvent it is guarded. The result of an earlier run is cleared first.
int TFormML::ShowModal()
{
    EnsureCreated();
    m_modalResult = mrNone;
    return exec();
}

// Ends the loop only for a form that is modal and on screen. Otherwise the value is just stored
// and the form stays as it is.
void TFormML::SetModalResult(int result)
{
    m_modalResult = result;
    if (testAttribute(Qt::WA_ShowModal) && isVisible())
        done(result);
}

void TFormML::done(int result)
{
    // During a close event RunClose has already been asked, so it is not run again here.
    if (!m_inCloseEvent) {
        // Ending the modal loop closes the form: its close handler decides as on any close.
        TCloseAction action = TCloseAction::caHide;
        if (!RunClose(action))
            return;
    }
    m_modalResult = result;
    QDialog::done(result);
}

void TFormML::reject()
{
    done(mrCancel);
}

// Both standard endings lead to done(), so neither can get past the close handler.
void TFormML::accept()
{
    done(mrOk);
}

QString TFormML::OrgCaption() const
{
    RememberOrgCaption();
    return m_orgCaption;
}

// If "Stok" was translated to "Stock", a later call finds the title still "Stock" and keeps
// "Stok". If the program then sets "Stok 2", the title differs from the one last shown and becomes
// the new original.
void TFormML::RememberOrgCaption() const
{
    // A caption that differs from the one the last translation left is a new, untranslated one.
    if (m_orgCaption.isNull() || windowTitle() != m_shownCaption)
        m_orgCaption = windowTitle();
}

void TFormML::CreateResizeNodes()
{
    static const Qt::CursorShape cursors[4] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeHorCursor};
    for (int i = 0; i < 8; ++i) {
        auto* node = new QFrame(this);
        node->setObjectName(QStringLiteral("Node%1").arg(i));
        node->setFrameShape(QFrame::NoFrame);
        // A frame without a border paints nothing by itself; the filled background is what makes
        // the small square visible.
        node->setAutoFillBackground(true);
        QPalette palette = node->palette();
        palette.setColor(QPalette::Window, Qt::black);
        node->setPalette(palette);
        node->setGeometry(0, 0, 5, 5);
        // Opposite handles share a cursor: 0 and 4 are the top-left and bottom-right corners, 3
        // and 7 the right and left edges.
        node->setCursor(cursors[i % 4]);
        node->hide();
        FNodes.append(node);
    }
}

void TFormML::PlaceResizeNodes(QWidget* control)
{
    // Until FormCreate has made the eight handles there is nothing to place.
    if (!control || FNodes.size() != 8)
        return;
    FCurrentNodeControl = control;
    const QPoint topLeft = control->mapTo(this, QPoint(0, 0));
    // The centres lie just outside the control. For one at (10,10) sized 100 by 20 they span x
    // from 8 to 111 and y from 8 to 31, with middles at 60 and 20. Handle 0 is then moved to
    // (6,6), because a 5-pixel square is centred 2 pixels from its corner.
    const int left = topLeft.x() - 2;
    const int top = topLeft.y() - 2;
    const int right = topLeft.x() + control->width() + 1;
    const int bottom = topLeft.y() + control->height() + 1;
    const int midX = topLeft.x() + control->width() / 2;
    const int midY = topLeft.y() + control->height() / 2;
    // Clockwise from the top-left corner, matching the cursors of the handles.
    const QPoint centres[8] = {{left, top},      {midX, top},  {right, top},   {right, midY},
                               {right, bottom}, {midX, bottom}, {left, bottom}, {left, midY}};
    for (int i = 0; i < 8; ++i)
        FNodes[i]->move(centres[i] - QPoint(2, 2));
}

// Handles are raised when shown, since siblings created later would otherwise cover them.
void TFormML::ShowResizeNodes(bool show)
{
    for (QFrame* node : FNodes) {
        node->setVisible(show);
        if (show)
            node->raise();
    }
}

// The handles are plain frames themselves and would pass the caption test, so they are left out.
// Only controls that exist at this moment are hooked.
void TFormML::HookCaptionControls()
{
    for (QObject* o : findChildren<QObject*>()) {
        if (o->isWidgetType() && IsCaptionControl(o) && !FNodes.contains(o))
            o->installEventFilter(this);
    }
}

void TFormML::FormCreate()
{
    CreateResizeNodes();

    // Many desktops keep Ctrl+Alt+L for themselves; Sistem/"Sozluk Kisayolu" names
    // another key for the dictionary editor.
    const QString alternative = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Sozluk Kisayolu"), QString());
    // The portable form is read the same way in every locale. With an empty setting no extra key
    // is set here.
    if (!alternative.isEmpty())
        m_dictShortcut = QKeySequence(alternative, QKeySequence::PortableText);

    // Enter clicks the button declared as default, or the focused button (keyPressEvent).
    // Qt would also promote the first focusable button to default when none is declared,
    // which would make Enter in an editor click it.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (!button->isDefault())
            button->setAutoDefault(false);

    if (Program().SolarCalendar && (inherits("TFStdDev") || inherits("TFSimple")) && FormHooks().CreateSolarPickers)
        FormHooks().CreateSolarPickers(*this);

    // Comes last, so that controls added by the steps above are hooked as well.
    if (Program().TranslateOn)
        HookCaptionControls();
}

// Finds the form that opened this one and has a callback for the event in question: show when
// forShow is true, destroy otherwise. Returns null when there is no sender or no such callback.
TFormML* TFormML::OpenerForm(bool forShow) const
{
    auto hasHook = [forShow](TFormML* f) {
        return f && (forShow ? bool(f->FStdFormOnShow) : bool(f->FStdFormOnDestroy));
    };
    QWidget* sender = FCSRSender.data();
    if (!sender)
        return nullptr;
    if (auto* form = qobject_cast<TFormML*>(sender); hasHook(form))
        return form;
    // An opener docked inside another form: the form that holds it.
    if (QWidget* parent = sender->parentWidget()) {
        for (QWidget* w = parent; w; w = w->parentWidget()) {
            // The nearest enclosing form decides. If it has no callback, the search ends there and
            // does not go on to forms further out.
            if (auto* form = qobject_cast<TFormML*>(w))
                return hasHook(form) ? form : nullptr;
        }
    }
    return nullptr;
}

// The order matters: the opener may still change the caption, a child named mnuFormCaption may
// replace it, and only then is the original recorded and the form translated. The translated title
// is stored last, for RememberOrgCaption to compare with.
void TFormML::FormShow()
{
    if (TFormML* opener = OpenerForm(true))
        opener->FStdFormOnShow(this);

    if (!NoShowInWindowList) {
        if (QObject* item = findChild<QObject*>(QStringLiteral("mnuFormCaption")))
            setWindowTitle(ControlCaption(item));
    }

    if (TRecDDSET && !SemsiTakvim.isEmpty() && FormHooks().FillSolarPickers)
        FormHooks().FillSolarPickers(*this);

    RememberOrgCaption();
    LangTranslateForm(this);
    m_shownCaption = windowTitle();
}

// The base form uses no key on press. An override returns true to keep the key from the control.
bool TFormML::FormKeyDown(QKeyEvent* key)
{
    Q_UNUSED(key);
    return false;
}

bool TFormML::FormKeyUp(QKeyEvent* key)
{
    // Other modifier bits, such as the one for the numeric keypad, are masked out so that the
    // exact comparisons below still match.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);

    // Only the first combination of the configured sequence is compared. The key is not swallowed,
    // so the control gets it too.
    if (!m_dictShortcut.isEmpty() && m_dictShortcut[0] == QKeyCombination(mods, Qt::Key(key->key()))) {
        if (FormHooks().ShowLangDictForm)
            FormHooks().ShowLangDictForm(*this);
        return false;
    }

    // Exactly Ctrl and Alt: with Shift held as well, neither of the two keys below reacts.
    if (mods != (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() == Qt::Key_L) {
        if (FormHooks().ShowLangDictForm)
            FormHooks().ShowLangDictForm(*this);
    } else if (key->key() == Qt::Key_Y) {
        // An unset password callback counts as a refusal. The filter is built from the original
        // caption, so it does not change with the language in use.
        if (FormHooks().AskSystemPassword && FormHooks().AskSystemPassword()) {
            const QString caption = OrgCaption();
            Program().RightsFormCaption = caption;
            if (FormHooks().ShowRightsList)
                FormHooks().ShowRightsList(RightsListFilter(caption));
        }
    }
    return false;
}

// Matches forms whose name starts with the caption, and the caption followed by " Menu". LIKE
// wildcards in the caption are escaped: "KDV %18" becomes the pattern KDV \%18% with an ESCAPE
// clause.
QString TFormML::RightsListFilter(const QString& caption)
{
    QString pattern;
    for (QChar c : caption) {
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            pattern.append(u'\\');
        pattern.append(c);
    }
    // The pattern is longer than the caption only when something was escaped, so the clause is
    // added just in that case.
    const QString escape = pattern.size() != caption.size() ? QStringLiteral(" ESCAPE '\\'") : QString();
    return QStringLiteral("(FORM LIKE ") + SqlQuote(pattern + u'%') + escape + QStringLiteral(" OR FORM=") +
           SqlQuote(caption + QStringLiteral(" Menu")) + u')';
}

// The size is saved only if maximising is off and automatic saving is on; with neither setting
// present nothing is saved. Forms other than TFStdDev ask to be freed, while TFStdDev keeps the
// action it was given.
void TFormML::FormClose(TCloseAction& Action)
{
    if (ReadSetting(QStringLiteral("StdForm"), QStringLiteral("Form Boyutu Max Olsun"), QStringLiteral("0")) ==
            QStringLiteral("0") &&
        ReadSetting(QStringLiteral("StdForm"), QStringLiteral("Form Boyutlarını Otomatik Kaydet"), QStringLiteral("0")) ==
            QStringLiteral("1") &&
        FormHooks().SaveFormSize)
        FormHooks().SaveFormSize(*this);

    if (!inherits("TFStdDev"))
        Action = TCloseAction::caFree;
}

// The opener is told first, while this form is still listed and its members are intact.
void TFormML::FormDestroy()
{
    if (TFormML* opener = OpenerForm(false))
        opener->FStdFormOnDestroy(this);
    if (!NoShowInWindowList && FormHooks().RemoveFormTab)
        FormHooks().RemoveFormTab(*this);
    SemsiTakvim.clear();
}

void TFormML::CaptionMouseDown(QObject* Sender, Qt::KeyboardModifiers modifiers)
{
    // Both Ctrl and Shift are required; a plain click must keep its normal meaning.
    if (!(modifiers & Qt::ControlModifier) || !(modifiers & Qt::ShiftModifier))
        return;
    // The handles mark the control while the prompt is open. The mouse is not captured:
    // the prompt must get the clicks.
    auto* control = qobject_cast<QWidget*>(Sender);
    if (control) {
        inReposition = true;
        PlaceResizeNodes(control);
        ShowResizeNodes(true);
    }
    // Undoing this in a destructor covers each way out of EtiketOku, including its early returns
    // and an exception.
    struct Restore {
        TFormML* form;
        ~Restore()
        {
            form->ShowResizeNodes(false);
            form->inReposition = false;
        }
    } restore{this};
    EtiketOku(Sender);
}

void TFormML::EtiketOku(QObject* Sender)
{
    if (!Sender)
        return;
    // The default is "1", so editing captions is on unless the setting turns it off.
    if (ReadSetting(QStringLiteral("Language"), QStringLiteral("Etikete DblClick Ile Translation Gir"),
                    QStringLiteral("1")) != QStringLiteral("1"))
        return;

    const bool messageDialog = IsMessageDialog(this);
    const QString caption = ControlCaption(Sender);
    // The entry is stored under the untranslated text: OrgMsg in a message dialog, otherwise
    // whatever the reverse lookup finds for the shown caption.
    const QString source = messageDialog ? OrgMsg : LangReverseLookup(caption);

    QInputDialog box(this);
    box.setWindowTitle(TranslateText(QStringLiteral("Yeni Etiket"), 0));
    box.setLabelText(source);
    box.setTextValue(caption);
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    const QString answer = box.textValue();
    // An empty answer or the source text itself stores nothing. Confirming an existing translation
    // unchanged does store it again, as it differs from the source.
    if (answer.isEmpty() || answer == source)
        return;

    if (FormHooks().LangSetEntry) {
        // Messages and captions are stored as different kinds, 1 and 0, and only message keys are
        // upper-cased. Lookups must build their keys the same way.
        if (messageDialog)
            FormHooks().LangSetEntry(FoldTurkish(OrgMsg).toUpper(), 1, answer);
        else
            FormHooks().LangSetEntry(FoldTurkish(source), 0, answer);
    }
    SetControlCaption(Sender, answer);
}

// Returns false when the form must stay open. FormClose gets the caller's action as its starting
// value, so a handler that leaves it alone accepts that default.
bool TFormML::RunClose(TCloseAction& action)
{
    RunGuarded([&] { FormClose(action); });
    if (action == TCloseAction::caNone)
        return false;
    // A modal form is freed by whoever showed it.
    if (action == TCloseAction::caFree && !testAttribute(Qt::WA_ShowModal))
        setAttribute(Qt::WA_DeleteOnClose, true);
    return true;
}

bool TFormML::event(QEvent* e)
{
    // Deferred deletion arrives while the object is still whole, so the virtual call reaches the
    // FormDestroy of the derived class. In the destructor it would be too late for that.
    if (e->type() == QEvent::DeferredDelete && !m_destroyed) {
        m_destroyed = true;
        RunGuarded([this] { FormDestroy(); });
    }
    return QDialog::event(e);
}

void TFormML::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not run FormShow again.
    if (e->spontaneous())
        return;
    RunGuarded([this] {
        EnsureCreated();
        FormShow();
    });
}

void TFormML::closeEvent(QCloseEvent* e)
{
    TCloseAction action = TCloseAction::caHide;
    if (!RunClose(action)) {
        e->ignore();
        return;
    }
    // QDialog::closeEvent ends in reject() and so in done(). The flag tells done() that the close
    // handler has already agreed.
    m_inCloseEvent = true;
    QDialog::closeEvent(e);
    m_inCloseEvent = false;
}

void TFormML::keyPressEvent(QKeyEvent* e)
{
    // Escape does not close a form by itself: it clicks the cancel button if that is visible and
    // enabled, and is otherwise passed on. QDialog would reject the dialog in any case.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        else
            e->ignore();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // A focused button that is not the default takes Enter itself. Everything else goes to
        // QDialog, which clicks the default button.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && !button->isDefault()) {
            if (button->isEnabled())
                button->click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

bool TFormML::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        const Qt::KeyboardModifiers mods = mouse->modifiers();
        if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
            RunGuarded([&] { CaptionMouseDown(watched, mods); });
            // The press is consumed, so a button or check box being captioned is not clicked as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// --- TFSimple ---------------------------------------------------------------------------

TFSimple::TFSimple(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FSimple"));
    setWindowTitle(QStringLiteral("Dialog"));
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Raised);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFixedHeight(41);
    QFont titleFont = Panel2->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(19);
    Panel2->setFont(titleFont);
    layout->addWidget(Panel2);

    // Reachable through its key only, Alt+H: it lies left of the title bar's visible
    // area and is hidden, so that nothing off the window is offered as a button.
    SBHelp = new QPushButton(QStringLiteral("Yardım"), Panel2);
    SBHelp->setObjectName(QStringLiteral("SBHelp"));
    SBHelp->setAccessibleName(QStringLiteral("Yardım"));
    SBHelp->setFocusPolicy(Qt::NoFocus);
    SBHelp->setGeometry(-200, 4, 60, 25);
    SBHelp->hide();
    connect(SBHelp, &QPushButton::clicked, this, [this] { RunGuarded([this] { SBHelpClick(); }); });
    // The shortcut belongs to the form, not to the button, because Qt ignores shortcuts of hidden
    // widgets. click() still works on a hidden button.
    auto* helpKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_H), this);
    connect(helpKey, &QShortcut::activated, SBHelp, &QPushButton::click);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    // The stretch factor gives the body all spare height; the title and the button bar are fixed
    // at 41 pixels.
    layout->addWidget(Panel3, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setFixedHeight(41);
    layout->addWidget(Panel1);

    auto* barLayout = new QHBoxLayout(Panel1);
    barLayout->setContentsMargins(4, 3, 4, 3);
    barLayout->addStretch(1);
    Panel44 = new QWidget(Panel1);
    Panel44->setObjectName(QStringLiteral("Panel44"));
    barLayout->addWidget(Panel44);
    auto* buttons = new QHBoxLayout(Panel44);
    buttons->setContentsMargins(0, 0, 0, 0);

    BtnPost = new QPushButton(QStringLiteral("&Kaydet"), Panel44);
    BtnPost->setObjectName(QStringLiteral("BtnPost"));
    // Click focus leaves the button out of the Tab order, yet a mouse click still takes the focus
    // away from the editor in use.
    BtnPost->setFocusPolicy(Qt::ClickFocus);
    BtnPost->setMinimumSize(90, 30);
    buttons->addWidget(BtnPost);
    connect(BtnPost, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });

    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), Panel44);
    BtnVazgec->setObjectName(QStringLiteral("BtnVazgec"));
    BtnVazgec->setFocusPolicy(Qt::ClickFocus);
    BtnVazgec->setMinimumSize(90, 30);
    buttons->addWidget(BtnVazgec);
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnVazgecClick(); }); });
    // Makes Escape click this button, through keyPressEvent.
    SetCancelButton(BtnVazgec);

    btnStartDesign = new QPushButton(this);
    btnStartDesign->setObjectName(QStringLiteral("btnStartDesign"));
    btnStartDesign->hide();
}

TFSimple::~TFSimple() = default;

int TFSimple::ShowModal()
{
    // Set before the loop starts because FormClose reads it while the dialog is closing. The guard
    // covers a dialog deleted while it was open.
    Modal = true;
    QPointer<TFSimple> guard(this);
    const int result = TFormML::ShowModal();
    if (guard)
        Modal = false;
    return result;
}

void TFSimple::FormShow()
{
    // The title bar shows the caption before the base show translates the form.
    Panel2->setText(windowTitle());
    TFormML::FormShow();
    // Runs after the base show, when the original caption is known; rights are looked up by that
    // caption and not by the translated title. Without a data module the user group is empty.
    if (ReadSetting(QStringLiteral("Sipmle Formlar"), QStringLiteral("Yetkilendirme"), QStringLiteral("0")) ==
        QStringLiteral("1"))
        Yetkilendirme(FSDM ? FSDM->UserG : QString(), OrgCaption());
    CaptionKaydet();
}

// Enter works like Tab here, after clicking a button where one applies. A subclass that handles
// the key itself returns true and skips this.
bool TFSimple::FormKeyDown(QKeyEvent* key)
{
    if (TFormML::FormKeyDown(key))
        return true;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget* active = focusWidget();
    // Grids use Enter themselves.
    if (qobject_cast<QAbstractItemView*>(active))
        return false;
    // The dialog keys come first, as on the original forms: the focused button, or else
    // the button declared as default, takes Enter; then the focus moves on.
    QPointer<TFSimple> guard(this);
    if (auto* button = qobject_cast<QPushButton*>(active)) {
        if (button->isEnabled())
            button->click();
    } else {
        // With the focus in an editor only the first usable default button is clicked. If none is
        // declared, Enter just moves the focus.
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                break;
            }
        }
    }
    // The click may have closed and deleted the dialog, so the focus is moved only if it still
    // exists.
    if (guard)
        focusNextChild();
    // Reporting the key as used keeps keyPressEvent from seeing the same Enter and clicking a
    // second time.
    return true;
}

// Does not call the base handler, which is where sizes would be saved. For a modal dialog the
// action passed in stays as it was.
void TFSimple::FormClose(TCloseAction& Action)
{
    // A dialog shown modally is freed by its caller; no sizes are saved for dialogs.
    if (!Modal) {
        if (FormHooks().RemoveFormTab)
            FormHooks().RemoveFormTab(*this);
        Action = TCloseAction::caFree;
    }
}

// The callback may already have run for this form, in FormClose or in the base step, so it has to
// accept a form that is no longer listed.
void TFSimple::FormDestroy()
{
    TFormML::FormDestroy();
    if (FormHooks().RemoveFormTab)
        FormHooks().RemoveFormTab(*this);
}

// Ends a modal dialog only. When shown non-modally this merely records mrOk, so a dialog used that
// way needs its own handler.
void TFSimple::BtnPostClick()
{
    SetModalResult(mrOk);
}

void TFSimple::BtnVazgecClick()
{
    SetModalResult(mrCancel);
}

void TFSimple::SBHelpClick()
{
    if (FormHooks().ShowHelpForm)
        FormHooks().ShowHelpForm(objectName());
}

// Switches the save button and the data-aware controls on or off by the user's right to add. With
// rights turned off the form is left untouched.
void TFSimple::Yetkilendirme(const QString& UG, const QString& FC)
{
    if (!Program().RightsOn)
        return;

    SetStatusText(QStringLiteral("User : ") + UG + QStringLiteral("    Form : ") + FC + QStringLiteral("  ve  ") + FC +
                      QStringLiteral(" Menu "),
                  0);

    // The caption is folded and upper-cased before it is compared, so the stored names must have
    // that same form.
    const QString sql =
        QStringLiteral("SELECT KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY FROM USERD WHERE KODU = ") +
        SqlQuote(UG) + QStringLiteral(" AND ") + Program().RightsFormColumn + QStringLiteral(" = ") +
        SqlQuote(FoldTurkish(FC).toUpper());

    // A failing rights query counts as no row: the user level decides.
    std::optional<bool> canAdd;
    try {
        // Relies on QueryHasRows leaving the row it found in FSDM->qRapor. An empty canAdd means
        // no answer, which differs from a row that says no.
        if (FSDM && QueryHasRows(sql) && FSDM->qRapor)
            canAdd = FSDM->qRapor->FieldByName(QStringLiteral("EKLE"))->AsBoolean();
    } catch (const EAbort&) {
    } catch (const std::exception&) {
    }
    // A row found decides alone, even against a high user level. Only without one does a level of
    // 1 or more give the right.
    BtnPost->setEnabled(canAdd ? *canAdd : Program().UserLevel >= 1);
    const bool editable = BtnPost->isEnabled();

    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == BtnPost || w == BtnVazgec || !IsDataAware(w))
            continue;
        {
            if (auto* grid = qobject_cast<QAbstractItemView*>(w)) {
                // The grid's own triggers are saved on the first pass only. Later passes would
                // find the values set below and lose the designed ones.
                if (!grid->property(kEditTriggersProperty).isValid())
                    grid->setProperty(kEditTriggersProperty, int(grid->editTriggers()));
                const auto designed = QAbstractItemView::EditTriggers(grid->property(kEditTriggersProperty).toInt());
                // A grid designed without edit triggers gets double click, the edit key and typing
                // once editing is allowed. Other grids get their designed triggers back.
                grid->setEditTriggers(editable ? (designed == QAbstractItemView::NoEditTriggers
                                                      ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                            QAbstractItemView::AnyKeyPressed
                                                      : designed)
                                               : QAbstractItemView::NoEditTriggers);
            }
            w->setEnabled(editable);
        }
    }
    // Whatever the rights are, the user must be able to leave the dialog.
    BtnVazgec->setEnabled(true);
}

// Adds the form's original caption to Users.Cfg unless it is already there. The setting defaults
// to "0", which turns this off.
void TFSimple::CaptionKaydet()
{
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"), QStringLiteral("0")) ==
        QStringLiteral("0"))
        return;
    const QString path = AppPaths::AppFile(QStringLiteral("Users.Cfg"));
    QFile file(path);
    QStringList lines;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Users.Cfg: " + file.errorString()).toStdString());
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // A byte order mark left in place would become part of the first caption and keep it from
        // matching.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Either line ending is accepted on reading; writing uses CR LF throughout.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = text.split(u'\n');
        // The final line break leaves an empty last piece: "A", "B" and "" for two lines. Keeping
        // it would add a blank line at each rewrite.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QString caption = OrgCaption();
    // Case is ignored, so captions that differ only in case share one line.
    const bool known = std::any_of(lines.cbegin(), lines.cend(),
                                   [&](const QString& line) { return line.compare(caption, Qt::CaseInsensitive) == 0; });
    if (known && file.exists())
        return;
    if (!known)
        lines.append(caption);
    // The whole list is written back, not just the new line, which also brings older line endings
    // into the same form.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("Users.Cfg: " + file.errorString()).toStdString());
    QByteArray data;
    for (const QString& line : lines)
        data += line.toUtf8() + "\r\n";
    // A short write, for example on a full disk, is reported as an error instead of passing
    // unnoticed.
    if (file.write(data) != data.size())
        throw std::runtime_error(("Users.Cfg: " + file.errorString()).toStdString());
}

/*
 * Loads two rich-text files into the two tabs of one shared window and writes them back on
 * request. ShowHelpForm puts the form's name into the hidden label before it shows the window;
 * FormShow builds the path from that label and fills both editors, and the save routines write to
 * the same path later. The name must therefore be set before the show. A file that cannot be
 * opened is passed over silently, both when loading and when saving.
 */
#include "Help.h"

#include "AppPaths.h"
#include "FormOpener.h"
#include "Messages.h"
#include "RtfText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// One path for the whole program, empty until the first FormShow; the path of the notes is derived
// from it each time by adding "Ek".
QString g_helpPath;

void loadInto(QTextEdit* edit, const QString& file)
{
    // Cleared before the open, or the previous form's text would stay on the page when the new
    // form has no file.
    edit->clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;   // a missing or unreadable file leaves the page empty
    ReadRtf(f.readAll(), *edit->document());
}

void saveFrom(const QTextEdit* edit, const QString& file)
{
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves the old text in place. Without the commit the new text would be dropped.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(WriteRtf(*edit->document()));
    f.commit();
}

QTextEdit* makeRichEdit(QWidget* parent, const char* name)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAcceptRichText(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    edit->setFont(font);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Qt::white);
    edit->setPalette(pal);
    return edit;
}

} // namespace

TFHelp::TFHelp(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FHelp"));
    setWindowTitle(QStringLiteral("Yardım"));
    setWindowFlag(Qt::Tool);
    resize(516, 466);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    LDosya = new QLabel(this);
    LDosya->setObjectName(QStringLiteral("LDosya"));
    LDosya->hide();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    HelpText = makeRichEdit(PageControl1, "HelpText");
    KullaniciText = makeRichEdit(PageControl1, "KullaniciText");
    PageControl1->addTab(HelpText, QStringLiteral("Kılavuz"));
    PageControl1->addTab(KullaniciText, QStringLiteral("Kullanıcı Notları"));
    layout->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BtnKapat = new QPushButton(QStringLiteral("&Kapat"), this);
    BtnKapat->setObjectName(QStringLiteral("BtnKapat"));
    BtnKapat->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(BtnKapat);
    layout->addLayout(bottom);
    connect(BtnKapat, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnKapatClick(); }); });

    Kaydet = new QAction(QStringLiteral("Kaydet"), this);
    Kaydet->setObjectName(QStringLiteral("Kaydet"));
    Kaydet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Ctrl+S works wherever the focus is within this window, and not while another window is
    // active.
    Kaydet->setShortcutContext(Qt::WindowShortcut);
    Yazlabilir1 = new QAction(QStringLiteral("Yazılabilir Yap"), this);
    Yazlabilir1->setObjectName(QStringLiteral("Yazlabilir1"));
    addAction(Kaydet);
    addAction(Yazlabilir1);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The editors' own menus would hide the form's one.
    for (QTextEdit* e : {HelpText, KullaniciText}) {
        e->setContextMenuPolicy(Qt::ActionsContextMenu);
        e->addAction(Kaydet);
        e->addAction(Yazlabilir1);
    }
    connect(Kaydet, &QAction::triggered, this, [this] { RunGuarded([this] { KaydetClick(); }); });
    connect(Yazlabilir1, &QAction::triggered, this, [this] { Yazlabilir1Click(); });
}

// No separator is added here, so the folder lies beside the executable only if AppDir() ends with
// one.
QString TFHelp::HelpFolder() { return AppPaths::AppDir() + QStringLiteral("Help"); }

QString TFHelp::HelpPath() { return g_helpPath; }

void TFHelp::FormShow()
{
    // The inherited show (which translates) is left out on purpose.
    const QString folder = HelpFolder();
    // Made here because saving does not create folders: without it the first save would fail to
    // open its file.
    QDir().mkpath(folder);
    g_helpPath = folder + QLatin1Char('/') + LDosya->text();

    loadInto(HelpText, g_helpPath);
    // Set on each show, so the write permission given by Yazlabilir1Click lasts only until the
    // next one.
    HelpText->setReadOnly(true);
    loadInto(KullaniciText, g_helpPath + QStringLiteral("Ek"));
    // Filling the document can itself mark it as modified; the flag is reset so that BtnKapatClick
    // asks only about the user's own edits.
    KullaniciText->document()->setModified(false);
    PageControl1->setCurrentIndex(0);
}

bool TFHelp::FormKeyDown(QKeyEvent* key)
{
    // Escape without modifiers closes directly, not by way of BtnKapatClick, so this path neither
    // asks about the notes nor writes them.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    return TFormML::FormKeyDown(key);
}

void TFHelp::KaydetClick()
{
    if (!ConfirmMsg(QStringLiteral("Değişiklikler Kaydedilecektir; Emin misiniz ?")))
        return;
    // Both files are written whichever text was edited, the manual even while it is read-only.
    saveFrom(HelpText, g_helpPath);
    saveFrom(KullaniciText, g_helpPath + QStringLiteral("Ek"));
}

void TFHelp::Yazlabilir1Click() { HelpText->setReadOnly(false); }

void TFHelp::BtnKapatClick()
{
    // Unchanged notes skip the question and go straight to the save.
    if (KullaniciText->document()->isModified() &&
        !ConfirmMsg(QStringLiteral("Kullanıcı Notlarında Yaptığınız Değişiklikler Kaydedilecektir; Emin misiniz ?")))
        return;
    // Written even when unchanged: an empty notes file marks that the help was read.
    saveFrom(KullaniciText, g_helpPath + QStringLiteral("Ek"));
    close();
}

TFHelp* ShowHelpForm(const QString& formName)
{
    // The search goes by the object name set in the constructor. The cast gives null both when
    // nothing is found and when the form found is of another class; either way a new window is
    // made.
    auto* help = qobject_cast<TFHelp*>(FindAppForm(QStringLiteral("FHelp")));
    if (!help) {
        help = new TFHelp();   // frees itself when closed
        help->EnsureCreated();
    }
    // An open window keeps its texts (and unsaved notes) until it is shown again.
    help->LDosya->setText(formName);
    // On a window that is already visible show() does nothing, so the next two calls are what
    // bring it to the front.
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

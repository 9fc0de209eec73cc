/*
 * Runs the login dialog: it checks a user against the USER table, and the web service when that
 * mode is on, then fills the program-wide values for language, folders, rights level and branch.
 * FormCreate and FormShow bring the table and the controls up to date, BtnOkClick checks the user
 * and sets the session, and finishLogin closes the dialog and applies the translation. LoginState
 * outlives the dialog and carries the web mode, the last user and the Completed flag. Completed
 * must be set before the dialog closes, because FormClose ends the program without it.
 */
#include "Login.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "FormOpener.h"
#include "Helpers.h"
#include "LangDict.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "TimedHint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// A function-local static is built on first use, so the handler can be set or asked for in either
// order.
std::function<void()>& terminateFunction()
{
    static std::function<void()> f;
    return f;
}

// Without a handler this only tells the event loop to stop; the caller still runs on to its own
// end.
void terminateProgram()
{
    if (terminateFunction())
        terminateFunction()();
    else
        QCoreApplication::exit(0);
}

const QString kLogin = QStringLiteral("Login");

// A column the table lacks reads as empty text, so callers need no check of their own. The dataset
// itself must not be null.
QString fieldText(TDDSet* ds, const char* name)
{
    TField* f = ds->FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// The Qt texts of the standard dialogs (buttons, file choosers) in Turkish while the
// interface is Turkish.
void switchQtTranslation(bool turkish)
{
    // Holds the one installed translator between calls. It is removed and deleted before another
    // is loaded, so repeated logins do not stack translators.
    static QTranslator* translator = nullptr;
    // Standard dialogs need a widget application; under a plain core application there is nothing
    // to translate.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (!turkish)
        return;
    // The unique_ptr frees the translator when the file cannot be loaded, and the built-in Qt
    // texts stay.
    auto t = std::make_unique<QTranslator>();
    if (t->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        translator = t.release();
        QCoreApplication::installTranslator(translator);
    }
}

// The upper case of a password edit, keeping the cursor.
void applyUpperCase(QLineEdit* edit, bool upper)
{
    if (!upper)
        return;
    const QString text = edit->text();
    const QString up = PasswordUpper(text);
    // setText raises textChanged, which calls this function again; the comparison ends that second
    // round.
    if (up == text)
        return;
    // setText moves the cursor to the end, so the position is saved first and limited to the new
    // length.
    const int pos = edit->cursorPosition();
    edit->setText(up);
    edit->setCursorPosition(qMin(pos, int(up.size())));
}

// A refusal raised as an ordinary error: the application's error box shows it.
[[noreturn]] void raiseError(const QString& text) { throw std::runtime_error(text.toStdString()); }

// For preparation statements that may fail, for instance on a column the table does not have; the
// login goes on either way.
void execIgnoringErrors(const QString& sql)
{
    try {
        ExecSqlQuiet(sql);
    } catch (const std::exception&) {
    }
}

} // namespace

TLoginState& LoginState()
{
    static TLoginState state;
    return state;
}

void SetLoginTerminate(std::function<void()> terminate) { terminateFunction() = std::move(terminate); }

QString WebLoginOffCode()
{
    return ReadSetting(kLogin, QStringLiteral("Web Login Kapatma Kodu"), QStringLiteral("QUIRTAZELMP"));
}

QString WebLoginOnCode()
{
    return ReadSetting(kLogin, QStringLiteral("Web Login Acma Kodu"), QStringLiteral("PRAMUZEKTOHVYSDR"));
}

// ------------------------------------------------------------------------------ TFLogin

TFLogin::TFLogin(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(QStringLiteral("Kullanıcı Girişi"));
    // With CustomizeWindowHint the frame gets only the hints named here, so no close button is
    // requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(300, 220);

    auto* outer = new QVBoxLayout(this);
    m_body = new QWidget(this);
    auto* grid = new QGridLayout(m_body);
    lblKodu = new QLabel(QStringLiteral("Kodu"), m_body);
    lblKodu->setObjectName(QStringLiteral("lblKodu"));
    EUserKodu = new QLineEdit(m_body);
    EUserKodu->setObjectName(QStringLiteral("EUserKodu"));
    lblPwd = new QLabel(QStringLiteral("Şifre"), m_body);
    lblPwd->setObjectName(QStringLiteral("lblPwd"));
    ESifre = new QLineEdit(m_body);
    ESifre->setObjectName(QStringLiteral("ESifre"));
    ESifre->setEchoMode(QLineEdit::Password);
    lblDil = new QLabel(QStringLiteral("Dil"), m_body);
    lblDil->setObjectName(QStringLiteral("lblDil"));
    DBLLang = new QComboBox(m_body);
    DBLLang->setObjectName(QStringLiteral("DBLLang"));
    grid->addWidget(lblKodu, 0, 0);
    grid->addWidget(EUserKodu, 0, 1);
    grid->addWidget(lblPwd, 1, 0);
    grid->addWidget(ESifre, 1, 1);
    grid->addWidget(lblDil, 2, 0);
    grid->addWidget(DBLLang, 2, 1);
    outer->addWidget(m_body);
    outer->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    SetCancelButton(btnCancel);
    setTabOrder(EUserKodu, ESifre);

    connect(BtnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
    connect(EUserKodu, &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { EUserKoduExit(); }); });
    // The flag keeps openLanguages from changing the program's language while it clears and
    // refills the list.
    connect(DBLLang, &QComboBox::currentIndexChanged, this, [this] {
        if (m_langChangeHandler)
            RunGuarded([this] { DBLLangPropertiesChange(); });
    });
    // The mode is read at each change, not when connecting, so switching the web login takes
    // effect at once. With the web login on, the text stays as typed.
    for (QLineEdit* e : {EUserKodu, ESifre})
        connect(e, &QLineEdit::textChanged, this, [e] { applyUpperCase(e, !LoginState().WebLogin); });
    // QLineEdit has no signal for gaining the focus; eventFilter catches it and calls
    // EUserKoduEnter.
    EUserKodu->installEventFilter(this);
}

void TFLogin::FormCreate()
{
    TFormML::FormCreate();
    for (const auto& [column, type] : {std::pair{"DEPARTID", "INT"}, {"MUHONAY", "INT"}, {"USERGRUPID", "INT"},
                                       {"COKLUCALISMA", "TINYINT"}})
        AddColumnIfMissing(QStringLiteral("USER"), QLatin1String(column), QLatin1String(type));
    // A one-time step: only NULL rows are filled, and the setting is written after the update, so
    // an update that throws is tried again at the next login.
    if (ReadSetting(QStringLiteral("Guncelleme"), QStringLiteral("User Tablosu CokluCalisma"), QStringLiteral("0")) ==
        QStringLiteral("0")) {
        ExecSqlTimed(QStringLiteral("UPDATE [USER] SET COKLUCALISMA=1 WHERE COKLUCALISMA IS NULL"));
        WriteSetting(QStringLiteral("Guncelleme"), QStringLiteral("User Tablosu CokluCalisma"), QStringLiteral("1"));
    }
    // This must come before the user is cleared and before WebLogin is read again below, since it
    // needs both values as the previous login left them.
    if (LoginState().WebLogin && FSDM && !FSDM->User.isEmpty()) {
        // A failed logout has been shown; it must not keep anybody from logging in.
        try {
            WebServiceLogout(FSDM->User);
        } catch (const EAbort&) {
        }
    }
    if (FSDM) {
        FSDM->User.clear();
        FSDM->UserG.clear();
    }
    // No user is known yet, so the labels follow the language of the system and not that of a
    // user.
    const bool turkish = IsTurkishSystemLanguage();
    lblKodu->setText(turkish ? QStringLiteral("Kodu") : QStringLiteral("User"));
    lblPwd->setText(turkish ? QStringLiteral("Şifre") : QStringLiteral("Password"));
    lblDil->setText(turkish ? QStringLiteral("Dil") : QStringLiteral("Lang"));
    BtnOk->setText(turkish ? QStringLiteral("&Tamam") : QStringLiteral("&Ok"));
    btnCancel->setText(turkish ? QStringLiteral("&Vazgeç") : QStringLiteral("&Cancel"));
    // The setting decides anew for each dialog, so a mode switched by a code in EUserKoduExit does
    // not outlast it.
    LoginState().WebLogin =
        ReadSetting(kLogin, QStringLiteral("Sisteme Giris Web Servis Kullan Aktif"), QStringLiteral("0")) ==
        QStringLiteral("1");
    // Runs after WebLogin is set, because the mode decides whether the edits are put into upper
    // case.
    UserKoduSifreCharCaseAyarla();
}

// Applies the current mode to text already in the edits; textChanged handles only later typing.
// Switching to the web mode does not bring lower case back.
void TFLogin::UserKoduSifreCharCaseAyarla()
{
    const bool upper = !LoginState().WebLogin;
    applyUpperCase(EUserKodu, upper);
    applyUpperCase(ESifre, upper);
}

void TFLogin::upgradeUserTable()
{
    // The setting is written as the last step, so an exception on the way makes the whole upgrade
    // run again. Each step can be repeated: columns are added only when missing and only NULLs are
    // filled.
    if (ReadSetting(QStringLiteral("Guncelleme"), QStringLiteral("User Tablosu 6Guncellendi"), QStringLiteral("0")) !=
        QStringLiteral("0"))
        return;
    // The embedded table has its USERID from its definition, so only an older server
    // table gets the identity column here.
    AddColumnIfMissing(QStringLiteral("USER"), QStringLiteral("USERID"), QStringLiteral("int NOT NULL IDENTITY (1, 1)"));
    AddColumnIfMissing(QStringLiteral("USER"), QStringLiteral("VOREL"), QStringLiteral("tinyint"));
    // Adds whatever else the table definition knows. A failure here is dropped and the steps below
    // still run.
    if (const TTableDef* def = FindTableDef(QStringLiteral("USER"))) {
        try {
            AddMissingColumns(*def);
        } catch (const std::exception&) {
        }
    }
    // NULL becomes 1 while a stored 0 is kept, so a right that was taken away stays away. Each
    // statement runs on its own, and one failing does not stop the others.
    for (const char* sql : {"UPDATE [USER] SET VOREL=1 WHERE VOREL IS NULL ", "UPDATE [USER] SET ONBURO=1 WHERE ONBURO IS NULL ",
                            "UPDATE [USER] SET VEDEDIZI=1 WHERE VEDEDIZI IS NULL ",
                            "UPDATE [USER] SET MUHASEBE=1 WHERE MUHASEBE IS NULL "})
        execIgnoringErrors(QLatin1String(sql));
    AddColumnIfMissing(QStringLiteral("USER"), QStringLiteral("ESIFRESI"), QStringLiteral("NVARCHAR(50)"));
    WriteSetting(QStringLiteral("Guncelleme"), QStringLiteral("User Tablosu 6Guncellendi"), QStringLiteral("1"));
}

void TFLogin::openLanguages()
{
    auto fill = [this] {
        // The query comes before the flag is touched, so when it throws the change handler is left
        // as it was.
        const TQueryResult rows =
            FSDM->DBSetup->OpenQuery(QStringLiteral("SELECT LANGCODE, LANGNAME FROM LANGCODE ORDER BY LANGCODE"));
        // The old value is restored rather than set to true, since the handler may have been off
        // before the call.
        const bool was = m_langChangeHandler;
        m_langChangeHandler = false;
        DBLLang->clear();
        // The name is shown and the code is kept as item data. Trimming matters because
        // EUserKoduExit looks for the whole code, and padding would prevent a match.
        for (int r = 0; r < rows.rowCount(); ++r)
            DBLLang->addItem(rows.value(r, 1).toString(), rows.value(r, 0).toString().trimmed());
        // Nothing is chosen until a user code is entered; EUserKoduExit then picks that user's
        // language. BtnOkClick takes no choice as Turkish.
        DBLLang->setCurrentIndex(-1);
        m_langChangeHandler = was;
    };
    try {
        fill();
    } catch (const std::exception&) {
        // A failed read is answered by setting up the tables and trying once more; a second
        // failure goes to the caller.
        SetupLanguageTables();
        fill();
    }
}

void TFLogin::FormShow()
{
    // The window manager writes the program's name after the title.
    setWindowTitle(QStringLiteral("Kullanıcı Girişi"));
    FitWindowTitle(this);
    upgradeUserTable();

    // The default "1" means that a missing setting counts as done, so stored passwords are
    // converted only when the setting is explicitly "0".
    if (UserPasswordsScrambled() &&
        ReadSetting(QStringLiteral("Sistem"), QStringLiteral("User Sifreler Guncellendi"), QStringLiteral("1")) ==
            QStringLiteral("0")) {
        // Picks only rows with a password that is not yet marked. The update below writes the text
        // and the mark in one statement, so a run broken off halfway goes on with the remaining
        // rows and converts none twice.
        const TQueryResult rows = FSDM->DB->OpenQuery(
            QStringLiteral("SELECT USERID,SIFRESI,SIFRESIFRELI FROM [USER] WHERE ISNULL(SIFRESI,'')<>'' AND "
                           "ISNULL(SIFRESIFRELI,0)=0"));
        // Bound values: the password never appears in a statement's text or in the SQL log.
        for (int r = 0; r < rows.rowCount(); ++r)
            FSDM->DB->ExecSql(QStringLiteral("UPDATE [USER] SET SIFRESI=?, SIFRESIFRELI=1 WHERE USERID=?"),
                              {ScramblePassword(rows.value(r, 1).toString()), rows.value(r, 0)});
        WriteSetting(QStringLiteral("Sistem"), QStringLiteral("User Sifreler Guncellendi"), QStringLiteral("1"));
    }

    ShowLoginStatus();
    EUserKodu->setText(LoginState().LastUser);
    ESifre->clear();
    // With no user from an earlier login in this run, the last one stored for this Windows user is
    // offered. finishLogin writes that setting.
    if (EUserKodu->text().isEmpty() && FSDM)
        EUserKodu->setText(ReadSetting(kLogin, FSDM->WindowsUser + QStringLiteral(" Son Kullanici"), QString()));

    RecordUserAccess(QStringLiteral("P"));
    EUserKodu->setFocus();
    Program().UserLevel = 0;
    if (FSDM) {
        FSDM->User.clear();
        FSDM->UserG.clear();
        FSDM->UserName.clear();
    }
    // Reset at each showing, so that closing a later dialog without a login ends the program even
    // after an earlier success.
    LoginState().Completed = false;
    // The embedded database has its setup database beside it: the language list is
    // offered in both modes.
    openLanguages();

    TFormML::FormShow();
}

bool TFLogin::FormKeyDown(QKeyEvent* key)
{
    if (TFormML::FormKeyDown(key))
        return true;
    // Only Enter without modifiers is handled, from either the main keys or the number pad.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        // While the language list is open, Enter must reach it to choose the entry.
        if (DBLLang->view() && DBLLang->view()->isVisible())
            return false;
        // The exit step runs before the focus moves, so the user's language is already chosen when
        // the password edit gets the cursor.
        if (focusWidget() == EUserKodu) {
            RunGuarded([this] { EUserKoduExit(); });
            ESifre->setFocus();
            return true;
        }
        // In the password edit or the language box Enter moves on to the next control instead of
        // pressing the default button.
        if (qobject_cast<QLineEdit*>(focusWidget()) || qobject_cast<QComboBox*>(focusWidget())) {
            focusNextChild();
            return true;
        }
    }
    return false;
}

void TFLogin::FormClose(TCloseAction& Action)
{
    TFormML::FormClose(Action);
    // Closing without a login (the frame's close, Alt+F4) ends the program.
    if (!LoginState().Completed)
        terminateProgram();
    // Reached after a completed login as well, and also after terminateProgram when that returns.
    if (TDDSet* users = UserTable())
        users->Close();
}

void TFLogin::EUserKoduEnter()
{
    // Returning to the user code ends an open web session, so another user can log in; in the
    // other cases there is nothing to end.
    if (!LoginState().WebLogin || !Session().WebServiceLoggedIn)
        return;
    const QString code = EUserKodu->text();
    WebServiceLogout(code);
    // The user of the earlier login may differ from the code in the edit. The comparison avoids
    // logging the same user out twice.
    if (FSDM && !FSDM->User.isEmpty() && FSDM->User != code)
        WebServiceLogout(FSDM->User);
}

void TFLogin::EUserKoduExit()
{
    const QString code = EUserKodu->text();
    if (!code.isEmpty()) {
        // An unknown user or an empty DIL finds no list entry normally, and the current language
        // choice then stays.
        const QString lang = SqlLookup(QStringLiteral("SELECT DIL FROM [USER] WHERE KODU=N") + SqlQuote(code)).trimmed();
        // MatchFixedString ignores case, so "tr" finds an entry stored as "TR".
        const int index = DBLLang->findData(lang, Qt::UserRole, Qt::MatchFixedString);
        if (index >= 0)
            DBLLang->setCurrentIndex(index);
    }
    // The two switching codes are compared without regard to case. They change LoginState only,
    // not the setting, and the flag must change before the edits are refilled, because their
    // textChanged handler reads it.
    if (SecretEquals(code.toUpper(), WebLoginOffCode().toUpper())) {
        LoginState().WebLogin = false;
        EUserKodu->setText(QStringLiteral("S"));
        ESifre->clear();
        UserKoduSifreCharCaseAyarla();
        ESifre->setFocus();
        return;
    }
    if (SecretEquals(code.toUpper(), WebLoginOnCode().toUpper())) {
        LoginState().WebLogin = true;
        EUserKodu->clear();
        ESifre->clear();
        UserKoduSifreCharCaseAyarla();
        EUserKodu->setFocus();
        return;
    }
    if (!code.isEmpty())
        ESifre->setFocus();
}

void TFLogin::DBLLangPropertiesChange()
{
    // A blank code and TURKISH both become "tr", the one code for which translation is off.
    // BtnOkClick works both values out again at login.
    QString code = DBLLang->currentData().toString().trimmed();
    if (code.isEmpty() || code.compare(QStringLiteral("TURKISH"), Qt::CaseInsensitive) == 0)
        code = QStringLiteral("tr");
    Program().LangCode = code;
    Program().TranslateOn = code != QStringLiteral("tr");
}

bool TFLogin::CheckWebLogin()
{
    const QString code = EUserKodu->text();
    const QString password = ESifre->text();
    // An open session is ended before a new one is asked for, for the typed user and for a
    // different earlier one.
    if (Session().WebServiceLoggedIn) {
        WebServiceLogout(code);
        if (FSDM && !FSDM->User.isEmpty() && FSDM->User != code)
            WebServiceLogout(FSDM->User);
    }
    // For a user the table already has, the service's answer is the result. The rest of the method
    // is only for a user the service knows and the table does not.
    if (SqlLookupInt(QStringLiteral("select Count( * )\r\n  from [USER]\r\n where KODU = ") + SqlQuote(code)) > 0)
        return WebServiceLogin(code, password);
    if (!WebServiceLogin(code, password))
        ShowErrorAbort(code + QStringLiteral(" Kodlu Kullanıcıya WEB Servisden Programa Giriş İzni Alınamadı!"));
    // The password goes as a bound value: it never stands in the statement's text.
    const QString stored = UserPasswordsScrambled() ? ScramblePassword(password) : password;
    // The new row uses the code as the name too and belongs to the group GENEL, whose row
    // BtnOkClick reads for the rights. YGRUBU 0 marks it as a user, which the query in BtnOkClick
    // requires.
    try {
        FSDM->DB->ExecSql(QStringLiteral("insert\r\n  into [USER]\r\n         (KODU, SIFRESI, ADI, DIL, GRUBU, YETKISI, "
                                         "SUBEID, ONBURO, VOREL, VEDEDIZI, YGRUBU, MUHONAY)\r\nvalues (?, ?, ?, 'TR', "
                                         "'GENEL', 0, 1, 1, 1, 1, 0, 0)"),
                          {code, stored, code});
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TFLogin::BtnOkClick()
{
    // Stays 0 until the whole check has passed, so a refused attempt leaves no level from an
    // earlier user.
    Program().UserLevel = 0;
    TLoginState& state = LoginState();

    if (state.WebLogin) {
        bool ok = false;
        // An EAbort counts as a refusal, the same as false; other exceptions go on to the caller.
        try {
            ok = CheckWebLogin();
        } catch (const EAbort&) {
            ok = false;
        }
        if (!ok) {
            EUserKodu->clear();
            ESifre->clear();
            EUserKodu->setFocus();
            raiseError(TranslateText(QStringLiteral("Kullanıcı WEB Servis Login olamadı"), 1));
        }
    }

    const QString code = EUserKodu->text();
    if (code.isEmpty()) {
        EUserKodu->setFocus();
        raiseError(TranslateText(QStringLiteral("Kullanıcı Kodunu Giriniz"), 1));
    }
    // These columns are read from the user's row further down, so they are added before that row
    // is queried.
    AddColumnIfMissing(QStringLiteral("USER"), QStringLiteral("MASRAFMERKEZLERI"), QStringLiteral("NVARCHAR(500)"));
    AddColumnIfMissing(QStringLiteral("USER"), QStringLiteral("OZELKODLAR"), QStringLiteral("NVARCHAR(500)"));

    const bool turkish = IsTurkishSystemLanguage();
    // An empty table gets a group GENEL with YGRUBU 1 and a user S with YGRUBU 0. The outer joins
    // insert only codes that are not there yet.
    if (SqlLookupInt(QStringLiteral("SELECT COUNT(*) FROM [USER] ")) == 0) {
        const QString lang = turkish ? QStringLiteral("TR") : QStringLiteral("EN");
        // SELECT U2.* hands the values over by position, so the aliases must stay in the order of
        // the column list.
        execIgnoringErrors(QStringLiteral(
            "INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU,SUBEID,ONBURO,STOK,SANTRAL,POS,MUHASEBE,VOREL,VEDEDIZI,RAPORLAR,"
            "SATINALMA,TICSET,SALUTRIX)SELECT U2.* FROM  (SELECT 'GENEL' KODU,'GENEL' ADI,7 YETKISI,1 YGRUBU,1 SUBEID,1 "
            "ONBURO,1 STOK,1 SANTRAL,1 POS,1 MUHASEBE,1 VOREL,1 VEDEDIZI,1 RAPORLAR,1 SATINALMA,1 TICSET,1 SALUTRIX  ) U2 "
            "LEFT OUTER JOIN [USER] U ON U2.KODU = U.KODU WHERE U.KODU IS NULL "));
        execIgnoringErrors(
            QStringLiteral("INSERT INTO [USER] (KODU,ADI,DIL,GRUBU,YETKISI,SUBEID,ONBURO,VOREL,VEDEDIZI,YGRUBU,MUHONAY) "
                           "SELECT U2.* FROM  (SELECT 'S' KODU,'Supervisor' ADI,") +
            SqlQuote(lang) +
            QStringLiteral("DIL, 'GENEL' GRUBU, 7 YETKISI, 1 SUBEID, 1 ONBURO, 1 VOREL, 1 VEDEDIZI, 0 YGRUBU, 7 MUHONAY ) "
                           "U2 LEFT OUTER JOIN [USER] U ON U2.KODU = U.KODU WHERE U.KODU IS NULL "));
        ShowMsg(turkish ? QStringLiteral("İlk Kullanıcı Kodu S Olarak Eklenmiştir !")
                        : QStringLiteral("As the first User Code \"S\" Added!"));
        Program().LangCode = lang;
    }

    TDDSet userRow;
    TDDSet* user = &userRow;
    // Rows with a YGRUBU other than 0 are groups and cannot log in, so typing GENEL is answered as
    // a wrong user code.
    OpenQueryInto(user,
                  QStringLiteral("SELECT * FROM [USER] WHERE ((YGRUBU IS NULL) OR (YGRUBU=0)) AND KODU=N") + SqlQuote(code));
    if (!user || user->IsEmpty()) {
        EUserKodu->setFocus();
        ShowErrorAbort(turkish ? QStringLiteral("Kullanıcı Kodu Hatalı !") : QStringLiteral("Wrong User Code !"));
    }
    // A table without the column PASIF closes nobody out.
    if (TField* pasif = user->FindField(QStringLiteral("PASIF")); pasif && pasif->AsBoolean())
        ShowErrorAbort(QStringLiteral("Kullanıcının Sisteme Girişi Kapatılmış"));
    {
        TField* f = user->FindField(QStringLiteral("SABAGIMSIZGERIGONDER"));
        state.SaBagimsizGeriGonder = f && f->AsInteger() == 1;
    }

    // The stored password is compared here: it never goes into a statement or a message.
    const QString storedRaw = fieldText(user, "SIFRESI");
    // The raw text is kept apart from the compared one: UserSifre and the check for a first user
    // without a password need it as stored.
    QString stored = storedRaw;
    const bool scrambled = UserPasswordsScrambled();
    if (scrambled)
        stored = PasswordUpper(UnscramblePassword(storedRaw));
    const QString typed = ESifre->text();
    // Scrambled passwords compare without regard to case. The edit gives upper case
    // anyway unless the web login is on, when a mixed-case password the service has just
    // accepted must not be refused here.
    if (!SecretEquals(scrambled ? PasswordUpper(typed) : typed, stored)) {
        ESifre->setFocus();
        ESifre->selectAll();
        // The message appears only when both passwords have text. If just one is empty, the bare
        // EAbort below ends the attempt; if both are empty they match and the login goes on.
        if (!typed.isEmpty() && !stored.isEmpty())
            ShowErrorAbort(turkish ? QStringLiteral("Kullanıcı Şifresi Hatalı !") : QStringLiteral("Wrong User Password !"));
        throw EAbort();
    }

    // Language.
    QString lang = DBLLang->currentIndex() >= 0 ? DBLLang->currentData().toString().trimmed() : QString();
    // No choice, TURKISH and TR in either case all become "tr", so the comparison that sets
    // TranslateOn has one spelling to test.
    if (lang.isEmpty() || lang.compare(QStringLiteral("TURKISH"), Qt::CaseInsensitive) == 0 ||
        lang.compare(QStringLiteral("TR"), Qt::CaseInsensitive) == 0)
        lang = QStringLiteral("tr");
    // Longer codes are cut to two letters: "ENGLISH" gives "EN".
    lang = lang.left(2);
    Program().LangCode = lang;
    Program().TranslateOn = lang != QStringLiteral("tr");
    // The program-wide setting "EN" overrides the language the user chose; with another value the
    // choice stands.
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Varsayilan Program Dili"), QStringLiteral("TR")) ==
        QStringLiteral("EN")) {
        Program().TranslateOn = true;
        Program().LangCode = QStringLiteral("EN");
    }
    if (FSDM)
        FSDM->DB->eUserLang = Program().LangCode;
    LangLoadDictionary();
    // Turkish uses the plain folder names such as RPR, while "EN" gives RPR_en.
    const QString suffix = Program().TranslateOn ? QStringLiteral("_") + Program().LangCode.toLower() : QString();
    Program().RprFolderName = QStringLiteral("RPR") + suffix;
    Program().Fr3FolderName = QStringLiteral("FR3") + suffix;
    Program().FrfFolderName = QStringLiteral("FRF") + suffix;
    RprFolder();
    Fr3Folder();
    FrfFolder();

    // Session values.
    FSDM->User = fieldText(user, "KODU");
    if (user->FindField(QStringLiteral("USERID")))
        FSDM->UserID = fieldText(user, "USERID");
    state.LastUser = FSDM->User;
    PrepareUserFolder();
    SetDbAuditUser();
    FSDM->UserG = fieldText(user, "GRUBU");
    // A user without a group is his own group, so the rights below are read from his own row.
    if (FSDM->UserG.isEmpty())
        FSDM->UserG = FSDM->User;
    FSDM->UserSifre = storedRaw;

    // Rights row of the group.
    const int module = Program().ModuleCode;
    TDDSet rightsRow;
    TDDSet* rights = &rightsRow;
    OpenQueryInto(rights, QStringLiteral("SELECT * FROM [USER] WHERE KODU=N") + SqlQuote(FSDM->UserG));
    // Gives null both for a missing rights row and for a missing column; callers treat either as
    // no right. It looks through the pointer at each call, so it also sees the row after it is
    // opened again.
    auto rightsValue = [&](const char* column) {
        TField* f = rights && !rights->IsEmpty() ? rights->FindField(QLatin1String(column)) : nullptr;
        return f ? f : nullptr;
    };
    if (ReadSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Modul Bazinda Giris Sinirlamasi Devrede"),
                    QStringLiteral("0")) == QStringLiteral("1")) {
        // A one-time step that gives the module columns usable values before the restriction is
        // first applied.
        if (ReadSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Modul Bazinda Giris Yetkisi On Hazirlik Yapildi v2"),
                        QStringLiteral("0")) == QStringLiteral("0")) {
            const std::pair<const char*, const char*> steps[] = {
                {"UPDATE [USER] SET VOREL      = 1 WHERE VOREL      IS NULL", "VOREL"},
                {"UPDATE [USER] SET ONBURO   = 1 WHERE ONBURO   IS NULL", "ONBURO"},
                {"UPDATE [USER] SET POS      = 1 WHERE POS      IS NULL", "POS"},
                {"UPDATE [USER] SET SALUTRIX = 1 WHERE SALUTRIX IS NULL", "SALUTRIX"},
                {"UPDATE [USER] SET VEDEDIZI = 1 WHERE VEDEDIZI IS NULL", "VEDEDIZI"}};
            for (const auto& [update, column] : steps) {
                execIgnoringErrors(QLatin1String(update));
                const QString col = QLatin1String(column);
                // If no user at all has the module after the NULLs are filled, all get it, so
                // turning the restriction on does not shut everybody out.
                if (!QueryHasRowsQuiet(QStringLiteral("SELECT * FROM [USER] WHERE ") + col + QStringLiteral("=1")))
                    execIgnoringErrors(QStringLiteral("UPDATE [USER] SET ") + col + QStringLiteral("=1") +
                                       (col == QStringLiteral("VOREL") ? QString() : QStringLiteral(" ")));
            }
            WriteSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Modul Bazinda Giris Yetkisi On Hazirlik Yapildi v2"),
                         QStringLiteral("1"));
            // The rights row was read before these updates and has to be loaded again, or the
            // check below would use old values.
            OpenQueryInto(rights, QStringLiteral("SELECT * FROM [USER] WHERE KODU=N") + SqlQuote(FSDM->UserG));
        }
        // The module code picks the column, for example 8 gives POS. A code not listed gives null
        // and is let in without a check.
        const char* column = module == 16 ? "VOREL" : module == 1 ? "ONBURO" : module == 8 ? "POS"
                           : module == 8192 ? "SALUTRIX" : module == 128 ? "VEDEDIZI" : nullptr;
        if (column) {
            TField* f = rightsValue(column);
            if (!f || f->AsInteger() == 0)
                raiseError(QStringLiteral("Bu Programa Giriş İzniniz Yok!."));
        }
    }
    // Remains 0, the lowest start value, when the group has no row or the column is missing.
    int level = 0;
    if (ReadSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Modul Bazinda Yetki Seviyeleri Devrede"),
                    QStringLiteral("0")) != QStringLiteral("1")) {
        if (TField* f = rightsValue("YETKISI"))
            level = f->AsInteger();
    } else {
        // Before separate levels are first used, each empty module level takes over the general
        // YETKISI; values already entered are kept.
        if (ReadSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Modul Bazinda Yetki Seviyesi On Hazirlik Yapildi v1"),
                        QStringLiteral("0")) == QStringLiteral("0")) {
            for (const char* sql : {"UPDATE [USER] SET YETKISIOTEL     = YETKISI WHERE YETKISIOTEL     IS NULL",
                                    "UPDATE [USER] SET YETKISIPOS      = YETKISI WHERE YETKISIPOS      IS NULL",
                                    "UPDATE [USER] SET YETKISIVOREL    = YETKISI WHERE YETKISIVOREL    IS NULL",
                                    "UPDATE [USER] SET YETKISIVEDEDIZI = YETKISI WHERE YETKISIVEDEDIZI IS NULL",
                                    "UPDATE [USER] SET YETKISISALUTRIX = YETKISI WHERE YETKISISALUTRIX IS NULL"})
                execIgnoringErrors(QLatin1String(sql));
            WriteSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Modul Bazinda Yetki Seviyesi On Hazirlik Yapildi v1"),
                         QStringLiteral("1"));
            // Loaded again for the levels just copied, as the row in memory still has the old
            // ones.
            OpenQueryInto(rights, QStringLiteral("SELECT * FROM [USER] WHERE KODU=N") + SqlQuote(FSDM->UserG));
        }
        // Unlike the access check above, a module not listed here falls back to the general
        // YETKISI.
        const char* column = module == 1 ? "YETKISIOTEL" : module == 16 ? "YETKISIVOREL" : module == 8 ? "YETKISIPOS"
                           : module == 8192 ? "YETKISISALUTRIX" : module == 128 ? "YETKISIVEDEDIZI" : "YETKISI";
        if (TField* f = rightsValue(column))
            level = f->AsInteger();
    }
    Program().UserLevel = level;

    // Branch.
    state.UserSubeKodlari = fieldText(user, "SKODU");
    state.MasrafMerkezleri = fieldText(user, "MASRAFMERKEZLERI");
    state.OzelKodlar = fieldText(user, "OZELKODLAR");
    // Cleared first, so that a user without a valid branch does not inherit that of the previous
    // login.
    FSDM->DB->eSUBEID.clear();
    Session().UserSubeID.clear();
    Session().UserSubeKodu.clear();
    state.UserSubeAdi.clear();
    if (TableExists(QStringLiteral("SUBELER"))) {
        const QString userSube = fieldText(user, "SUBEID");
        // The number is appended to "SUBEID=0": branch 5 gives "SUBEID=05", which SQL reads as 5,
        // and an empty field gives "SUBEID=00", that is 0.
        const TQueryResult sube = FSDM->DB->OpenQuery(QStringLiteral("SELECT * FROM SUBELER WHERE  SUBEID=0") +
                                                      QString::number(SqlNumber(userSube.isEmpty() ? QStringLiteral("0") : userSube)));
        if (sube.rowCount() > 0) {
            const QString id = sube.value(0, QStringLiteral("SUBEID")).toString();
            FSDM->DB->eSUBEID = id;
            Session().UserSubeID = id;
            Session().UserSubeKodu = sube.value(0, QStringLiteral("SUBEKODU")).toString();
            state.UserSubeAdi = sube.value(0, QStringLiteral("SUBEADI")).toString();
        } else {
            // The branch no longer exists, so the user's reference to it is removed from his row.
            FSDM->DB->ExecSql(QStringLiteral("UPDATE [USER] SET SUBEID=NULL WHERE KODU=?"), {FSDM->User});
        }
    }

    FSDM->UserName = fieldText(user, "ADI");
    // Text that is not a number becomes 0 in the integer copies.
    if (user->FindField(QStringLiteral("USERID"))) {
        FSDM->UserID = fieldText(user, "USERID");
        Session().LastUserID = FSDM->UserID.toInt();
        FSDM->DB->eUserID = FSDM->UserID.toInt();
    }
    FSDM->UserMuhOnay = fieldText(user, "MUHONAY");
    WritePcSetting(kLogin, QStringLiteral("Son Kullanici"), FSDM->User);
    // Set only after all refusals are past, and before finishLogin closes the dialog, because
    // FormClose tests it.
    state.Completed = true;
    Program().CurrentDatabaseName = FSDM->DB->DatabaseName();

    if (ReadSetting(QStringLiteral("Mesaj"), QStringLiteral("Login Yaptığında Mesajları Kontrol Et"), QStringLiteral("0")) ==
        QStringLiteral("1")) {
        // Only the number of rows is used, and the hint is shown for 0 unread messages too.
        const TQueryResult unread = FSDM->DB->OpenQuery(QStringLiteral("SELECT * FROM MESAJ WHERE ALAN=N") +
                                                        SqlQuote(FSDM->User) + QStringLiteral(" AND OKUNDU = 0 "));
        ShowTimedHint(-1, -1, QStringLiteral("Mesaj Sistemi"), 200, 10,
                      QString::number(unread.rowCount()) + QLatin1Char(' ') +
                          TranslateText(QStringLiteral("Adet Okunmamış Mesajınız Var")));
    }
    RecordUserAccess(QStringLiteral("A"));
    ShowLoginStatus();

    // The first user "S" has no password until he gives one: the change is forced as for
    // the temporary password.
    const bool firstUserWithoutPassword =
        FSDM->User.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0 && storedRaw.isEmpty();
    // An empty temporary password must not count, otherwise a login with an empty password would
    // match it and force a change.
    const QString temporary = TemporaryPassword();
    finishLogin(firstUserWithoutPassword || (!temporary.isEmpty() && SecretEquals(typed, temporary)));
}

// Completes a successful login. The forced password change runs first, then the open forms are
// translated, and the rights cache is cleared last, with the new user already in FSDM.
void TFLogin::finishLogin(bool forceChange)
{
    // The dialog closes before the forced password change.
    SetModalResult(mrOk);
    hide();
    if (forceChange) {
        ShowMsg(QStringLiteral("Geçiçi olarak verilmiş şifreyi değiştirmek zorundasınız."));
        FSDM->isSifreDegissin = true;
        // The destructor takes the flag back when the block is left, also when the password form
        // throws.
        struct Reset {
            ~Reset()
            {
                if (FSDM)
                    FSDM->isSifreDegissin = false;
            }
        } reset;
        // A QPointer turns null when the form is deleted, so no dangling pointer is left after
        // closing.
        QPointer<TFSifreD> change;
        ShowModalForm(change, 0);
    }

    // Only the first of these main windows that exists is translated; at a first login there may
    // be none yet.
    for (const char* name : {"FMain", "FMainS", "FKVZMain"})
        if (QWidget* main = FindAppForm(QLatin1String(name))) {
            LangTranslateForm(main);
            break;
        }
    LangTranslateForm(FSDM);
    // FDM is looked for beside FSDM, among the direct children of the same parent, and is skipped
    // when absent.
    if (QObject* fdm = FSDM ? FSDM->parent() : nullptr)
        if (QObject* orders = fdm->findChild<QObject*>(QStringLiteral("FDM"), Qt::FindDirectChildrenOnly))
            LangTranslateForm(orders);
    switchQtTranslation(!Program().TranslateOn);

    // Cached rights may belong to the previous user and must not answer for the new one.
    ClearRightsCache();
    WriteSetting(kLogin, FSDM->WindowsUser + QStringLiteral(" Son Kullanici"), FSDM->User);
    Program().SolarCalendar =
        ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Semsi Takvim Aktif"), QStringLiteral("0")) == QStringLiteral("1");
}

void TFLogin::btnCancelClick()
{
    Program().UserLevel = 0;
    LoginState().Completed = false;
    // This module closes without a question; the others ask first, and a No leaves the dialog
    // open.
    if (Program().ModuleCode == 4) {
        close();
        return;
    }
    if (!ConfirmMsg(QStringLiteral("Program Kapanacaktır ; Emin misiniz ?")))
        return;
    // An aborted logout is passed over, so a web service that does not answer cannot keep the
    // dialog open.
    if (LoginState().WebLogin) {
        try {
            WebServiceLogout(EUserKodu->text());
            if (FSDM && !FSDM->User.isEmpty())
                WebServiceLogout(FSDM->User);
        } catch (const EAbort&) {
        }
    }
    // Closing without a login ends the program (FormClose).
    close();
}

bool TFLogin::eventFilter(QObject* watched, QEvent* e)
{
    // The event is still passed on below, so the edit handles its focus as usual.
    if (watched == EUserKodu && e->type() == QEvent::FocusIn)
        RunGuarded([this] { EUserKoduEnter(); });
    return TFormML::eventFilter(watched, e);
}

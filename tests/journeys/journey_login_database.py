"""The scanner's first start in a demo company's folder whose connection file was lost,
as a person meets it. The database dialog opens with its whole title on the screen;
the person chooses the company file "ZENKORA.db" on its file page and confirms with
"Evet". The login dialog follows: a wrong password is refused with "Kullanıcı Şifresi
Hatalı !" and the dialog stays; the right one lets the user in, and the scanner's window
opens on the chosen company, which the connection file now names.

At the next start without a database the person creates a new company database
"SUBE2" from the same dialog (a missing or taken name is refused first, in Turkish)
and lets it open at every start: the scanner opens over it, and so it does at the next
start without a question; without a connection file the dialog lists the new file
beside the others."""
import configparser
import os
import sqlite3
import time

import pyatspi

import journey as j

USER, PASSWORD, WRONG = "AYSE", "GUL42", "GUL24"
NEW_DB = "SUBE2"


def add_user(folder):
    db = sqlite3.connect(os.path.join(folder, "DB", "ZENKORA.db"))
    try:
        db.execute("INSERT INTO [USER] (KODU, ADI, SIFRESI, YETKISI, GRUBU, YGRUBU, POS) "
                   "VALUES (?, 'Ayşe Kasa', ?, 3, ?, 0, 1)", (USER, PASSWORD, USER))
        db.commit()
    finally:
        db.close()


def connection_file(folder):
    ini = configparser.ConfigParser(strict=False, interpolation=None)
    ini.optionxform = str
    path = os.path.join(folder, "Database.Ini")
    if os.path.exists(path):
        ini.read(path, encoding="utf-8-sig")
    return ini


def forget_database(folder):
    """The connection file loses its database, as when a till is moved to a new disk."""
    path = os.path.join(folder, "Database.Ini")
    if os.path.exists(path):
        os.remove(path)


def database_dialog(p):
    dialog = p.window("Veri Tabanı İşlemleri")
    j.check_looks(dialog)
    j.click_at(j.find(dialog, pyatspi.ROLE_PAGE_TAB, "Veri Tabanı Dosyası"))
    return dialog


def file_item(dialog, name):
    return (j.find_all(dialog, pyatspi.ROLE_LIST_ITEM, name, into_cells=True) or [None])[0]


def main():
    folder, exe = j.demo_folder("ordivex")
    add_user(folder)
    forget_database(folder)
    env = {"CUPS_SERVER": os.path.join(folder, "cups-yok.sock")}

    # An existing company and the login.
    p = j.start(exe, cwd=folder, env=env, name="tarayici-1")
    dialog = database_dialog(p)
    j.click_at(j.wait_for("listede ZENKORA.db", lambda: file_item(dialog, "ZENKORA.db")))
    j.press_opening(j.enabled_button(dialog, "Seç"))
    ask = p.window(lambda t: t not in ("Veri Tabanı İşlemleri", ""))
    j.check_looks(ask)
    j.find(ask, None, lambda n: "ZENKORA.db" in n and "Emin misiniz" in n, what="seçilen şirketin sorusu")
    j.press_opening(j.enabled_button(ask, "Evet"))
    login = p.window(lambda t: t.endswith("Kullanıcı Girişi"))
    j.check_looks(login)
    code = j.find(login, pyatspi.ROLE_TEXT, what="kullanıcı kodu kutusu")
    password = j.find(login, pyatspi.ROLE_PASSWORD_TEXT, what="şifre kutusu")
    j.enter_text(code, USER)
    # The password box shows its letters as stars: what it holds is not read back.
    j.focus(password)
    password.queryEditableText().setTextContents(WRONG)
    j.press_opening(j.enabled_button(login, "Tamam"))
    refused = p.window(lambda t: t != j.name_of(login) and not t.endswith("Kullanıcı Girişi"))
    j.find(refused, None, lambda n: "Kullanıcı Şifresi Hatalı" in n, what="yanlış şifre uyarısı")
    j.check_looks(refused)
    j.press(j.enabled_button(refused, "Tamam"))
    p.window_gone(refused)
    j.check(j.showing(login), "yanlış şifreden sonra giriş penceresi kapandı")
    j.focus(password)
    password.queryEditableText().setTextContents(PASSWORD)
    j.press_opening(j.enabled_button(login, "Tamam"))
    p.window_gone(login)
    main_window = p.window("Zenkora ZOVe4.5 Sistemi")
    j.check_looks(main_window)
    ini = connection_file(folder)
    j.check(ini.get("Hotel", "Veri Tabanı Dosyası", fallback="") == "DB\\ZENKORA.db",
            "bağlantı dosyası seçilen şirketi tutmuyor: %s" % dict(ini.items("Hotel")) if ini.has_section("Hotel")
            else "bağlantı dosyasında [Hotel] yok")
    p.stop()

    # A new company database.
    forget_database(folder)
    p = j.start(exe, cwd=folder, env=env, name="tarayici-2")
    dialog = database_dialog(p)
    # The file page's one box is the new database's name. A name that is missing or
    # taken (in any letter case) is refused with a box, and the dialog stays.
    name_box = j.find(dialog, pyatspi.ROLE_TEXT, what="yeni veri tabanının adı kutusu")
    for typed, told in (("", "Lütfen Yeni Veri Tabanının Adını Giriniz"),
                        ("zenkora", "Lütfen Başka Bir Veri Tabanı Adı Giriniz")):
        if typed:
            j.enter_text(name_box, typed)
        j.press_opening(j.enabled_button(dialog, "Oluştur"))
        refused = p.window(lambda t: t != "Veri Tabanı İşlemleri")
        j.find(refused, None, lambda n: told in n, what="\"%s\" uyarısı" % told)
        j.check_looks(refused)
        j.press(j.enabled_button(refused, "Tamam"))
        p.window_gone(refused)
    j.enter_text(name_box, NEW_DB)
    j.press_opening(j.enabled_button(dialog, "Oluştur"))
    # While the tables are made the program does not answer the accessibility bus; then
    # it asks whether the new database opens at every start.
    asked = []

    def scanner_open():
        for w in p.windows():
            n = j.name_of(w)
            if n == "Zenkora ZOVe4.5 Sistemi":
                return w
            texts = [j.name_of(a) for a in j.walk(w) if j.role_of(a) == pyatspi.ROLE_LABEL]
            if any("açılışta otomatik olarak gelmesini" in t for t in texts):
                if not asked:
                    j.check_looks(w)
                    asked.append(n)
                # Clicked again while it shows: a click lost on a loaded machine.
                j.click_at(j.enabled_button(w, "Evet"))
                time.sleep(1)
        return None
    main_window = j.wait_for("yeni şirkette tarayıcının penceresi", scanner_open)
    j.check(asked, "açılışta gelmesi sorulmadı")
    j.check_looks(main_window)
    made = os.path.join(folder, "DB", NEW_DB + ".db")
    j.check(os.path.exists(made), "%s yapılmadı" % made)
    db = sqlite3.connect("file:%s?mode=ro" % made, uri=True)
    try:
        tables = {r[0].upper() for r in db.execute("SELECT name FROM sqlite_master WHERE type='table'")}
    finally:
        db.close()
    j.check({"FISARSIV", "ADISYON", "USER"} <= tables, "yeni veri tabanının tabloları eksik: %s" % sorted(tables)[:20])
    chosen = connection_file(folder).get("Hotel", "Veri Tabanı Dosyası", fallback="")
    j.check(NEW_DB in chosen, "bağlantı dosyası yeni şirketi tutmuyor: \"%s\"" % chosen)
    p.stop()

    # The next start opens the new company without asking.
    p = j.start(exe, cwd=folder, env=env, name="tarayici-3")
    j.check_looks(p.window("Zenkora ZOVe4.5 Sistemi"))
    j.check(not [w for w in p.windows() if j.name_of(w) == "Veri Tabanı İşlemleri"], "veri tabanı yine soruldu")
    p.stop()

    # The next start lists the new company beside the others.
    forget_database(folder)
    p = j.start(exe, cwd=folder, env=env, name="tarayici-4")
    dialog = database_dialog(p)
    j.wait_for("listede %s.db ve ZENKORA.db" % NEW_DB,
               lambda: file_item(dialog, NEW_DB + ".db") and file_item(dialog, "ZENKORA.db"))
    j.keys("Escape")


j.run(main)

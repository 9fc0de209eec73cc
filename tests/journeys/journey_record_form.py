"""The standard record form over the demo company's departments as a person works in
it (the grid demo's "--kayit-formu"): she logs in, finds "BAHÇE" by its number with
the search box, opens it on the record page with "Yenile", renames it and saves it
with "Kaydet"; the list and the database show the new name, and so does the form when
it is opened again. The record's history ("Kayıt Tarihçesi (Log)") lists her change
with her code."""
import os
import sqlite3

import pyatspi

import journey as j

USER, PASSWORD = "AYSE", "GUL42"
OLD, NEW = "BAHÇE", "BAHÇE TERAS"


def company(folder):
    return os.path.join(folder, "DB", "ZENKORA.db")


def add_user(folder):
    db = sqlite3.connect(company(folder))
    try:
        db.execute("INSERT INTO [USER] (KODU, ADI, SIFRESI, YETKISI, GRUBU, YGRUBU) VALUES (?, 'Ayşe', ?, 3, ?, 0)",
                   (USER, PASSWORD, USER))
        db.commit()
    finally:
        db.close()


def department_names(folder):
    db = sqlite3.connect("file:%s?mode=ro" % company(folder), uri=True)
    try:
        return sorted(r[0] for r in db.execute("SELECT ADI FROM DEPART"))
    finally:
        db.close()


def open_form(exe, folder, name):
    """The program started, the person logged in: the record form and its list."""
    p = j.start(exe, ["--kayit-formu"], cwd=folder, name=name)
    login = p.window(lambda t: t.endswith("Kullanıcı Girişi"))
    j.check_looks(login)
    j.enter_text(j.find(login, pyatspi.ROLE_TEXT, what="kullanıcı kodu kutusu"), USER)
    password = j.find(login, pyatspi.ROLE_PASSWORD_TEXT, what="şifre kutusu")
    j.focus(password)
    password.queryEditableText().setTextContents(PASSWORD)
    j.press_opening(j.enabled_button(login, "Tamam"))
    form = p.window("Departmanlar")
    grid = j.find(form, pyatspi.ROLE_TABLE, what="departman listesi")
    j.wait_for("departmanlar", lambda: j.table_rows(grid) >= 2)
    return p, form, grid


def main():
    folder, exe = j.demo_folder("ordivex-grid-demo")
    add_user(folder)
    p, form, grid = open_form(exe, folder, "kayit-1")
    j.check_looks(form)

    # The search box finds the record by its number, the list's first column.
    row = j.column_values(grid, "ADI").index(OLD)
    number = j.table_cell(grid, row, j.column_index(grid, "DEPARTID"))
    search = j.find(form, pyatspi.ROLE_TEXT, "", what="arama kutusu")
    j.enter_text(search, number)
    j.keys("Return")
    j.wait_for("%s bulundu" % OLD, lambda: grid.queryTable().isRowSelected(row))

    # "Yenile" opens it on the record page; the name is changed there and saved.
    j.press(j.enabled_button(form, "Yenile"))
    name_box = j.wait_for("kayıt sayfasında %s" % OLD,
                          lambda: [t for t in j.find_all(form, pyatspi.ROLE_TEXT)
                                   if t.queryText().getText(0, -1) == OLD][0])
    j.check_looks(form)
    j.enter_text(name_box, NEW)
    j.press(j.enabled_button(form, "Kaydet"))
    j.wait_for("veri tabanında %s" % NEW, lambda: NEW in department_names(folder))
    j.check(OLD not in department_names(folder), "eski ad da duruyor: %s" % department_names(folder))
    j.wait_for("listede %s" % NEW, lambda: NEW in j.column_values(grid, "ADI"))

    # The record's history lists the change, with the user who made it.
    history = j.find(form, pyatspi.ROLE_PUSH_BUTTON, "Kayıt Tarihçesi (Log)")
    j.press_opening(history)
    log = p.window(lambda t: t not in ("Departmanlar", ""))
    j.check_looks(log)
    log_grid = j.find(log, pyatspi.ROLE_TABLE, what="kayıt tarihçesi listesi")

    def change_listed():
        t = log_grid.queryTable()
        cells = [j.table_cell(log_grid, r, c) for r in range(t.nRows) for c in range(t.nColumns)]
        return any(NEW in c for c in cells) and any(USER in c for c in cells)
    j.wait_for("tarihçede %s ve %s" % (NEW, USER), change_listed)
    j.keys("Escape")
    p.window_gone(log)
    p.stop()

    # Opened again, the form shows the saved name.
    p, form, grid = open_form(exe, folder, "kayit-2")
    j.wait_for("yeniden açılan listede %s" % NEW, lambda: NEW in j.column_values(grid, "ADI"))


j.run(main)

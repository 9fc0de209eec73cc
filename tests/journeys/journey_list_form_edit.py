"""The standard list form over the demo company's products as people of two levels use
it. A user of level 2 may add but not change: "Ekle" opens a new row in the list, the
number and name typed into its cells are saved with "Kaydet" and stand in the database;
"Yenile" stays off and typing on an old row changes nothing. A user of level 4 deletes
that row ("Sil", answered "Evet"): it leaves the list and the database. The list is
grouped by a column from its heading's menu, and "Gönder" → "Listeyi Excel'e Gönder"
writes a workbook whose rows are read back."""
import glob
import os
import sqlite3
import time

import pyatspi

import journey as j

NEW_ID, NEW_NAME = "907", "Lahmacun"


def stock_row(folder, stock_id):
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(folder, "DB", "ZENKORA.db"), uri=True)
    try:
        return db.execute("SELECT ADI FROM STOK WHERE STOKID = ?", (int(stock_id),)).fetchall()
    finally:
        db.close()


def open_form(exe, folder, level):
    p = j.start(exe, ["--level", str(level)], cwd=folder, name="liste-%d" % level)
    form = p.window("Stok Kartları")
    grid = j.find(form, pyatspi.ROLE_TABLE, what="stok listesi")
    j.wait_for("stok satırları", lambda: j.table_rows(grid) > 1)
    return p, form, grid


def button(form, name):
    return j.find(form, pyatspi.ROLE_PUSH_BUTTON, name)


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def cell(grid, row, col):
    return grid.queryTable().getAccessibleAt(row, col)


def menu_item(p, name):
    """The item of that name in a popup menu the program shows (a window of its own)."""
    def probe():
        app = p.app()
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            for a in j.walk(w, into_cells=True):
                if j.role_of(a) in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM) and j.name_of(a) == name:
                    return a
        return None
    return j.wait_for("menüde \"%s\"" % name, probe)


def by_menu(open_menu, keys, what, result):
    """Opens a popup menu, picks an item with the keys, and waits for its result; a menu
    that was not open yet when the keys came (a loaded machine) is opened again."""
    for attempt in range(5):
        open_menu()
        time.sleep(1)
        j.keys(*keys)
        try:
            return j.wait_for(what, result, limit=j.LIMIT / 4)
        except j.JourneyFailure:
            if attempt == 4:
                raise
            j.keys("Escape")


def main():
    folder, exe = j.demo_folder("ordivex-grid-demo")

    # Level 2: may add, may not change.
    p, form, grid = open_form(exe, folder, 2)
    rows = j.table_rows(grid)
    j.check(not enabled(button(form, "Yenile")), "seviye 2'de \"Yenile\" açık")
    ekle = button(form, "Ekle")
    j.wait_for("\"Ekle\" açık", lambda: enabled(ekle))

    # An old row opened for a change is refused, and stays as it was.
    name_col = j.column_index(grid, "Adı")
    first = j.table_cell(grid, 0, name_col)
    j.double_click_at(cell(grid, 0, name_col))
    refused = p.window(lambda t: t != "Stok Kartları")
    j.find(refused, pyatspi.ROLE_LABEL, "Yetkiniz Yok")
    j.check_looks(refused)
    j.press(j.enabled_button(refused, "Tamam"))
    p.window_gone(refused)
    j.check(j.table_cell(grid, 0, name_col) == first, "değiştirme hakkı olmadan satır değişti: %s" %
            j.table_cell(grid, 0, name_col))

    # A new row: its number and name typed into its cells, then saved.
    j.press(ekle)
    j.wait_for("yeni satır", lambda: j.table_rows(grid) == rows + 1)
    id_col = j.column_index(grid, "Stok No")
    new_row = j.wait_for("yeni satırın yeri", lambda: [r for r in range(j.table_rows(grid))
                                                        if j.table_cell(grid, r, name_col) == ""][0] + 1) - 1
    # The cell clicked once and typed into, as in a spreadsheet.
    j.click_at(cell(grid, new_row, id_col))
    j.type_text(NEW_ID)
    j.keys("Tab")
    j.wait_for("yeni satırda %s" % NEW_ID, lambda: j.table_cell(grid, new_row, id_col) == NEW_ID)
    j.click_at(cell(grid, new_row, name_col))
    j.type_text(NEW_NAME)
    j.keys("Tab")
    j.wait_for("yeni satırda %s" % NEW_NAME, lambda: j.table_cell(grid, new_row, name_col) == NEW_NAME)
    kaydet = button(form, "Kaydet")
    j.wait_for("\"Kaydet\" açık", lambda: enabled(kaydet))
    j.press(kaydet)
    j.wait_for("veri tabanında %s %s" % (NEW_ID, NEW_NAME), lambda: stock_row(folder, NEW_ID) == [(NEW_NAME,)])
    j.wait_for("listede %s" % NEW_NAME, lambda: NEW_NAME in j.column_values(grid, "Adı"))
    j.check(stock_row(folder, 1) != [("Degisti",)], "eski satır veri tabanında değişti")
    j.check_looks(form)
    p.stop()

    # Level 4: the new row is deleted.
    p, form, grid = open_form(exe, folder, 4)
    name_col = j.column_index(grid, "Adı")
    row = j.wait_for("listede %s" % NEW_NAME, lambda: j.column_values(grid, "Adı").index(NEW_NAME) + 1) - 1
    rows = j.table_rows(grid)
    j.click_at(cell(grid, row, name_col))
    sil = button(form, "Sil")
    j.wait_for("\"Sil\" açık", lambda: enabled(sil))
    j.press_opening(sil)
    ask = p.window(lambda t: t != "Stok Kartları")
    j.check_looks(ask)
    j.press_opening(j.enabled_button(ask, "Evet"))
    j.wait_for("listeden silinen satır", lambda: j.table_rows(grid) == rows - 1 and
               NEW_NAME not in j.column_values(grid, "Adı"))
    j.wait_for("veri tabanından silinen satır", lambda: stock_row(folder, NEW_ID) == [])

    # Grouped by "Grup" from the heading's menu (its last item, "Bu Kolona Göre Grupla",
    # picked with the keyboard: the menu's items are not in the tree while it is open):
    # the list shows a row per group.
    head = grid.queryTable().getColumnHeader(j.column_index(grid, "Grup"))
    x, y, w, h = j.extents(head)

    def grouped():
        trees = j.find_all(form, pyatspi.ROLE_TREE) + j.find_all(form, pyatspi.ROLE_TREE_TABLE)
        if not trees:
            return None
        return [j.name_of(c) for c in j.walk(trees[0], into_cells=True)
                if j.role_of(c) in (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL) and j.name_of(c)]
    groups = by_menu(lambda: j.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "3"),
                     ("Up", "Return"), "gruplu liste", grouped)
    print("Gruplu liste: %s" % groups[:12])
    j.check(any("SALATA" in g for g in groups) and any("ICECEK" in g for g in groups), "gruplar: %s" % groups)

    # "Gönder" held down opens its menu; its Excel item writes the list.
    before = set(glob.glob(os.path.join(folder, "**", "*.xlsx"), recursive=True))
    send = button(form, "Gönder")
    x, y, w, h = j.extents(send)

    def open_send_menu():
        j.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "mousedown", "1")
        time.sleep(1.5)   # the button opens its menu when held
        j.xdotool("mouseup", "1")
    written = by_menu(open_send_menu, ("Down", "Return"), "yazılan Excel dosyası", lambda: sorted(
        set(glob.glob(os.path.join(folder, "**", "*.xlsx"), recursive=True)) - before))
    import openpyxl
    book = j.wait_for("okunan Excel dosyası", lambda: openpyxl.load_workbook(written[0], read_only=True))
    cells = [[c for c in r] for r in book.active.iter_rows(values_only=True)]
    print("Excel: %s" % cells[:3])
    j.check(any("Köfte" in [str(v) for v in r] for r in cells), "Excel'de Köfte yok: %s" % cells)
    j.check(not any(NEW_NAME in [str(v) for v in r] for r in cells), "Excel'de silinen satır: %s" % cells)
    # Grouped on screen, grouped in the workbook: each group's row above its products.
    heads = [str(r[0]) for r in cells if r and str(r[0]).startswith("Grup: ")]
    j.check(any(h.startswith("Grup: SALATA (") for h in heads) and any(h.startswith("Grup: ICECEK (") for h in heads),
            "Excel'de grup satırları yok: %s" % cells)


j.run(main)

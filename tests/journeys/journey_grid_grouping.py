"""The standard list form over the demo company's products grouped by two columns as a
person groups it: a right click on the "Grup" heading and "Bu Kolona Göre Grupla", then
on the grouped list's "Hazırlama Yeri" heading "Bu Kolona Göre de Grupla"; the list
shows each product group with its preparation places inside it, each with its count,
and the products under them."""
import subprocess

import pyatspi

import journey as j


def x_windows(p):
    """The program's windows the X server shows."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.proc.pid)], capture_output=True,
                         text=True, timeout=j.LIMIT).stdout
    return set(out.split())


def header_menu(p, heading, *moves):
    """Right-clicks the column heading and picks an entry of its menu with the keyboard
    (the pop-up menu is not on the accessibility bus): the moves from the menu's end
    ("Up" once: its last entry), then Enter, once the menu's window shows."""
    before = x_windows(p)
    x, y, w, h = j.extents(heading)
    j.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "3")
    j.wait_for("başlığın menüsü", lambda: x_windows(p) - before)
    j.keys(*moves, "Return")
    j.wait_for("menünün kapanması", lambda: not (x_windows(p) - before))


def heading(view, caption):
    """The column heading with that caption of a list (or of the grouped list)."""
    return view.queryTable().getColumnHeader(j.column_index(view, caption))


def group_rows(tree):
    """Texts of the rows of the grouped list that the person sees, in screen order."""
    rows = []
    for a in j.find_all(tree, None, lambda n: n != "", into_cells=True):
        if j.role_of(a) in (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL) and j.extents(a)[3] > 0:
            rows.append((j.extents(a)[1], j.extents(a)[0], j.name_of(a)))
    return [n for _, _, n in sorted(rows)]


def main():
    folder, exe = j.demo_folder("ordivex-grid-demo")
    p = j.start(exe, cwd=folder)
    form = p.window("Stok Kartları")
    grid = j.find(form, pyatspi.ROLE_TABLE, what="stok listesi")
    j.wait_for("stok satırları", lambda: j.table_rows(grid) > 1)

    # The menu ends with "Bu Kolona Göre Grupla".
    header_menu(p, j.wait_for("\"Grup\" başlığı", lambda: heading(grid, "Grup")), "Up")
    tree = j.wait_for("gruplu liste", lambda: [t for t in j.find_all(form, pyatspi.ROLE_TREE_TABLE) +
                                                j.find_all(form, pyatspi.ROLE_TREE)][0])
    j.wait_for("\"Grup: ANA (4)\" grubu", lambda: "Grup: ANA (4)" in group_rows(tree))

    # The second level is added on the heading of the grouped list, where the person is.
    # Grouped, the menu ends with "Bu Kolona Göre de Grupla" and "Gruplamayı Kaldır".
    header_menu(p, j.wait_for("gruplu listede \"Hazırlama Yeri\" başlığı", lambda: heading(tree, "Hazırlama Yeri")),
                "Up", "Up")
    # The product groups open with the keyboard, and the preparation places show in them.
    first = j.wait_for("ilk grup satırı", lambda: j.tree_item(form, "Grup: ANA (4)"))
    j.click_at(first)
    j.keys("Right")
    j.wait_for("ANA içinde hazırlama yerleri 1 (3) ve 4 (1)",
               lambda: "Hazırlama Yeri: 1 (3)" in group_rows(tree) and "Hazırlama Yeri: 4 (1)" in group_rows(tree))
    # Each place holds its products.
    place = j.tree_item(form, "Hazırlama Yeri: 1 (3)")
    j.click_at(place)
    j.keys("Right")
    j.wait_for("1 numaralı yerde Köfte, Adana Kebap ve Mercimek Çorbası",
               lambda: all(n in group_rows(tree) for n in ("Köfte", "Adana Kebap", "Mercimek Çorbası")))
    rows = group_rows(tree)
    j.check("Ekmek" not in rows, "kapalı 4 numaralı yerin ürünü görünüyor: %s" % rows)
    j.check(rows.index("Hazırlama Yeri: 1 (3)") < rows.index("Köfte") < rows.index("Hazırlama Yeri: 4 (1)"),
            "ürünler kendi yerlerinin altında değil: %s" % rows)
    j.check_looks(form)


j.run(main)

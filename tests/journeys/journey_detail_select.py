"""The older list form opened to choose a record, as a look-up opens it (the grid demo's
"--departman-sec": the departments, their tables as the detail): the person selects
"BAHÇE", opens its detail with "Detay", sees its tables, and chooses the department
with the detail page's " Se&ç "; the form closes and the chosen department is told."""
import pyatspi

import journey as j


def main():
    folder, exe = j.demo_folder("ordivex-grid-demo")
    p = j.start(exe, ["--departman-sec"], cwd=folder)
    form = p.window("Departmanlar")
    grid = j.find(form, pyatspi.ROLE_TABLE, what="departman listesi")
    names = j.wait_for("iki departman", lambda: len(j.column_values(grid, "ADI")) == 2 and j.column_values(grid, "ADI"))
    row = names.index("BAHÇE")
    cell = grid.queryTable().getAccessibleAt(row, j.column_index(grid, "ADI"))
    j.click_at(cell)
    j.wait_for("BAHÇE seçili", lambda: grid.queryTable().isRowSelected(row))
    j.press(j.enabled_button(form, "Detay"))
    # The detail page lists the garden's tables.
    j.wait_for("BAHÇE'nin masaları",
                        lambda: [t for t in j.find_all(form, pyatspi.ROLE_TABLE)
                                 if "MASANO" in j.table_headers(t) and
                                 sorted(j.column_values(t, "MASANO")) == ["B1", "B2", "Z2"]][0])
    j.press_opening(j.enabled_button(form, " Seç "))
    p.window_gone(form)
    msg = p.window(lambda n: n.endswith("Mesaj"))
    j.find(msg, None, "Seçilen departman: BAHÇE (2)")
    j.keys("Return")
    j.wait_for("programın bitmesi", lambda: p.proc.poll() is not None)
    j.check(p.proc.returncode == 0, "çıkış kodu %s" % p.proc.returncode)


j.run(main)

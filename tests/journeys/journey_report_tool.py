"""The reporting tool as a person runs a report from it: pick "Ürün Listesi" in the
tree, press "Raporla", fill a criterion in "Raporu Yenile" (a field in the first row,
a value typed in the box under "İlk Değer"), choose "1- Liste (Grid)" and press the
dialog's "Raporla": the report's rows, narrowed by the criterion, stand in the grid of
the preview window. Run at user level 5, whose window has the most tabs, and checked
to fit the screen."""
import pyatspi

import journey as j


def main():
    folder, exe = j.demo_folder("ordivex-report-tool")
    p = j.start(exe, ["--level", "5"], cwd=folder)
    main_window = p.window("Raporlama Aracı")

    # The tree: the folder is opened and the report selected, as clicks would.
    def tree_item(name):
        return (j.find_all(main_window, pyatspi.ROLE_TREE_ITEM, name, into_cells=True) or
                j.find_all(main_window, pyatspi.ROLE_TABLE_CELL, name, into_cells=True) or [None])[0]

    folder_item = j.wait_for("ağaçta \"Stok Raporları\"", lambda: tree_item("Stok Raporları"))
    j.click_at(folder_item)
    j.keys("Right")
    item = j.wait_for("ağaçta \"Ürün Listesi\"", lambda: tree_item("Ürün Listesi"))
    j.click_at(item)
    j.wait_for("\"Ürün Listesi\" seçili", lambda: item.getState().contains(pyatspi.STATE_SELECTED))
    raporla = j.wait_for("\"Raporla\" düğmesi",
                         lambda: [b for b in j.find_all(main_window, pyatspi.ROLE_PUSH_BUTTON, "Raporla")
                                  if b.getState().contains(pyatspi.STATE_ENABLED)][0])
    j.press_opening(raporla)

    dialog = p.window("Raporu Yenile")
    # A criterion: the first row's field, then a value under "İlk Değer".
    field = j.find(dialog, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="ilk satırın alan kutusu")
    j.focus(field)
    j.type_text("ADI")
    j.wait_for("ilk satırda ADI", lambda: j.name_of(field) == "ADI" or
               "ADI" in [j.name_of(c) for c in j.find_all(field, None, None)])
    heading = j.find(dialog, pyatspi.ROLE_LABEL, "İlk Değer")
    value = j.wait_for("\"İlk Değer\" altında bir giriş kutusu", lambda: j.text_under(dialog, heading))
    j.focus(value)
    j.type_text("Köfte")

    j.press(j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, "1- Liste (Grid)"))
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Raporla"))

    # The preview, titled with the report, shows the rows the criterion leaves.
    preview = p.window(lambda t: t == "Ürün Listesi")
    grid = j.find(preview, pyatspi.ROLE_TABLE, what="raporun listesi")
    j.wait_for("raporda yalnız \"Köfte\"", lambda: j.column_values(grid, "ADI", "Adı") == ["Köfte"])

    # The dialog stays open for another run until it is closed.
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)

    problems = j.check_fits(main_window)
    j.check(not problems, problems)


j.run(main)

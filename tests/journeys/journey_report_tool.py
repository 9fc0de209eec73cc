"""The reporting tool as a person runs a report from it: pick "Ürün Listesi" in the
tree, press "Raporla", fill a criterion in "Raporu Yenile" (a field in the first row,
a value typed in the box under "İlk Değer"), choose "1- Liste (Grid)" and press the
dialog's "Raporla" with Alt+R: the report's rows, narrowed by the criterion, stand in the grid of
the preview window. Run at user level 5, whose window has the most tabs, and checked
to fit the screen."""
import pyatspi

import journey as j


def main():
    p, main_window = j.report_tool_over_product_list("Raporla")

    dialog = p.window("Raporu Yenile")
    j.check_looks(dialog)
    # A criterion: the first row's field, then a value under "İlk Değer".
    field = j.find(dialog, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="ilk satırın alan kutusu")
    j.focus(field)
    j.type_text("ADI")
    j.wait_for("ilk satırda ADI", lambda: j.name_of(field) == "ADI" or
               "ADI" in [j.name_of(c) for c in j.find_all(field, None, None)])
    heading = j.find(dialog, pyatspi.ROLE_LABEL, "İlk Değer")
    value = j.wait_for("\"İlk Değer\" altında bir giriş kutusu", lambda: j.text_under(dialog, heading))
    j.enter_text(value, "Köfte")

    j.press(j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, "1- Liste (Grid)"))
    # The dialog's "Raporla" by its key, Alt+R.
    j.wait_for("\"Raporla\" açık", lambda: j.enabled_button(dialog, "Raporla"))
    j.keys("alt+r")

    # The preview, titled with the report, shows the rows the criterion leaves.
    preview = p.window(lambda t: t == "Ürün Listesi")
    grid = j.find(preview, pyatspi.ROLE_TABLE, what="raporun listesi")
    j.wait_for("raporda yalnız \"Köfte\"", lambda: j.column_values(grid, "ADI", "Adı") == ["Köfte"])
    j.check_looks(preview)

    # The dialog stays open for another run until it is closed.
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)

    j.check_looks(main_window)


j.run(main)

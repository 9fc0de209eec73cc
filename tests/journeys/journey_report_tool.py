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
    j.fill_criterion(dialog, "ADI", "Köfte")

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

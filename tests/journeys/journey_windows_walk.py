"""Every further window a person opens from the reporting tool and the list form,
walked for its size and language: the reporting tool at level 0 and its design window
("Rapor Düzenle" at level 5). Each must lie
on the 1280x800 screen with all its buttons and show no English word of the program's
own."""
import pyatspi

import journey as j


def main():
    seen = []
    # The reporting tool as a user of level 0 sees it.
    folder, exe = j.demo_folder("ordivex-report-tool")
    tool = j.start(exe, ["--level", "0"], cwd=folder, name="rapor-0")
    w = tool.window("Raporlama Aracı")
    j.check_looks(w)
    seen.append("Raporlama Aracı (seviye 0)")
    tool.stop()

    # At level 5 the report's design window.
    tool = j.start(exe, ["--level", "5"], cwd=folder, name="rapor-5")
    w = tool.window("Raporlama Aracı")
    j.select_in_tree(w, "Stok Raporları", "Ürün Listesi")
    j.press_opening(j.find(w, pyatspi.ROLE_PUSH_BUTTON, "Rapor Düzenle"))
    design = j.wait_for("tasarım penceresi",
                        lambda: ([x for x in tool.windows() if x != w and j.name_of(x).startswith("Raporlama Aracı")]
                                 or [None])[0])
    j.check_looks(design)
    seen.append("Raporlama Aracı, tasarım")
    tool.stop()

    print("Bakılan pencereler: %s" % ", ".join(seen))


j.run(main)

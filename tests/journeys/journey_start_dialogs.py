"""The first start of the scanner in a folder without a connection file, as a person
meets it: the database-selection dialog opens on the screen, fits it and speaks
Turkish; its file page lists the company files of the DB folder though the dialog
opens on the server page; closing it without a choice ends the program without a
scan."""
import os
import shutil
import tempfile

import pyatspi

import journey as j


def main():
    folder = tempfile.mkdtemp(prefix="bos.", dir=os.environ.get("JOURNEY_WORK"))
    for f in ("ordivex", "ordivex-sqlite.so"):
        shutil.copy2(os.path.join(j.BIN_DIR, f), folder)
    # A company file another installation left in the DB folder.
    os.makedirs(os.path.join(folder, "DB"))
    open(os.path.join(folder, "DB", "LOKANTA.db"), "wb").close()
    p = j.start(os.path.join(folder, "ordivex"), cwd=folder,
                env={"CUPS_SERVER": os.path.join(folder, "cups-yok.sock")})
    dialog = j.wait_for("açılışın ilk penceresi", lambda: (p.windows() or [None])[0])
    print("Açılış penceresi: \"%s\"" % j.name_of(dialog))
    j.check_looks(dialog)
    j.click_at(j.find(dialog, pyatspi.ROLE_PAGE_TAB, "Veri Tabanı Dosyası"))
    j.wait_for("dosya sayfasında LOKANTA.db",
               lambda: j.find_all(dialog, name="LOKANTA.db", into_cells=True))
    j.keys("Escape")
    j.wait_for("programın bitmesi", lambda: p.proc.poll() is not None or
               all(j.name_of(w) != j.name_of(dialog) for w in p.windows()))


j.run(main)

"""The scanner at work with its kitchen printers there: started over the demo
restaurant with a private printer server whose queues are the demo's kitchen and bill
printers, its first tick (brought forward by choosing a period of 5 seconds and
starting again) prints each preparation place's ticket on that place's printer and
the waiting bills on the bill printer; the log list tells it and no warning window
opens."""
import sys

import pyatspi

import journey as j

SKIP = 77


def main():
    why = j.PrivateCups.unavailable()
    if why:
        print("atlandı: %s" % why)
        sys.exit(SKIP)
    cups = j.PrivateCups(["MUTFAK", "SOGUK", "BAR", "KASA"])
    try:
        folder, exe = j.demo_folder("ordivex")
        p = j.start(exe, cwd=folder, env=cups.env)
        window = p.window(lambda t: t.startswith("Zenkora"))
        button = j.find(window, pyatspi.ROLE_PUSH_BUTTON, "Taramayı DURDUR")
        j.press(button)
        j.wait_for("\"Taramayı BAŞLAT\"", lambda: j.name_of(button) == "Taramayı BAŞLAT")
        period = j.find(window, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="tarama periyodu kutusu")
        j.focus((j.find_all(period, pyatspi.ROLE_TEXT) or [period])[0])
        j.keys("ctrl+a")
        j.type_text("5")
        j.press(button)

        # Köfte and Mercimek Çorbası of bill 1001 to the kitchen, in the printer's code
        # page; Ayran to the bar; the closed tables' bills to their bill printers.
        j.wait_for("mutfakta bir fiş", lambda: cups.received("MUTFAK"))
        j.wait_for("barda bir fiş", lambda: cups.received("BAR"))
        j.wait_for("kasada bir adisyon", lambda: cups.received("KASA"))
        kitchen = b"".join(cups.received("MUTFAK"))
        for dish in ("Köfte", "Mercimek Çorbası"):
            j.check(dish.encode("cp857") in kitchen, "mutfak fişinde %s yok" % dish)
        j.check("Ayran".encode("cp857") not in kitchen, "içecek mutfağa gitti")
        others = [w for w in p.windows() if j.name_of(w) != j.name_of(window)]
        j.check(not others, "açılan pencereler: %s" % [j.name_of(w) for w in others])
        j.check_looks(window)
    finally:
        cups.stop()


j.run(main)

"""The windows no other journey opens, each opened as a person opens it, looked at for
its size, its buttons, its whole title and its language (check_looks), and closed:

- the reporting tool: at level 0 and at level 5 the help window ("Yardım", Alt+H)
  over the preview's mail window; at level 5, which has "Yetkilendirme", the rights
  list's phone book ("Rehber", Ctrl+Shift+F11), the question before an SMS and the SMS
  window ("Mobilus SMS", the phone book's "F2 SMS Gönder");
- the reporting tool at level 5 also: the rights list's Ctrl+Alt+Y (the system password,
  then "Yetki Tanımlama") and its "Gönder" menu's "Rapor Tasarım" ("Rapor Tasarımı"),
  the tree's "Çoğalt" ("Rapor Çoğalt") and the design window's "Sql Sihirbazı"
  ("Tablo/View Seç");
- the grid demo's product list at level 5: "Gönder", the list's print preview, and its
  menu's "Listele" ("Çıktı Türünü Seçiniz"); at level 0 "Gönder" is shut;
- the grid demo's record form: the first user "S", who has no password yet, logs in and
  is told to change it ("Şifre Değiştirme"); the departments' list menu's "Formda
  Gözükecek Alanları Seç" ("Kolon Dizayn"), "Aktif Parametreler" (a message) and "Yetki
  Tanımları" ("Yetki Tanımlama"), each after the system password.

The message boxes met on the way carry the program's Turkish title, never its internal
short name. The windows walked are printed at the end."""
import os
import socket
import sqlite3
import subprocess
import threading

import pyatspi

import journey as j

walked = []


def look(window, program, level, how):
    j.check_looks(window)
    title = j.name_of(window)
    j.check("ZEZA" not in title, "\"%s\": programın iç adı başlıkta" % title)
    walked.append("%s | %s | %s | %s" % (title, program, level, how))


def x_windows(p):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.proc.pid)], capture_output=True,
                         text=True, timeout=j.LIMIT).stdout
    return set(out.split())


def send_menu_entry(p, form, downs):
    """An entry of a list form's "Gönder" menu: the button is held down until its menu
    opens, and the entry is reached with the keys (the pop-up menu is not on the
    accessibility bus)."""
    send = j.find(form, None, "Gönder")
    j.wait_for("\"Gönder\" açık", lambda: send.getState().contains(pyatspi.STATE_ENABLED))
    before = x_windows(p)
    x, y, w, h = j.extents(send)
    j.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "mousedown", "1")
    try:
        j.wait_for("\"Gönder\" menüsü", lambda: x_windows(p) - before)
    finally:
        j.xdotool("mouseup", "1")
    j.keys(*(["Down"] * downs), "Return")


def new_window(p, known):
    """The showing window of p whose title is not one of known (and not the wait form)."""
    return p.window(lambda t: t not in known and t != "" and not t.startswith("Lütfen Bekleyiniz"))


def close_with_escape(p, window):
    j.keys("Escape")
    p.window_gone(window)


def phone_book_and_sms(tool, level, known):
    """From the reporting tool's rights list: the phone book, the SMS question and the
    SMS window, each looked at and closed."""
    main = tool.window("Raporlama Aracı")
    j.select_in_tree(main, "Stok Raporları", "Ürün Listesi")
    j.press_opening(j.enabled_button(main, "Yetkilendirme"))
    rights = tool.window("Rapor Yetkileri")
    j.find(rights, pyatspi.ROLE_TABLE, what="yetki listesi")
    j.click_at(j.find(rights, pyatspi.ROLE_TABLE, what="yetki listesi"))
    # Ctrl+Alt+Y: after the system password, the rights of the list's own form. The form
    # answers the letter's release, so the letter is let go first, as a hand does.
    j.xdotool("keydown", "ctrl+alt+y")
    j.xdotool("keyup", "y")
    j.xdotool("keyup", "ctrl+alt")
    ask = tool.window("Lütfen Sistem Şifresini Giriniz")
    look(ask, "Raporlama Aracı", level, "Rapor Yetkileri → Ctrl+Alt+Y")
    j.press(j.enabled_button(ask, "Tamam"))
    form_rights = tool.window("Yetki Tanımlama")
    look(form_rights, "Raporlama Aracı", level, "Rapor Yetkileri → Ctrl+Alt+Y → sistem şifresi")
    close_with_escape(tool, form_rights)
    # The "Gönder" menu's tenth entry, "Rapor Tasarım": the statement designer over the
    # list's statement (the demo company sets no password for it).
    send_menu_entry(tool, rights, 10)
    designer = tool.window("Rapor Tasarımı")
    look(designer, "Raporlama Aracı", level, "Rapor Yetkileri → Gönder ▸ Rapor Tasarım")
    # Its "Kapat" asks first: what was not saved is lost.
    j.press_opening(j.enabled_button(designer, "Kapat"))
    sure = tool.window(lambda t: t.endswith("Mesaj"))
    look(sure, "Raporlama Aracı", level, "Rapor Tasarımı → Kapat (soru)")
    j.press(j.enabled_button(sure, "Evet"))
    tool.window_gone(designer)
    j.click_at(j.find(rights, pyatspi.ROLE_TABLE, what="yetki listesi"))
    j.keys("ctrl+shift+F11")
    book = tool.window("Rehber")
    look(book, "Raporlama Aracı", level, "Yetkilendirme → Rapor Yetkileri → Ctrl+Shift+F11")
    # The menu bar's "F2 SMS Gönder" asks first how many get the message.
    j.click_at(j.find(book, pyatspi.ROLE_MENU_ITEM, "F2 SMS Gönder"))
    ask = new_window(tool, known + ["Rapor Yetkileri", "Rehber"])
    j.check(j.name_of(ask) == "Zenkora Raporlama Aracı", "SMS sorusunun başlığı: \"%s\"" % j.name_of(ask))
    look(ask, "Raporlama Aracı", level, "Rehber → F2 SMS Gönder (soru)")
    j.press(j.enabled_button(ask, "Evet"))
    sms = tool.window("Mobilus SMS")
    look(sms, "Raporlama Aracı", level, "Rehber → F2 SMS Gönder → Evet")
    j.press(j.enabled_button(sms, "Vazgeç"))
    tool.window_gone(sms)
    close_with_escape(tool, book)
    close_with_escape(tool, rights)


class SmtpAnswerer:
    """A mail server on 127.0.0.1 that only answers: the preview's "Mail Gönder" opens
    its window once the server it is set to has answered. Nothing is sent here."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._talk, args=(conn,), daemon=True).start()

    @staticmethod
    def _talk(conn):
        with conn, conn.makefile("rb") as lines:
            conn.sendall(b"220 ornek ESMTP\r\n")
            for line in lines:
                word = line.strip().split(b" ")[0].upper()
                if word in (b"EHLO", b"HELO"):
                    conn.sendall(b"250-ornek\r\n250 OK\r\n")
                elif word == b"DATA":
                    conn.sendall(b"354 devam\r\n")
                    for body in lines:
                        if body in (b".\r\n", b".\n"):
                            break
                    conn.sendall(b"250 OK\r\n")
                elif word == b"QUIT":
                    conn.sendall(b"221 OK\r\n")
                    return
                else:
                    conn.sendall(b"250 OK\r\n")

    def stop(self):
        self.listener.close()


def set_mail_settings(folder, port):
    """The company's mail settings name the journey's mail server."""
    db = sqlite3.connect(os.path.join(folder, "DB", "ZENKORA.db"))
    db.create_collation("TRCI", lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
    try:
        for key, value in (("Mail Server Host", "127.0.0.1"), ("Mail Server Port", str(port)),
                           ("Standart GÖnderen Email Adresi", "rapor@ornek.com.tr")):
            db.execute("INSERT INTO CONFIG (PROGNAME, SECTIONSTR, KEYNAME, VALUESTR) VALUES ('ZEZA', 'MailServer', ?, ?)",
                       (key, value))
        db.commit()
    finally:
        db.close()


def reporting_tool(folder, exe, mail_port):
    set_mail_settings(folder, mail_port)
    for level in (0, 5):
        tool = j.start(exe, ["--level", str(level)], cwd=folder, name="rapor-%d" % level)
        main = tool.window("Raporlama Aracı")
        # Level 0 has no "Yetkilendirme", so no list form and no phone book.
        if level == 5:
            phone_book_and_sms(tool, "seviye %d" % level, ["Raporlama Aracı"])
            # The tree's "Çoğalt" asks for the copy's title.
            j.press_opening(j.enabled_button(main, "Çoğalt"))
            clone = tool.window("Rapor Çoğalt")
            look(clone, "Raporlama Aracı", "seviye %d" % level, "Tasarım → Çoğalt")
            close_with_escape(tool, clone)
            # The design window's "Sql Sihirbazı": the tables and views to build the
            # statement from.
            j.press_opening(j.find(main, pyatspi.ROLE_PUSH_BUTTON, "Rapor Düzenle"))
            design = j.wait_for("tasarım penceresi",
                                lambda: ([x for x in tool.windows()
                                          if x != main and j.name_of(x).startswith("Raporlama Aracı")] or [None])[0])
            # In a window of 1280 points it is the first command behind its group's "»".
            group = j.find(design, pyatspi.ROLE_TOOL_BAR, "Tasarım")
            if j.find_all(group, pyatspi.ROLE_PUSH_BUTTON, "Sql Sihirbazı"):
                j.press_opening(j.enabled_button(group, "Sql Sihirbazı"))
            else:
                hidden = [j.name_of(b) for b in j.find_all(group, pyatspi.ROLE_PUSH_BUTTON, visible=False)
                          if j.name_of(b) and not j.showing(b)]
                j.check(hidden[:1] == ["Sql Sihirbazı"], "\"»\" menüsü: %s" % hidden)
                before = x_windows(tool)
                j.click_at(j.find_all(group, pyatspi.ROLE_PUSH_BUTTON, "")[0])
                j.wait_for("\"»\" menüsü", lambda: x_windows(tool) - before)
                j.keys("Down", "Return")
            wizard = tool.window("Tablo/View Seç")
            look(wizard, "Raporlama Aracı", "seviye %d" % level, "Tasarım → Rapor Düzenle → Sql Sihirbazı")
            close_with_escape(tool, wizard)
            tool.stop()
            tool = j.start(exe, ["--level", str(level)], cwd=folder, name="rapor-%db" % level)
            main = tool.window("Raporlama Aracı")
            j.select_in_tree(main, "Stok Raporları", "Ürün Listesi")
        else:
            j.select_in_tree(main, "Stok Raporları", "Ürün Listesi")
            j.check(not j.find_all(main, pyatspi.ROLE_PUSH_BUTTON, "Yetkilendirme"),
                    "seviye 0 \"Yetkilendirme\" görüyor")
        # Alt+H over a window of the simple kind (the preview's mail window) opens the help.
        preview = j.product_list_grid(tool, main)
        j.press_opening(j.enabled_button(preview, "Mail Gönder"))
        mail = new_window(tool, ["Raporlama Aracı", "Ürün Listesi"])
        j.keys("alt+h")
        help_window = tool.window("Yardım")
        look(help_window, "Raporlama Aracı", "seviye %d" % level, "önizleme → Mail Gönder → Alt+H")
        j.press(j.enabled_button(help_window, "Kapat"))
        tool.window_gone(help_window)
        # The mail window given up: a mail without a recipient cannot go, and the box says so.
        j.press(j.enabled_button(mail, "Vazgeç"))
        tool.window_gone(mail)
        told = new_window(tool, ["Raporlama Aracı", "Ürün Listesi"])
        j.check(j.name_of(told) == "Zenkora Raporlama Aracı - Mesaj", "iletinin başlığı: \"%s\"" % j.name_of(told))
        look(told, "Raporlama Aracı", "seviye %d" % level, "önizleme → Mail Gönder → Vazgeç (ileti)")
        j.press(j.enabled_button(told, "Tamam"))
        tool.window_gone(told)
        tool.stop()


def add_first_user(folder):
    """The first user "S", level 5, without a password: he must give one at his login."""
    db = sqlite3.connect(os.path.join(folder, "DB", "ZENKORA.db"))
    try:
        db.execute("INSERT INTO [USER] (KODU, ADI, SIFRESI, YETKISI, GRUBU, YGRUBU) VALUES ('S', 'Sistem', '', 5, "
                   "'S', 0)")
        db.commit()
    finally:
        db.close()


def record_form(folder, exe):
    add_first_user(folder)
    p = j.start(exe, ["--kayit-formu"], cwd=folder, name="kayit")
    login = p.window(lambda t: t.endswith("Kullanıcı Girişi"))
    j.enter_text(j.find(login, pyatspi.ROLE_TEXT, what="kullanıcı kodu kutusu"), "S")
    j.press_opening(j.enabled_button(login, "Tamam"))
    told = p.window(lambda t: t.endswith("Mesaj"))
    j.check(j.name_of(told) == "Zenkora Liste Formu - Mesaj", "iletinin başlığı: \"%s\"" % j.name_of(told))
    look(told, "Liste Formu (--kayit-formu)", "S (seviye 5)", "ilk girişte şifresiz kullanıcı (ileti)")
    j.press(j.enabled_button(told, "Tamam"))
    change = p.window("Şifre Değiştirme")
    look(change, "Liste Formu (--kayit-formu)", "S (seviye 5)", "ilk girişte şifresiz kullanıcı")
    for box in j.find_all(change, pyatspi.ROLE_PASSWORD_TEXT)[1:]:
        j.focus(box)
        box.queryEditableText().setTextContents("YENI42")
    j.press_opening(j.enabled_button(change, "Değiştir"))
    sure = p.window(lambda t: t.endswith("Mesaj"))
    look(sure, "Liste Formu (--kayit-formu)", "S (seviye 5)", "Şifre Değiştirme → Değiştir (soru)")
    j.press_opening(j.enabled_button(sure, "Evet"))
    p.window_gone(change)
    done = p.window(lambda t: t.endswith("Mesaj"))
    j.press(j.enabled_button(done, "Tamam"))
    p.window_gone(done)

    form = p.window("Departmanlar")
    grid = j.find(form, pyatspi.ROLE_TABLE, what="departman listesi")
    j.wait_for("departmanlar", lambda: j.table_rows(grid) >= 2)
    program, user = "Liste Formu (--kayit-formu)", "S (seviye 5)"

    def menu_entry(entry, *moves):
        """An entry of the list's menu, after the system password (the demo company has
        none): the right click's pop-up menu is not on the accessibility bus, so the
        entry is reached with the keys."""
        before = x_windows(p)
        x, y, w, h = j.extents(grid)
        j.xdotool("mousemove", "--sync", str(x + w // 3), str(y + h // 3), "click", "3")
        j.wait_for("listenin menüsü", lambda: x_windows(p) - before)
        j.keys(*moves, "Return")
        ask = p.window("Lütfen Sistem Şifresini Giriniz")
        look(ask, program, user, "liste menüsü → " + entry)
        j.press(j.enabled_button(ask, "Tamam"))
        p.window_gone(ask)

    # The seventh entry, after the separator.
    menu_entry("Formda Gözükecek Alanları Seç", *(["Down"] * 7))
    columns = p.window("Kolon Dizayn")
    look(columns, program, user, "liste menüsü → Formda Gözükecek Alanları Seç → sistem şifresi")
    j.press(j.enabled_button(columns, "Vazgeç"))
    p.window_gone(columns)
    # The twelfth: what the form runs with, in a message.
    menu_entry("Aktif Parametreler", *(["Down"] * 12))
    told = p.window(lambda t: t.endswith("Mesaj"))
    look(told, program, user, "liste menüsü → Aktif Parametreler → sistem şifresi")
    j.press(j.enabled_button(told, "Tamam"))
    p.window_gone(told)
    # The last but one: the form's rights.
    menu_entry("Yetki Tanımları", "Up", "Up")
    rights = p.window("Yetki Tanımlama")
    look(rights, program, user, "liste menüsü → Yetki Tanımları → sistem şifresi")
    close_with_escape(p, rights)
    p.stop()


def list_print_preview(folder, exe):
    """The product list's "Gönder": the list's print preview at level 5; at level 0 the
    command is there but shut."""
    for level in (0, 5):
        p = j.start(exe, ["--level", str(level)], cwd=folder, name="liste-%d" % level)
        form = p.window("Stok Kartları")
        grid = j.find(form, pyatspi.ROLE_TABLE, what="stok listesi")
        j.wait_for("stok satırları", lambda: j.table_rows(grid) > 1)
        # A command with a menu beside it: not a plain push button in the tree.
        send = j.find(form, None, "Gönder")
        if level == 0:
            j.check(not send.getState().contains(pyatspi.STATE_ENABLED), "seviye 0 \"Gönder\" açık")
            p.stop()
            continue
        j.wait_for("\"Gönder\" açık", lambda: send.getState().contains(pyatspi.STATE_ENABLED))
        j.press_opening(send)
        preview = new_window(p, ["Stok Kartları"])
        look(preview, "Liste Formu", "seviye %d" % level, "Stok Kartları → Gönder")
        close_with_escape(p, preview)
        # The menu's sixth entry, "Listele": the output kind is asked first.
        send_menu_entry(p, form, 6)
        kind = p.window("Çıktı Türünü Seçiniz")
        look(kind, "Liste Formu", "seviye %d" % level, "Stok Kartları → Gönder ▸ Listele")
        j.press(j.enabled_button(kind, "Kapat"))
        p.window_gone(kind)
        p.stop()


def main():
    folder, exe = j.demo_folder("ordivex-report-tool")
    mail = SmtpAnswerer()
    try:
        reporting_tool(folder, exe, mail.port)
    finally:
        mail.stop()
    folder, exe = j.demo_folder("ordivex-grid-demo")
    list_print_preview(folder, exe)
    record_form(folder, exe)
    print("Bakılan pencereler (başlık | program | seviye | nasıl açıldı):")
    for line in walked:
        print("  " + line)


j.run(main)

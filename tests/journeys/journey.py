"""What every journey shares: the programs as processes on the private screen that
run-journey made, their windows found through the accessibility tree by role and
Turkish name, clicks through the controls' own actions, keys typed on the real
keyboard of the X server, and a picture of the screen when a journey fails (or, with
JOURNEY_SCREENSHOTS=DIR, at every journey's end).

Every wait is bound by what the screen shows and ends only after a generous limit:
the journeys run beside the whole test suite on a loaded machine."""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi

# Seconds a window, a control or a result may take to appear.
LIMIT = 120.0 * float(os.environ.get("JOURNEY_TIME_SCALE", "1"))
SCREEN_W, SCREEN_H = 1280, 800
BIN_DIR = os.environ.get("JOURNEY_BIN_DIR", "")


class JourneyFailure(AssertionError):
    pass


def check(condition, text):
    if not condition:
        raise JourneyFailure(text)


def wait_for(what, probe, limit=LIMIT):
    """Asks probe until it gives something true; a probe that raises (an object that
    went away while it was read) counts as not yet."""
    deadline = time.monotonic() + limit
    last = None
    while True:
        try:
            got = probe()
            if got:
                return got
        except Exception as e:  # noqa: BLE001 - a vanished object is "not yet"
            last = e
        if time.monotonic() > deadline:
            raise JourneyFailure("%d s gözlendi, gelmedi: %s%s" % (limit, what, " (%s)" % last if last else ""))
        time.sleep(0.15)


# --- The tree ---------------------------------------------------------------------

def name_of(acc):
    try:
        return acc.name or ""
    except Exception:  # noqa: BLE001
        return ""


def role_of(acc):
    try:
        return acc.getRole()
    except Exception:  # noqa: BLE001
        return None


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # noqa: BLE001
        return False


# Tables and lists hold a child per cell: a search for controls does not go into them.
_LEAF_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE}


def walk(acc, into_cells=False):
    """Every object under acc (acc first), depth first."""
    stack = [acc]
    while stack:
        a = stack.pop()
        yield a
        if not into_cells and a is not acc and role_of(a) in _LEAF_ROLES:
            continue
        try:
            n = a.childCount
        except Exception:  # noqa: BLE001
            continue
        kids = []
        for i in range(min(n, 2000)):
            try:
                c = a.getChildAtIndex(i)
            except Exception:  # noqa: BLE001
                c = None
            if c is not None:
                kids.append(c)
        stack.extend(reversed(kids))


def find_all(root, role=None, name=None, visible=True, into_cells=False):
    out = []
    for a in walk(root, into_cells):
        if role is not None and role_of(a) != role:
            continue
        if name is not None and (not name(name_of(a)) if callable(name) else name_of(a) != name):
            continue
        if visible and not showing(a):
            continue
        out.append(a)
    return out


def find(root, role=None, name=None, limit=LIMIT, what=None):
    """The first showing object of that role and name under root, waited for."""
    label = what or "%s \"%s\"" % (pyatspi.Role(role) if role is not None else "nesne", name)
    try:
        return wait_for(label, lambda: (find_all(root, role, name) or [None])[0], limit)
    except JourneyFailure as e:
        raise JourneyFailure("%s\nPencerede olanlar:\n%s" % (e, outline(root))) from None


def outline(root, limit=200):
    """Role, name and whether it shows, of the objects under root (for failures)."""
    lines = []
    for a in walk(root):
        lines.append("  %s \"%s\"%s" % (pyatspi.Role(role_of(a)) if role_of(a) is not None else "?", name_of(a),
                                         "" if showing(a) else " (görünmez)"))
        if len(lines) >= limit:
            break
    return "\n".join(lines)


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def do_action(acc, *names):
    """Runs the first of the named actions the object offers ("Press", "Toggle", ...)."""
    act = acc.queryAction()
    offered = [act.getName(i) for i in range(act.nActions)]
    for wanted in names:
        if wanted in offered:
            act.doAction(offered.index(wanted))
            return
    raise JourneyFailure("\"%s\" için %s yok; olanlar: %s" % (name_of(acc), "/".join(names), offered))


def press(acc):
    do_action(acc, "Press", "press", "click", "Toggle", "toggle")


def press_opening(acc):
    """Presses a button that opens a modal window. Its accessible action would only
    return once that window closed, so the button is clicked with the mouse; it must
    therefore lie on the screen, as for a person."""
    x, y, w, h = extents(acc)
    check(0 <= x and x + w <= SCREEN_W and 0 <= y and y + h <= SCREEN_H,
          "\"%s\" düğmesi ekranın dışında (%d,%d %dx%d)" % (name_of(acc), x, y, w, h))
    click_at(acc)


def focus(acc):
    wait_for("odak: %s" % name_of(acc), lambda: acc.queryComponent().grabFocus() or _focused(acc))


def _focused(acc):
    return acc.getState().contains(pyatspi.STATE_FOCUSED)


# --- The keyboard and the mouse: what the tree cannot reach -----------------------

def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=LIMIT)


def keys(*names):
    """Presses keys on the X server's keyboard ("Return", "Tab", "alt+r")."""
    xdotool("key", "--clearmodifiers", *names)


def type_text(text):
    """Types on the keyboard: for letters a keyboard has without a changed mapping."""
    xdotool("type", "--clearmodifiers", "--delay", "40", text)


def enter_text(acc, text):
    """Puts text in a box through its editable-text interface, as input methods do (a
    letter like "ö" typed by a synthetic keyboard under load is not always the letter
    the program gets), and waits until the box shows it; keys like Enter follow on
    the keyboard."""
    focus(acc)
    acc.queryEditableText().setTextContents(text)
    wait_for("kutuda \"%s\"" % text, lambda: acc.queryText().getText(0, -1) == text)
    # A key pressed and taken back: the box knows a person edited it, as after typing.
    keys("End", "space", "BackSpace")
    wait_for("kutuda yine \"%s\"" % text, lambda: acc.queryText().getText(0, -1) == text)


def _move_to(x, y):
    """The pointer to x, y; "--sync" waits for it to move, so it is not asked for when
    the pointer stands there already (as over a button clicked before)."""
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True,
                           timeout=LIMIT).stdout
    if "X=%d\n" % x in where and "Y=%d\n" % y in where:
        return
    xdotool("mousemove", "--sync", str(x), str(y))


def click_at(acc):
    x, y, w, h = extents(acc)
    _move_to(x + w // 2, y + h // 2)
    xdotool("click", "1")


def double_click_at(acc):
    x, y, w, h = extents(acc)
    _move_to(x + w // 2, y + h // 2)
    xdotool("click", "--repeat", "2", "--delay", "80", "1")


def drag_to(acc, x, y):
    """Drags acc with the mouse and drops it at x, y of the screen, moving in steps as a
    hand does (a drag starts only after the pointer has moved a little while pressed)."""
    sx, sy, sw, sh = extents(acc)
    sx, sy = sx + sw // 2, sy + sh // 2
    xdotool("mousemove", "--sync", str(sx), str(sy), "mousedown", "1")
    steps = 12
    for i in range(1, steps + 1):
        time.sleep(0.05)
        xdotool("mousemove", "--sync", str(sx + (x - sx) * i // steps), str(sy + (y - sy) * i // steps))
    time.sleep(0.2)
    xdotool("mousemove", "--sync", str(x + 1), str(y + 1))
    time.sleep(0.2)
    xdotool("mouseup", "1")


# --- Trees ----------------------------------------------------------------------------------

def tree_item(window, name):
    """The showing item of a tree in window with that text."""
    return (find_all(window, pyatspi.ROLE_TREE_ITEM, name, into_cells=True) or
            find_all(window, pyatspi.ROLE_TABLE_CELL, name, into_cells=True) or [None])[0]


def select_in_tree(window, folder, name):
    """Opens folder in the tree with a click and the Right key and selects name in it
    with a click; the selected item."""
    click_at(wait_for("ağaçta \"%s\"" % folder, lambda: tree_item(window, folder)))
    keys("Right")
    item = wait_for("ağaçta \"%s\"" % name, lambda: tree_item(window, name))
    click_at(item)
    wait_for("\"%s\" seçili" % name, lambda: item.getState().contains(pyatspi.STATE_SELECTED))
    return item


def enabled_button(window, name):
    """The first showing, enabled push button of that name (a window may hold several)."""
    return wait_for("\"%s\" düğmesi" % name,
                    lambda: [b for b in find_all(window, pyatspi.ROLE_PUSH_BUTTON, name)
                             if b.getState().contains(pyatspi.STATE_ENABLED)][0])


# --- Tables -------------------------------------------------------------------------

def table_rows(table):
    return table.queryTable().nRows


def table_headers(table):
    t = table.queryTable()
    out = []
    for c in range(t.nColumns):
        h = t.getColumnHeader(c)
        out.append(name_of(h) if h is not None else t.getColumnDescription(c))
    return out


def table_cell(table, row, col):
    t = table.queryTable()
    cell = t.getAccessibleAt(row, col)
    if cell is None:
        return ""
    try:
        return cell.queryText().getText(0, -1)
    except NotImplementedError:
        return name_of(cell)


def column_index(table, *headers):
    """The column headed by the first of headers the table has."""
    heads = table_headers(table)
    for h in headers:
        if h in heads:
            return heads.index(h)
    raise JourneyFailure("%s sütunu yok: %s" % ("/".join(headers), heads))


def column_values(table, *headers):
    c = column_index(table, *headers)
    return [table_cell(table, r, c) for r in range(table_rows(table))]


def text_under(window, heading):
    """The showing text box in heading's column (a label or a column header) nearest to
    it, above or below: the box a person types into for that column."""
    hx, hy, hw, hh = extents(heading)
    best = None
    for t in find_all(window, pyatspi.ROLE_TEXT):
        x, y, w, h = extents(t)
        # A box across several columns (a free condition line) is no column's box.
        if w <= 0 or h <= 0 or x > hx + hw or x + w < hx or w > 4 * max(hw, 40):
            continue
        centre = x + w // 2
        if centre < hx or centre > hx + hw:
            continue
        distance = abs((y + h // 2) - (hy + hh // 2))
        if best is None or distance < best[0]:
            best = (distance, t)
    return best[1] if best else None


# --- Programs -------------------------------------------------------------------------

class Program:
    """A real program started as a process on the journey's screen."""

    def __init__(self, exe, args=(), cwd=None, env=None, name=None):
        self.name = name or os.path.basename(exe)
        self.cwd = cwd  # the folder it runs in (a demo company's)
        self.log_path = os.path.join(os.environ.get("JOURNEY_WORK", tempfile.gettempdir()), self.name + ".log")
        self.log = open(self.log_path, "wb")
        e = dict(os.environ)
        e.update(env or {})
        self.proc = subprocess.Popen([exe, *args], cwd=cwd, env=e, stdout=self.log, stderr=subprocess.STDOUT)
        self._app = None

    def app(self):
        """The program's application object on the accessibility bus."""
        if self._app is None:
            def probe():
                check(self.proc.poll() is None, "%s bitti (çıkış %s):\n%s" % (self.name, self.proc.returncode, self.output()))
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    a = desktop.getChildAtIndex(i)
                    if a is not None and a.get_process_id() == self.proc.pid:
                        return a
                return None
            self._app = wait_for("%s uygulaması erişilebilirlik ağacında" % self.name, probe)
        return self._app

    def windows(self):
        app = self.app()
        out = []
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and showing(w):
                out.append(w)
        return out

    def window(self, title, limit=LIMIT):
        """The showing top-level window whose title is title (or passes title(text))."""
        def probe():
            check(self.proc.poll() is None, "%s bitti (çıkış %s):\n%s" % (self.name, self.proc.returncode, self.output()))
            for w in self.windows():
                n = name_of(w)
                if (title(n) if callable(title) else n == title):
                    return w
            return None
        return wait_for("\"%s\" penceresi" % (title if not callable(title) else "?"), probe, limit)

    def window_gone(self, window, limit=LIMIT):
        wait_for("\"%s\" penceresinin kapanması" % name_of(window), lambda: not showing(window), limit)

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")[-4000:]

    def stop(self):
        end_process(self.proc)
        self.log.close()


def end_process(proc):
    """Asks a process to end, and kills it when it does not within 30 seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def demo_folder(program_name):
    """A fresh demo company built by the demo builder, the program and the engine's
    extension copied beside it (as scripts/run-grid-demo and run-report-tool do)."""
    folder = tempfile.mkdtemp(prefix="demo.", dir=os.environ.get("JOURNEY_WORK"))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    made = subprocess.run([os.path.join(BIN_DIR, "ordivex-demo-setup"), folder], env=env, timeout=600,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(made.returncode == 0, "demo kurulamadı:\n%s" % made.stdout.decode("utf-8", "replace"))
    for f in (program_name, "ordivex-sqlite.so"):
        shutil.copy2(os.path.join(BIN_DIR, f), folder)
    return folder, os.path.join(folder, program_name)


def report_tool_over_product_list(command):
    """The reporting tool over a fresh demo company at user level 5, "Ürün Listesi"
    selected in its tree and command pressed on it; the program and its main window."""
    folder, exe = demo_folder("ordivex-report-tool")
    p = start(exe, ["--level", "5"], cwd=folder)
    window = p.window("Raporlama Aracı")
    select_in_tree(window, "Stok Raporları", "Ürün Listesi")
    press_opening(enabled_button(window, command))
    return p, window


def product_list_grid(tool, window):
    """From the reporting tool's window (its "Ürün Listesi" selected): "Raporla", the
    list output in "Raporu Yenile", its "Raporla", and the dialog closed with "Kapat";
    the report's window ("Ürün Listesi" on its grid page)."""
    press_opening(enabled_button(window, "Raporla"))
    dialog = tool.window("Raporu Yenile")
    press(find(dialog, pyatspi.ROLE_RADIO_BUTTON, "1- Liste (Grid)"))
    press(enabled_button(dialog, "Raporla"))
    preview = tool.window("Ürün Listesi")
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    tool.window_gone(dialog)
    return preview


def demo_database(folder, name):
    """A database of the demo company ("ZENKORA.db", the report store "ZOZIDEDORE.db"),
    with the program's Turkish collation of texts."""
    db = sqlite3.connect(os.path.join(folder, "DB", name))
    db.create_collation("TRCI", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    return db


def fill_criterion(dialog, field_name, first, last=None):
    """The first criteria row of "Raporu Yenile": field_name typed into its field box,
    first into the box under "İlk Değer" and, when given, last under "Son Değer"."""
    field = find(dialog, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="ilk satırın alan kutusu")
    focus(field)
    type_text(field_name)
    wait_for("ilk satırda %s" % field_name, lambda: name_of(field) == field_name or
             field_name in [name_of(c) for c in find_all(field, None, None)])
    for heading, value in (("İlk Değer", first), ("Son Değer", last)):
        if value is None:
            continue
        label = find(dialog, pyatspi.ROLE_LABEL, heading)
        enter_text(wait_for("\"%s\" altında bir giriş kutusu" % heading, lambda: text_under(dialog, label)), value)


# --- Pictures and the run -------------------------------------------------------------

def screenshot(label):
    folder = os.environ.get("JOURNEY_SCREENSHOTS") or os.getcwd()
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, label + ".png")
    try:
        subprocess.run(["import", "-window", "root", "-display", os.environ["DISPLAY"], path], check=True,
                       timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("Ekran resmi: %s" % path)
    except Exception as e:  # noqa: BLE001
        print("Ekran resmi alınamadı: %s" % e)


_programs = []


def start(exe, args=(), **kw):
    p = Program(exe, args, **kw)
    _programs.append(p)
    return p


def run(journey):
    """Runs journey() and exits with its outcome; a failure leaves a picture."""
    label = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    rc = 0
    try:
        journey()
        print("%s: geçti" % label)
    except SystemExit as e:  # a journey that cannot run here says so with its code
        rc = e.code if isinstance(e.code, int) else 1
    except BaseException:  # noqa: BLE001
        traceback.print_exc()
        screenshot(label + "-hata")
        for p in _programs:
            print("--- %s çıktısı:\n%s" % (p.name, p.output()))
        rc = 1
    if rc == 0 and os.environ.get("JOURNEY_SCREENSHOTS"):
        screenshot(label + "-son")
    for p in _programs:
        p.stop()
    sys.exit(rc)


# --- Looks: size and language ------------------------------------------------------------

def check_fits(window):
    """The window lies on the 1280x800 screen and no button of it lies outside it."""
    x, y, w, h = extents(window)
    title = name_of(window)
    problems = []
    if x < 0 or y < 0 or x + w > SCREEN_W or y + h > SCREEN_H:
        problems.append("\"%s\" ekrana sığmıyor: %dx%d, %d,%d" % (title, w, h, x, y))
    for b in find_all(window, pyatspi.ROLE_PUSH_BUTTON):
        bx, by, bw, bh = extents(b)
        if bw <= 0 or bh <= 0:
            continue
        if bx < x or by < y or bx + bw > x + w or by + bh > y + h or bx + bw > SCREEN_W or by + bh > SCREEN_H:
            problems.append("\"%s\" düğmesi \"%s\" pencerenin ya da ekranın dışında (%d,%d %dx%d)" %
                            (title, name_of(b), bx, by, bw, bh))
    return problems


# Words of the program's own that would be English on screen; a foreign library's
# error quoted inside a Turkish message is not looked at (its texts are long).
ENGLISH = {"page", "width", "whole", "first", "last", "next", "previous", "prior", "zoom", "print", "export",
           "save", "open", "close", "cancel", "yes", "error", "warning", "message", "file", "true", "false",
           "find", "search", "ok", "apply", "help", "settings", "report", "filter", "delete", "edit", "insert",
           "refresh", "loading", "untitled", "select", "none", "all", "name", "value", "is", "the", "of", "in",
           "database", "operations", "params", "show", "create", "user", "password", "button", "new", "prior",
           "login", "please", "different", "wrong", "checked", "now", "logged", "branches"}
# Names of products stand as they are in any language.
PRODUCTS = ("Fast-Report", "FastReport", "SQL Server", "Excel", "Zenkora", "Dorsa", "CUPS")


def english_words(window):
    """(object, text) of every short text on the window that has English words in it."""
    import re
    found = []
    for a in walk(window):
        if not showing(a):
            continue
        texts = [name_of(a)]
        try:
            texts.append(a.description or "")
        except Exception:  # noqa: BLE001
            pass
        for t in texts:
            # A statement the form shows of its list is SQL, not English.
            if not t or len(t) > 120 or re.match(r"\s*SELECT\s", t):
                continue
            shown = t
            for product in PRODUCTS:
                t = t.replace(product, " ")
            # Whole words only: "İçin" holds no English "in".
            words = {w.lower() for w in re.findall(r"[^\W\d_]+", t) if w.isascii()}
            if words & ENGLISH:
                found.append("%s: \"%s\"" % (pyatspi.Role(role_of(a)) if role_of(a) is not None else "?", shown))
    return found


def title_bar_text(window):
    """The text the window manager was given for the window's title bar (the window's
    title and, after it, the program's name), or None when the window is not found."""
    import re
    pattern = "^%s( \u2014 .*)?$" % re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", name_of(window))
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], capture_output=True,
                         text=True, timeout=LIMIT).stdout.split()
    for i in ids:
        out = subprocess.run(["xprop", "-id", i, "_NET_WM_NAME"], capture_output=True, text=True,
                             timeout=LIMIT).stdout
        if "=" in out:
            return out.split("=", 1)[1].strip()[1:-1].replace('\\"', '"')
    return None


def check_title(window):
    """The whole title fits the title bar: openbox elides a title wider than the bar
    less its icon and buttons. Measured for openbox's title face (bold sans, 8 pt at
    96 dpi: at most about 7 px a letter)."""
    text = title_bar_text(window)
    if not text:
        return []
    x, y, w, h = extents(window)
    needed = 7 * len(text) + 3 * 22 + 16   # the letters, the icon and buttons, the margins
    if w < needed:
        return ["\"%s\" başlığı %d px genişlikte pencereye sığmıyor (%d px gerekir)" % (text, w, needed)]
    return []


def check_looks(window):
    """The window fits the screen with all its buttons and its whole title, and shows
    no English word of the program's own."""
    problems = check_fits(window) + check_title(window) + ["İngilizce: %s" % w for w in english_words(window)]
    check(not problems, "\"%s\": %s" % (name_of(window), "; ".join(problems)))


# --- A private printer server ----------------------------------------------------------------

class PrivateCups:
    """A CUPS server of the journey's own (never the system's) on a Unix socket in the
    journey's folder, with one raw queue per name whose device is a listener on a free
    port of 127.0.0.1 that keeps each job's bytes. Needs root (cupsd runs its backends
    as lp); unavailable() says why it cannot run."""

    @staticmethod
    def unavailable():
        if not os.path.exists("/usr/sbin/cupsd"):
            return "cupsd kurulu değil"
        if os.geteuid() != 0:
            return "özel CUPS sunucusu root ister"
        return ""

    def __init__(self, queues):
        import socket
        import threading
        # Not in the journey's own folder: the lp user of the backends must reach it.
        self.dir = tempfile.mkdtemp(prefix="ordivex-journey-cups.")
        os.chmod(self.dir, 0o755)
        d = self.dir
        for sub in ("conf", "spool/tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        for sub in ("spool", "spool/tmp", "cache"):
            shutil.chown(os.path.join(d, sub), "root", "lp")
            os.chmod(os.path.join(d, sub), 0o770)
        with open(os.path.join(d, "conf/cups-files.conf"), "w") as f:
            f.write("ServerRoot {d}/conf\nRequestRoot {d}/spool\nCacheDir {d}/cache\nStateDir {d}/state\n"
                    "TempDir {d}/spool/tmp\nAccessLog {d}/log/access_log\nErrorLog {d}/log/error_log\n"
                    "PageLog {d}/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                    "User lp\nGroup lp\nSystemGroup root\n".format(d=d))
        with open(os.path.join(d, "conf/cupsd.conf"), "w") as f:
            f.write("Listen {d}/cups.sock\nBrowsing No\nWebInterface No\nLogLevel warn\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n".format(d=d))
        self.socket_path = os.path.join(d, "cups.sock")
        self.env = {"CUPS_SERVER": self.socket_path}
        self.cupsd = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", os.path.join(d, "conf/cupsd.conf"),
                                       "-s", os.path.join(d, "conf/cups-files.conf")],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, **self.env)
        wait_for("özel CUPS sunucusu", lambda: subprocess.run(["lpstat", "-r"], env=env, capture_output=True,
                                                              timeout=LIMIT).returncode == 0)
        self.jobs = {q: [] for q in queues}
        self._lock = threading.Lock()
        for q in queues:
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            s.listen(8)
            threading.Thread(target=self._serve, args=(q, s), daemon=True).start()
            # A server that just answered may still refuse its first administration.
            add = ["lpadmin", "-p", q, "-v", "socket://127.0.0.1:%d" % s.getsockname()[1], "-E"]
            wait_for("kuyruk %s" % q, lambda: subprocess.run(add, env=env, capture_output=True,
                                                              timeout=LIMIT).returncode == 0)

    def _serve(self, queue, listener):
        while True:
            conn, _ = listener.accept()
            data = b""
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
            conn.close()
            with self._lock:
                self.jobs[queue].append(data)

    def received(self, queue):
        with self._lock:
            return list(self.jobs[queue])

    def stop(self):
        end_process(self.cupsd)
        shutil.rmtree(self.dir, ignore_errors=True)

"""Prints the accessibility tree of a program's windows (a tool for writing journeys):
    run-journey dump_tree.py PROGRAM [ARGS...]   (a demo folder is built for it)"""
import sys
import time

import pyatspi

import journey as j


def main():
    folder, exe = j.demo_folder(sys.argv[1])
    p = j.start(exe, sys.argv[2:], cwd=folder)
    j.wait_for("bir pencere", p.windows)
    time.sleep(3)
    for w in p.windows():
        for a in j.walk(w):
            depth = 0
            x = a
            while x is not None and x != w and depth < 30:
                x = x.parent
                depth += 1
            try:
                ext = j.extents(a)
            except Exception:
                ext = ()
            print("%s%s \"%s\" %s" % ("  " * depth, pyatspi.Role(j.role_of(a)), j.name_of(a), ext))


j.run(main)

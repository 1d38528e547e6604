#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# accessible_names.py APPLICATION: what a screen reader finds in the application's windows
# through AT-SPI. Prints one line per object, "role|name", indented by depth; exits 1 when a
# control that takes the focus has no name or shares its name with another control of its
# window (the parts of a combo box count as the box), 3 when the application is not found.
import sys
import time

import pyatspi


def find_application(name, tries=100):
    for _ in range(tries):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name and app.name.lower() == name:
                return app
        time.sleep(0.1)
    return None


def walk(node, depth, in_combo, names, faults):
    role = node.getRoleName()
    print("%s%s|%s" % ("  " * depth, role, node.name))
    if node.getState().contains(pyatspi.STATE_FOCUSABLE) and not in_combo:
        if not node.name:
            faults.append("a %s has no name" % role)
        elif node.name in names:
            faults.append("two controls are named '%s'" % node.name)
        names.add(node.name)
    for child in node:
        if child is not None:
            walk(child, depth + 1, in_combo or role == "combo box", names, faults)


def main():
    app = find_application(sys.argv[1])
    if app is None:
        print("no application '%s' on the accessibility bus" % sys.argv[1], file=sys.stderr)
        return 3
    faults = []
    for window in app:
        walk(window, 0, False, set(), faults)
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


sys.exit(main())

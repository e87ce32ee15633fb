"""The picker as a screen reader sees it over AT-SPI: finds the application, the tree's items
and their states, drives the window with real keys (xdotool) and waits for the events they
must cause, reads the find field and presses OK through its accessible action.
    picker_a11y.py PICKER OUT ERR picker-options...
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

picker, out_path, err_path = sys.argv[1:4]
args = sys.argv[4:]
events = []


def fail(why):
    sys.stderr.write("FAIL: %s\n" % why)
    sys.stderr.write("events: %s\n" % [(e.type, name_of(e.source), e.detail1) for e in events])
    proc.kill()
    sys.exit(1)


def name_of(o):
    try:
        return o.name
    except Exception:
        return None


def pump(seconds):
    end = time.time() + seconds
    ctx = GLib.MainContext.default()
    while time.time() < end:
        while ctx.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(what, test, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        for e in events:
            if test(e):
                return e
        pump(0.05)
    fail("no event: " + what)


def key(*keys):
    subprocess.run(["xdotool", "key", "--window", window] + list(keys), check=True)


def states(o):
    s = o.getState()
    return {n for n, st in [("expandable", pyatspi.STATE_EXPANDABLE),
                            ("expanded", pyatspi.STATE_EXPANDED),
                            ("selected", pyatspi.STATE_SELECTED),
                            ("focused", pyatspi.STATE_FOCUSED),
                            ("enabled", pyatspi.STATE_ENABLED)] if s.contains(st)}


def find_role(o, role):
    if o.getRole() == role:
        return [o]
    found = []
    for i in range(o.childCount):
        found += find_role(o.getChildAtIndex(i), role)
    return found


def item_named(tree, name):
    for i in range(tree.childCount):
        c = tree.getChildAtIndex(i)
        if c.name == name:
            return i, c
    fail("no item " + name)


def do_action(o, name):
    a = o.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == name:
            return a.doAction(i)
    fail("no action %s on %s" % (name, o.name))


out = open(out_path, "w")
err = open(err_path, "w")
proc = subprocess.Popen([picker] + args, stdout=out, stderr=err)
pyatspi.Registry.registerEventListener(
    events.append, "object:state-changed:focused", "object:state-changed:selected",
    "object:state-changed:expanded", "object:children-changed", "object:text-changed",
    "object:selection-changed", "focus:")

app = None
end = time.time() + 20
while app is None and time.time() < end:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "vesdir-pick":
            app = a
    pump(0.1)
if app is None:
    fail("the picker's application is not on the desktop")
frame = app.getChildAtIndex(0)
if frame.getRole() != pyatspi.ROLE_FRAME or frame.name != "Select objects":
    fail("frame: %s %r" % (frame.getRoleName(), frame.name))
end = time.time() + 10
while time.time() < end and "ready" not in open(err_path).read():
    pump(0.1)

trees = find_role(frame, pyatspi.ROLE_TREE)
if len(trees) != 1:
    fail("trees: %d" % len(trees))
tree = trees[0]
buttons = {b.name: b for b in find_role(frame, pyatspi.ROLE_PUSH_BUTTON)}
for label in ("OK", "Cancel", "Everywhere"):
    if label not in buttons:
        fail("no button %s: %s" % (label, list(buttons)))
if len(find_role(frame, pyatspi.ROLE_LABEL)) != 1:
    fail("no status label")

# The start: Sales open and selected, with the focus; Alice a user below it.
sales_line, sales = item_named(tree, "Sales")
alice_line, alice = item_named(tree, "Alice")
expect = [(sales, {"expandable", "expanded", "selected", "enabled"},
           "Organizational Unit", "3"),
          (alice, {"enabled"}, "User", "4")]
for o, st, description, level in expect:
    if states(o) - {"focused"} != st:
        fail("%s: states %s, not %s" % (o.name, states(o), st))
    if o.description != description or o.getAttributes() != ["level:" + level]:
        fail("%s: %r %r" % (o.name, o.description, o.getAttributes()))

# Down: the focus and the selection move to the next line.
windows = subprocess.run(["xdotool", "search", "--pid", str(proc.pid)], capture_output=True,
                         text=True).stdout.split()
if not windows:
    fail("no X window")
window = windows[-1]
subprocess.run(["xdotool", "windowfocus", "--sync", window])
pump(0.3)
# The tree takes the focus as a screen reader gives it, and Sales is made its current line.
tree.queryComponent().grabFocus()
already = "focused" in states(sales)
do_action(sales, "select")
if not already:
    wait_for("focus on Sales", lambda e: e.type == "object:state-changed:focused" and
             e.detail1 == 1 and name_of(e.source) == "Sales")
pump(0.3)
if "focused" not in states(sales):
    fail("Sales has no focus")
next_name = tree.getChildAtIndex(sales_line + 1).name
del events[:]
key("Down")
wait_for("focus on " + next_name, lambda e: e.type == "object:state-changed:focused" and
         e.detail1 == 1 and name_of(e.source) == next_name)
wait_for("selected " + next_name, lambda e: e.type == "object:state-changed:selected" and
         e.detail1 == 1 and name_of(e.source) == next_name)
wait_for("Sales not selected", lambda e: e.type == "object:state-changed:selected" and
         e.detail1 == 0 and name_of(e.source) == "Sales")

# Down to the first unit below Sales, and keypad + opens it: expanded, and its lines added.
unit = None
for i in range(sales_line + 1, tree.childCount):
    if "expandable" in states(tree.getChildAtIndex(i)):
        unit = i
        break
if unit is None:
    fail("no unit below Sales")
unit_name = tree.getChildAtIndex(unit).name
for _ in range(unit - sales_line - 1):
    key("Down")
wait_for("focus on " + unit_name, lambda e: e.type == "object:state-changed:focused" and
         e.detail1 == 1 and name_of(e.source) == unit_name)
count = tree.childCount
del events[:]
key("KP_Add")
wait_for("expanded " + unit_name, lambda e: e.type == "object:state-changed:expanded" and
         e.detail1 == 1 and name_of(e.source) == unit_name)
wait_for("lines added", lambda e: e.type == "object:children-changed:add" and
         e.detail1 == unit + 1)
if tree.childCount <= count or "expanded" not in states(tree.getChildAtIndex(unit)):
    fail("%s not open: %d lines" % (unit_name, tree.childCount))

# The find field: what is typed is its text, and each character is told.
field = find_role(frame, pyatspi.ROLE_ENTRY)[0]
del events[:]
key("ctrl+f")
wait_for("focus on the field", lambda e: e.type == "object:state-changed:focused" and
         e.detail1 == 1 and e.source.getRole() == pyatspi.ROLE_ENTRY)
subprocess.run(["xdotool", "type", "--window", window, "--delay", "50", "ali"], check=True)
wait_for("typed", lambda e: e.type == "object:text-changed:insert" and e.any_data == "i")
text = field.queryText()
if text.getText(0, -1) != "ali" or text.caretOffset != 3:
    fail("field: %r caret %d" % (text.getText(0, -1), text.caretOffset))

# Alice selected through her item's action, then OK through the button's: her name is picked.
alice_line, alice = item_named(tree, "Alice")
del events[:]
do_action(alice, "select")
wait_for("Alice selected", lambda e: e.type == "object:state-changed:selected" and
         e.detail1 == 1 and name_of(e.source) == "Alice")
do_action(buttons["OK"], "press")
try:
    rc = proc.wait(10)
except subprocess.TimeoutExpired:
    fail("OK did not end the picker")
picked = open(out_path).read()
if rc != 0 or picked != "Alice.Sales.Acme\n":
    fail("exit %d, picked %r" % (rc, picked))

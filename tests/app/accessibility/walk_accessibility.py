#!/usr/bin/python3
"""Walks Velmo's accessibility tree as a screen reader reads it (AT-SPI on Linux).

Starts Xvfb, the accessibility bus, fleetsim and the program, then reads the tree of the
login screen, signs in through it, reads the home screen (the console), its settings menu and
its strip of unanswered alarms, chooses a unit in the fleet pane, reads the home screen with
the unit's panel, opens "Todos los datos" and reads the details screen, goes back and opens the
unit's edit form and reads it. Everything is done through the accessibility tree (a press is
the control's "Press" action, text is typed by the accessibility registry), as an assistive
technology does it. Every control a user
can act on (buttons, fields, check boxes, tabs, list items, menu items) that is showing must
have a name; the test fails listing the ones that have none.

Run by CTest (tests/app/CMakeLists.txt) inside scripts/test's D-Bus session:
  walk_accessibility.py --app build/asan/src/app/velmo --fleetsim build/asan/tools/fleetsim/fleetsim
"""

import argparse
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import json
import urllib.request

import pyatspi

# What a user acts on. A scroll bar is left out: it belongs to the named list or pane it scrolls.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK, pyatspi.ROLE_LIST_ITEM,
}


def log(*parts):
    print("accessibility:", *parts, flush=True)


def free_display():
    for n in range(120, 220):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return f":{n}"
    raise RuntimeError("no free X display")


def wait_for(what, check, timeout=30.0, step=0.2):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = check()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(step)
    raise TimeoutError(f"timed out waiting for {what}")


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    """Every showing node under node, node included."""
    if node is None or depth > 60:
        return
    if depth > 0 and not showing(node):
        return
    yield node
    for child in children(node):
        yield from walk(child, depth + 1)


def find(root, role=None, name=None, contains=None):
    for node in walk(root):
        try:
            if role is not None and node.getRole() != role:
                continue
            if name is not None and node.name != name:
                continue
            if contains is not None and contains not in (node.name or ""):
                continue
            return node
        except Exception:
            continue
    return None


def unnamed_controls(root):
    out = []
    for node in walk(root):
        try:
            role = node.getRole()
            name = (node.name or "").strip()
            # Qt Quick gives a password field no name: its description, or the label it holds,
            # is what a screen reader announces.
            if role == pyatspi.ROLE_PASSWORD_TEXT and not name:
                name = (node.description or "").strip() or next(
                    (c.name for c in children(node) if c.getRole() == pyatspi.ROLE_LABEL
                     and (c.name or "").strip()), "")
            parent = node.parent
            # A combo box shows its choice in a text of its own, named by the combo box.
            if role == pyatspi.ROLE_TEXT and parent and parent.getRole() == pyatspi.ROLE_COMBO_BOX:
                continue
            if role in INTERACTIVE and not name:
                out.append(f"{node.getRoleName()} under {parent.getRoleName() if parent else '?'}"
                           f" \"{parent.name if parent else ''}\"")
        except Exception:
            continue
    return out


def dump(root, limit=250):
    """The showing tree as role and name, one node a line (printed when a step fails)."""
    lines = []

    def visit(node, depth):
        if len(lines) >= limit or node is None or (depth > 0 and not showing(node)):
            return
        try:
            lines.append("  " * depth + f"{node.getRoleName()} \"{node.name}\""
                         + (f" ({node.description})" if node.description else ""))
        except Exception:
            return
        for child in children(node):
            visit(child, depth + 1)
    visit(root, 0)
    return "\n".join(lines)


def press(node):
    """The control's press action, as a screen reader's "activate" does."""
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "click", "toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    raise RuntimeError(f"{node.getRoleName()} \"{node.name}\" offers no press: {names}")


def set_text(node, text):
    """Types into a field as the keyboard does: the field takes the focus, the accessibility
    registry sends the keys (Qt Quick's fields offer no editable-text interface)."""
    node.queryComponent().grabFocus()
    time.sleep(0.3)
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.3)


def main():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("accessibility: needs a D-Bus session (scripts/test gives one); skipped")
        return 77
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--fleetsim", required=True)
    args = parser.parse_args()

    box = tempfile.mkdtemp(prefix="velmo-a11y.")
    processes = []

    def start(cmd, env=None, out=None):
        p = subprocess.Popen(cmd, env=env, stdout=out or subprocess.DEVNULL,
                             stderr=subprocess.STDOUT, start_new_session=True)
        processes.append(p)
        return p

    failures = []
    app = None
    try:
        display = free_display()
        start(["Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"])
        wait_for("the X display", lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), 10)
        # The accessibility bus of this D-Bus session (its registry starts with it).
        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        env = dict(os.environ, DISPLAY=display)
        start([launcher, "--launch-immediately"], env=env)

        email, password = "a11y@velmo.test", secrets.token_hex(8)
        fleet_log = open(os.path.join(box, "fleetsim.out"), "w+")
        start([args.fleetsim, "--port", "0", "--account", f"{email}:{password}",
               "--devices", "12", "--rate", "4"], out=fleet_log)

        def fleet_url():
            fleet_log.seek(0)
            for line in fleet_log:
                if "listening on" in line:
                    return line.split("listening on", 1)[1].strip()
            return None
        url = wait_for("fleetsim", fleet_url, 30)

        home = os.path.join(box, "home")
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "velmo"))
        with open(os.path.join(config, "velmo", ".env"), "w") as f:
            # No tiles: a loopback port where nothing listens.
            f.write(f"API_URL={url}\nAPP_NAME=Velmo\n"
                    "TILE_SERVER_URL=http://127.0.0.1:1/tiles/{z}/{x}/{y}.png\n")
        runtime = os.path.join(box, "run")
        os.makedirs(runtime, mode=0o700)
        app_env = dict(env, HOME=home, XDG_CONFIG_HOME=config,
                       XDG_CACHE_HOME=os.path.join(home, ".cache"),
                       XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                       XDG_RUNTIME_DIR=runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
                       QT_QUICK_BACKEND="software")
        app_log = open(os.path.join(box, "app.log"), "w")
        start([args.app], env=app_env, out=app_log)

        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in children(desktop):
                if app is not None and (app.name or "").lower().startswith("velmo"):
                    return app
            return None
        app = wait_for("the program on the accessibility bus", application, 60)
        log("found", app.name)

        def screen(name, root):
            missing = unnamed_controls(root)
            log(f"{name}: {sum(1 for _ in walk(root))} nodes, {len(missing)} unnamed controls")
            for m in missing:
                failures.append(f"{name}: {m}")

        # The login screen.
        email_field = wait_for("the login form", lambda: find(app, pyatspi.ROLE_TEXT,
                                                              name="Usuario"), 60)
        screen("login", app)
        set_text(email_field, email)
        password_field = wait_for("the password field",
                                  lambda: find(app, pyatspi.ROLE_PASSWORD_TEXT), 10)
        set_text(password_field, password)
        # Enter in the password field signs in, as it does from the keyboard.
        pyatspi.Registry.generateKeyboardEvent(0xFF0D, None, pyatspi.KEY_SYM)  # Return

        # The home screen: the console with its fleet pane.
        units = wait_for("the fleet pane's list",
                         lambda: find(app, pyatspi.ROLE_LIST, name="Unidades de la flota"), 60)
        wait_for("a unit in the pane", lambda: find(units, pyatspi.ROLE_LIST_ITEM,
                                                    contains="hace"), 30)
        screen("home", app)
        press(wait_for("the settings button",
                       lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name="Ajustes"), 10))
        wait_for("the settings menu",
                 lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name="Vista compacta"), 10)
        screen("home's settings menu", app)
        press(find(app, pyatspi.ROLE_PUSH_BUTTON, name="Cerrar"))
        # A critical alarm: the strip of unanswered alarms.
        request = urllib.request.Request(
            f"{url}/fleetsim/devices/1/events", method="POST",
            data=json.dumps({"type": "alarm", "alarm": "sos"}).encode(),
            headers={"Content-Type": "application/json"})
        urllib.request.urlopen(request, timeout=10).read()
        wait_for("the alarm strip", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON,
                                                 contains="Atender la alarma"), 30)
        screen("home with an alarm", app)

        # A unit chosen: its panel docks at the right.
        unit = find(units, pyatspi.ROLE_LIST_ITEM, contains="hace")
        press(unit)
        details = wait_for("the unit's panel", lambda: find(
            app, pyatspi.ROLE_PUSH_BUTTON, name="Todos los datos"), 30)
        screen("home with a unit", app)

        # The unit's screens: all its data, then its edit form.
        press(details)
        wait_for("the details screen", lambda: find(app, contains="Información del dispositivo"),
                 30)
        screen("details", app)
        press(wait_for("the back button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON,
                                                       name="Volver"), 10))
        edit = wait_for("the edit action", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON,
                                                        name="Editar"), 30)
        press(edit)
        wait_for("the device form", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON,
                                                 name="Salvar"), 30)
        screen("device form", app)
    except Exception as e:  # any step that did not come is a failure of the test
        failures.append(f"{type(e).__name__}: {e}")
        if app is not None:
            log("the tree when it stopped:")
            print(dump(app))
        log("program output:")
        try:
            with open(os.path.join(box, "app.log")) as f:
                sys.stdout.write(f.read()[-4000:])
        except OSError:
            pass
    finally:
        for p in reversed(processes):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in processes:
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        # What the program's sanitizers reported is a fault too.
        try:
            with open(os.path.join(box, "app.log")) as f:
                output = f.read()
            for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
                if marker in output:
                    failures.append(f"the program reported: {marker}")
                    sys.stdout.write(output[-6000:])
                    break
        except OSError:
            pass
        shutil.rmtree(box, ignore_errors=True)

    if failures:
        for f in failures:
            print("FAIL:", f)
        return 1
    log("every control has a name")
    return 0


if __name__ == "__main__":
    sys.exit(main())

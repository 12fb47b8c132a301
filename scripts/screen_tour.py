#!/usr/bin/env python3
"""Drives Velmo through its screens under an X server, for scripts/screen-tour.

Runs inside the tour's D-Bus session: starts the program with VELMO_TOUR_SOCKET set, so that
its TourProbe says where each item is (by objectName), and clicks with xdotool where the items
are at this window size, so the same tour runs at 1920x1080 and at 1366x768.

  screen_tour.py APP URL OUT-DIR [--contrast SCREENS | --access]

Without --contrast it takes a picture of every screen into OUT-DIR. With --contrast it visits
the screens named (comma-separated, or "all") and checks, on the pictures, the contrast of every
item the screen declares with ContrastCheck: text 4.5:1 and symbols 3:1 against the pixels just
around the item (WCAG AA). It prints one line per failure and "N passed, N failed" at the end;
the exit status is 1 when a check failed.
"""

import os
import socket
import subprocess
import sys
import time

APP, URL, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
CONTRAST = None
if "--contrast" in sys.argv:
    CONTRAST = sys.argv[sys.argv.index("--contrast") + 1].split(",")
# The contrast check takes no pictures of the moments between screens: it waits less there,
# and waits for the items it clicks instead.
PACE = 0.4 if CONTRAST is not None else 1.0
# With --access it takes the pictures of signing in with a code, the lost session's dialog, a
# read-only account, a command queued for a unit off line and a rule's channels and devices.
ACCESS = "--access" in sys.argv
SOCKET = os.path.join(os.environ["XDG_RUNTIME_DIR"], "velmo-tour.sock")
os.makedirs(OUT, exist_ok=True)


class Probe:
    """The program's TourProbe: where its items are."""

    def __init__(self, path):
        self.path = path
        self.sock = None

    def ask(self, line, multi=False):
        if self.sock is None:
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            # A program that stops answering fails the tour instead of holding it.
            self.sock.settimeout(60)
            self.sock.connect(self.path)
            self.file = self.sock.makefile("r")
        self.sock.sendall((line + "\n").encode())
        if not multi:
            return self.file.readline().strip()
        lines = []
        while True:
            got = self.file.readline().strip()
            if got == "end" or got == "":
                return lines
            lines.append(got)

    def rect(self, name, index=0):
        got = self.ask(f"find {name} {index}")
        return None if got == "none" else tuple(int(v) for v in got.split())


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=False)


def wait_for(name, index=0, timeout=15.0):
    """The item's rectangle once it is shown (it may come after an animation or a load)."""
    end = time.time() + timeout
    while time.time() < end:
        r = probe.rect(name, index)
        if r:
            return r
        time.sleep(0.2)
    raise RuntimeError(f"screen-tour: {name} [{index}] never showed")


def click(name, index=0, settle=0.8):
    x, y, w, h = wait_for(name, index)
    # Let an entering item come to rest, then click where it is now.
    time.sleep(0.3)
    x, y, w, h = probe.rect(name, index) or (x, y, w, h)
    xdo("mousemove", x + w // 2, y + h // 2, "click", 1)
    time.sleep(settle * PACE)


def click_at(fx, fy, settle=0.8):
    """A click at a fraction of the window (an empty stretch of map)."""
    xdo("mousemove", int(WIDTH * fx), int(HEIGHT * fy), "click", 1)
    time.sleep(settle)


def key(name, settle=0.5):
    xdo("key", name)
    time.sleep(max(settle * PACE, 0.3))


def back():
    click("backButton", settle=1.5)


def shot(name, wait=1.5):
    time.sleep(wait)
    path = os.path.join(OUT, name + ".png")
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


def fleetsim(method, path, body=None):
    args = ["curl", "-s", "-X", method]
    if body is not None:
        args += ["-H", "Content-Type: application/json", "-d", body]
    subprocess.run(args + [URL + path], check=False, stdout=subprocess.DEVNULL)


# Contrast, measured on the picture -------------------------------------------------------

def read_ppm(path):
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout if path is None else open(path, "rb").read()
    # P6 <w> <h> <max>\n<bytes>
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(data[start:pos])
    width, height = int(parts[1]), int(parts[2])
    if parts[0] != b"P6" or int(parts[3]) != 255:
        raise RuntimeError(f"screen-tour: not an 8-bit picture: {parts[0]} max {parts[3]}")
    return width, height, data[pos + 1:]


_luminances = {}


def luminance(rgb):
    if rgb in _luminances:
        return _luminances[rgb]

    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    value = 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
    _luminances[rgb] = value
    return value


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def measure(picture, x, y, w, h):
    """The contrast between the item's strongest pixel and the colour just around it."""
    width, height, pixels = picture

    def px(px_, py_):
        i = (py_ * width + px_) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    ring = {}
    for d in (2, 3):
        for cx in range(x - d, x + w + d):
            for cy in (y - d, y + h - 1 + d):
                if 0 <= cx < width and 0 <= cy < height:
                    c = px(cx, cy)
                    ring[c] = ring.get(c, 0) + 1
        for cy in range(y - d, y + h + d):
            for cx in (x - d, x + w - 1 + d):
                if 0 <= cx < width and 0 <= cy < height:
                    c = px(cx, cy)
                    ring[c] = ring.get(c, 0) + 1
    if not ring:
        return None, None, None
    background = max(ring, key=ring.get)
    # The distinct colours inside the item, then the one that stands out most.
    inside = set()
    left, right = max(x, 0), min(x + w, width)
    for cy in range(max(y, 0), min(y + h, height)):
        row = pixels[(cy * width + left) * 3:(cy * width + right) * 3]
        inside.update(zip(row[0::3], row[1::3], row[2::3]))
    best, colour = 1.0, background
    for c in inside:
        r = ratio(c, background)
        if r > best:
            best, colour = r, c
    return best, colour, background


passed, failed = 0, 0


def check_contrast(screen):
    """Checks every point the shown screen declares, on a picture of it. A point that fails is
    measured again on a new picture, a few times, before it counts: on a busy machine an item
    may still be fading or sliding in when the first picture is taken, and a colour that fails
    fails on every picture."""
    global passed, failed
    if CONTRAST is None or ("all" not in CONTRAST and screen not in CONTRAST):
        return
    time.sleep(1.0)
    for attempt in range(4):
        points = probe.ask("checks", multi=True)
        picture = read_ppm(None)
        if not points:
            print(f"contrast: {screen}: declares no check points")
            failed += 1
            return
        good, bad = 0, []
        for line in points:
            kind, x, y, w, h, *label = line.split()
            x, y, w, h = int(x), int(y), int(w), int(h)
            need = 3.0 if kind == "symbol" else 4.5
            got, fg, bg = measure(picture, x, y, w, h)
            name = " ".join(label)
            if got is None:
                continue
            if got + 1e-6 >= need:
                good += 1
            else:
                bad.append(f"contrast: {screen}: {kind} '{name}' at {x},{y} {w}x{h}: "
                           f"{got:.2f}:1 < {need}:1 (#{fg[0]:02x}{fg[1]:02x}{fg[2]:02x} on "
                           f"#{bg[0]:02x}{bg[1]:02x}{bg[2]:02x})")
        if not bad:
            break
        time.sleep(1.5)
    passed += good
    failed += len(bad)
    for line in bad:
        print(line)


def screen(name, wait=1.5):
    """A picture of the screen and, when asked, its contrast check (which waits for the
    screen's entry itself, so it gives the load less time)."""
    if CONTRAST is None:
        shot(name, wait)
    else:
        time.sleep(wait * 0.5)
        check_contrast(name)


# The tour of sign-in, rights and queued commands (--access) ----------------------------------

def totp(key_base32, at=None):
    """The RFC 6238 code of the key now (30 s steps, six digits)."""
    import base64
    import hashlib
    import hmac
    import struct
    key = base64.b32decode(key_base32.upper() + "=" * (-len(key_base32) % 8))
    counter = int((time.time() if at is None else at) // 30)
    digest = hmac.new(key, struct.pack(">Q", counter), hashlib.sha1).digest()
    offset = digest[-1] & 0x0F
    value = struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF
    return f"{value % 1000000:06d}"


def fresh_code(key):
    """A code that stays valid for the next few seconds of typing."""
    if 30 - time.time() % 30 < 6:
        time.sleep(30 - time.time() % 30 + 0.5)
    return totp(key)


def type_into(name, text):
    click(name, settle=0.3)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", 5, text)


def sign_in(email, password, code_key=None):
    wait_for("loginButton")
    type_into("emailField", email)
    type_into("passwordField", password)
    key("Return", 0)
    if code_key:
        wait_for("codeField")
        type_into("codeField", fresh_code(code_key))
        key("Return", 0)
    wait_for("settingsButton", timeout=30)
    time.sleep(3)


def sign_out():
    click("settingsButton", settle=1.2)
    click("settingsAccount/menuAction", settle=1.5)
    click("logoutButton", settle=2)
    wait_for("loginButton")


def settings_entry(entry, settle=1.0):
    if probe.rect(entry) is None:
        click("settingsButton", settle=1.2)
    click(entry, settle=settle)


def open_device_option(option, row=3):
    click("drawerButton", settle=1.5)
    click("deviceRow", row, settle=3.5)
    click("moreButton", settle=1.5)
    click(option, settle=1.5)


def leave_screen():
    back()
    for _ in range(3):
        key("Escape")


def access_tour():
    password = os.environ["TOUR_PASSWORD"]
    code_key = os.environ.get("TOUR_CODE_KEY", "JBSWY3DPEHPK3PXP")

    # Two-factor sign-in: the code step, a wrong code, then the right one.
    wait_for("loginButton")
    type_into("emailField", "dos-pasos@velmo.test")
    type_into("passwordField", password)
    key("Return", 0)
    wait_for("codeField")
    shot("a01-code-step", 1.0)
    xdo("type", "--delay", 5, "000000")
    key("Return", 0)
    shot("a02-code-wrong", 1.5)
    type_into("codeField", fresh_code(code_key))
    key("Return", 0)
    wait_for("settingsButton", timeout=30)
    time.sleep(3)

    # The session ends on the server; the next request opens the dialog. The password is
    # answered with a request for the code, and its field comes.
    fleetsim("POST", "/fleetsim/sessions/expire")
    settings_entry("settingsNotifications/menuAction", settle=2)
    wait_for("sessionPasswordField")
    shot("a03-session-expired-2fa", 1.0)
    type_into("sessionPasswordField", password)
    key("Return", 0)
    wait_for("sessionCodeField")
    shot("a04-session-expired-code", 1.0)
    xdo("type", "--delay", 5, fresh_code(code_key))
    key("Return", 2)
    leave_screen()
    sign_out()

    # The plain account: the dialog without the code field, by keyboard.
    sign_in(os.environ["TOUR_EMAIL"], password)
    fleetsim("POST", "/fleetsim/sessions/expire")
    settings_entry("settingsNotifications/menuAction", settle=2)
    wait_for("sessionPasswordField")
    shot("a05-session-expired", 1.0)
    type_into("sessionPasswordField", password)
    key("Return", 2)
    shot("a05b-after-session", 1.0)
    # The list that was refused while the session was lost is opened again.
    leave_screen()
    settings_entry("settingsNotifications/menuAction", settle=2)

    # The rule form: the server's channels as check boxes, then the devices it applies to.
    wait_for("notificationCard0")
    click("notificationCard0", settle=2)
    wait_for("channelBoxes")
    shot("a06-rule-form", 1.0)
    click("alwaysSwitch", settle=1.0)
    wait_for("devicePicker")
    shot("a07-rule-devices", 1.0)
    key("Tab")
    shot("a07b-rule-devices-focus", 0.5)
    back()
    leave_screen()

    # Every unit off line: the confirmation names it and warns; the command is queued.
    for device in range(1, 40):
        fleetsim("POST", f"/fleetsim/devices/{device}/events", '{"type": "deviceOffline"}')
    time.sleep(2)
    open_device_option("optionsCommands/menuAction")
    wait_for("engineStopButton")
    shot("a08-commands-offline", 1.5)
    click("engineStopButton", settle=1.5)
    wait_for("confirmButton")
    shot("a09-confirm-offline", 0.5)
    click("confirmButton", settle=0.5)
    shot("a10-command-queued", 1.0)
    leave_screen()
    sign_out()

    # The read-only account (read-only, no commands): blocked controls and their reasons, by
    # mouse and by keyboard.
    sign_in("lectura@velmo.test", password)
    click("drawerButton", settle=1.5)
    click("deviceRow", 3, settle=3.5)
    click("moreButton", settle=1.5)
    x, y, w, h = wait_for("optionsEdit/menuAction")
    xdo("mousemove", x + w // 2, y + h // 2)
    shot("a11-readonly-hover", 2.0)
    x, y, w, h = wait_for("optionsCommands/menuAction")
    xdo("mousemove", x + w // 2, y + h // 2)
    shot("a12-commands-hover", 2.0)
    xdo("mousemove", WIDTH // 2, HEIGHT // 3)
    focus = "none"
    for _ in range(30):
        key("Tab", 0.2)
        focus = probe.ask("focus")
        if "optionsEdit/" in focus:
            break
    print(f"screen-tour: focus on {focus}")
    shot("a13-readonly-focus", 1.5)
    for _ in range(3):
        key("Escape")
    settings_entry("settingsNotifications/menuAction", settle=2)
    x, y, w, h = wait_for("addNotification")
    xdo("mousemove", x + w // 2, y + h // 2)
    shot("a14-readonly-rules", 2.0)


class TourDone(Exception):
    """The --access tour is through: the usual one is not taken."""

# The tour --------------------------------------------------------------------------------

env = dict(os.environ, VELMO_TOUR_SOCKET=SOCKET)
app = subprocess.Popen([APP], env=env, stdout=open(os.path.join(OUT, "app.log"), "w"),
                       stderr=subprocess.STDOUT)
probe = Probe(SOCKET)
try:
    for _ in range(150):
        if os.path.exists(SOCKET):
            break
        time.sleep(0.1)
    WIDTH, HEIGHT = (int(v) for v in os.environ["TOUR_SIZE"].split("x"))
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Velmo"],
                            capture_output=True, text=True).stdout.split()[0]
    xdo("windowsize", window, WIDTH, HEIGHT)
    time.sleep(1.5)

    if ACCESS:
        access_tour()
        raise TourDone
    wait_for("loginButton")
    screen("01-login", 0.5)
    email, password = os.environ["TOUR_EMAIL"], os.environ["TOUR_PASSWORD"]
    click("emailField", settle=0.3)
    xdo("type", "--delay", 5, email)
    # The positions' replies are slowed for the first sign-in, so that their load is seen.
    fleetsim("POST", "/fleetsim/delay", '{"ms": 1500, "path": "/api/positions"}')
    click("passwordField", settle=0.3)
    xdo("type", "--delay", 5, password)
    key("Return", 0)
    if CONTRAST is None:
        shot("01b-loading-positions", 2.5)
    fleetsim("DELETE", "/fleetsim/faults")
    wait_for("settingsButton", timeout=30)
    time.sleep(10 if CONTRAST is None else 4)
    screen("02-home", 0.5)

    def settings(entry, settle=1.0):
        # The menu stays open after some entries (the geofence switch).
        if probe.rect(entry) is None:
            click("settingsButton", settle=1.2)
        click(entry, settle=settle)

    click("settingsButton", settle=1.2)
    screen("03-settings")
    click("settingsAccount/menuAction", settle=1.0)
    screen("04-account", 2.5)
    back()
    key("Escape")

    settings("settingsGeofences/menuAction")
    wait_for("geofenceCard")
    screen("05-geofences", 2)
    click("geofenceCard", 0)
    screen("05b-geofence-editor", 3)
    back()
    click("geofenceCard", 3)
    screen("05c-circle-editor", 3)
    back()
    click("geofenceCard", 5)
    screen("05d-corridor", 3)
    back()
    click("addGeofence")
    screen("05e-new-geofence", 3)
    back()
    back()
    key("Escape")

    if CONTRAST is None:
        settings("settingsShowGeofences/menuAction")
        shot("06-home-geofences", 2)
        key("Escape")
    settings("settingsNotifications/menuAction")
    wait_for("notificationCard0")
    screen("07-notifications", 2)
    click("notificationCard0")
    screen("07b-notification-form", 3)
    back()
    back()
    key("Escape")

    if CONTRAST is None:
        settings("settingsShortcuts/menuAction")
        shot("08-shortcuts", 1.5)
        key("Escape")
        key("Escape")
        settings("settingsCriticalAlerts/menuAction")
        shot("08b-critical-alerts", 1.5)
        key("Escape")
        key("Escape")
        click("mapsButton")
        shot("09-maps", 1.5)
        key("Escape")
        click_at(0.5, 0.3)
        click("recentEventsArea")
        screen("10-events", 1.5)
        key("Escape")

    # The console (1280 px and more): the fleet pane at the left, the selected unit's panel
    # docked at the right with its actions.
    if CONTRAST is None:
        # The pane's search, then a unit chosen in it and followed.
        click("paneSearch", settle=0.3)
        xdo("type", "--delay", 40, "grua")
        shot("11-search", 1.5)
        key("ctrl+a")
        key("BackSpace", 1)

    selected_once = []

    def select_device(name="grua 02"):
        # Found by the pane's search (the rows' order among the program's items is not the
        # order shown), then the search cleared.
        click("paneSearch", settle=0.3)
        xdo("type", "--delay", 20, name)
        for _ in range(50):
            if probe.ask("count unitRow") == "1":
                break
            time.sleep(0.2)
        click("unitRow", 0, settle=3.5)
        click("clearPaneSearch", settle=0.5)
        if not selected_once:
            selected_once.append(True)
            # The console: the pane's rows and the unit's panel.
            screen("12-selected", 0)
            if CONTRAST is None:
                click("followButton")
                shot("13-follow", 2)
                click("followButton")

    def leave_device():
        key("Escape")

    select_device()
    click("unitCommands")
    screen("14-commands", 3)
    if CONTRAST is None:
        # The confirmation, over the dimmed screen.
        click("engineStopButton")
        shot("14b-engine-confirm", 1.5)
        key("Escape")
    back()
    leave_device()
    select_device()
    click("unitDetails")
    screen("15-details", 3)
    back()
    leave_device()
    select_device()
    click("unitEdit")
    screen("16-device", 3)
    back()
    leave_device()
    select_device()
    click("unitReports")
    screen("17-reports", 3)
    if CONTRAST is None:
        click("startField")
        shot("17-date-picker", 1.5)
        key("Escape")
    click("report_route")
    screen("17a-route", 6)
    back()
    click("report_events")
    screen("17b-events", 5)
    back()
    time.sleep(2)
    click("report_trips")
    screen("17c-trips", 8)
    if CONTRAST is None:
        # Qt's own file dialog, in Spanish.
        click("exportButton")
        shot("17c-export-dialog", 2)
        key("Escape")
    back()
    click("report_stops")
    screen("17d-stops", 8)
    back()
    click("report_summarys")
    screen("17e-summary", 8)
    back()
    back()
    leave_device()
    select_device()
    click("unitGeofences")
    screen("18-device-geofences", 3)
    back()
    leave_device()

    if CONTRAST is None:
        # The trail: a unit on the move, from the count bar's "En movimiento" and the pane.
        click("fleetState3", settle=1)
        click("unitRow", 0, settle=3.5)
        click("unitTrail", settle=1)
        xdo("mousemove", WIDTH // 2, int(HEIGHT * 0.3))
        for _ in range(3):
            xdo("click", 5)
            time.sleep(0.4)
        shot("13b-trail", 25)
        click("unitTrail", settle=1)
        leave_device()
        click("fleetState3", settle=1)
        for device, alarm in ((3, "sos"), (7, "tampering"), (12, "fallDown"), (5, "sos")):
            fleetsim("POST", f"/fleetsim/devices/{device}/events",
                     f'{{"type": "alarm", "alarm": "{alarm}"}}')
        shot("19-alarms", 3)
        # "y 1 más": the whole queue in the pane; then the session's alarm history.
        click("alarmMore")
        shot("19b-alarm-queue", 1.5)
        click("historyButton")
        shot("19c-alarm-history", 1.5)
        key("Escape")
        click("fleetTab")
        xdo("mousemove", WIDTH // 2, int(HEIGHT * 0.55))
        for _ in range(10):
            xdo("click", 5)
            time.sleep(0.3)
        click("fleetState3", settle=0)
        xdo("mousemove", WIDTH // 2, int(HEIGHT * 0.55))
        shot("20-filter", 3)
        click("fleetState3", settle=1)
        # "Vista compacta": the home screen of the map with the floating controls, its drawer
        # and the device's options.
        settings("settingsCompactView/menuAction")
        key("Escape")
        screen("21-compact", 2)
        click("drawerButton", settle=1.5)
        screen("22-drawer", 0)
        click("deviceRow", 3, settle=3.5)
        shot("23-compact-selected", 0)
        click("moreButton", settle=1.5)
        screen("24-options")
        key("Escape")
        key("Escape")
        key("Escape")
    if CONTRAST is not None:
        # The compact view: its floating controls and the drawer's rows.
        settings("settingsCompactView/menuAction")
        key("Escape")
        screen("21-compact", 2)
        click("drawerButton", settle=1.5)
        wait_for("deviceRow")
        screen("22-drawer", 0)
        key("Escape")
except TourDone:
    pass
except (RuntimeError, OSError) as error:
    print(error, file=sys.stderr)
    shot("zz-stuck", 0)
    failed += 1
finally:
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()

if CONTRAST is not None:
    print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)

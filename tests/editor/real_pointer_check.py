#!/usr/bin/env python3
"""The editor under a real pointer: vevovu-host opens the editor on an X display, xdotool
moves, presses, drags, double-clicks, turns the wheel and types there as a user would, and
the host's getParameter readings on exit show what the gestures did.

    real_pointer_check.py --host vevovu-host.exe --prefix WINEPREFIX --out-dir DIR -- EMULATOR...
    real_pointer_check.py --host vevovu-host --out-dir DIR

The Windows host runs under Wine on the prefix's session display; the Linux host runs
natively on the native test session's display (the file $VZ_X_SESSION names), else on
$DISPLAY.

Exits 0 when every reading is as expected, 1 otherwise; 77 (skipped) without a display or
without xdotool.
"""
import argparse
import os
import shutil
import subprocess
import sys
import threading
import time

# Design units of the console at scale 1 (the editor's window pixels).
MID_DEPTH = (225, 315)       # parameter 12
MID_GRAVITY = (865, 316)     # parameter 15
LOW_WIDTH = (120, 440)       # parameter 4
# The longest double-click time of the two consoles: Windows' default (500 ms) and the X11
# console's own (400 ms). A press this long after the last click starts afresh.
DOUBLE_CLICK_S = 0.5


def session_display(session):
    try:
        with open(session) as f:
            display, _pid = f.read().split()[:2]
        return ":" + display
    except (OSError, ValueError):
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--prefix", help="the Wine prefix of a Windows host")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("emulator", nargs="*")
    args = parser.parse_args()

    if args.prefix:
        display = session_display(os.path.join(args.prefix, "vz-session"))
    elif os.environ.get("VZ_X_SESSION"):
        display = session_display(os.environ["VZ_X_SESSION"])
    else:
        display = os.environ.get("DISPLAY")
    if display is None or shutil.which("xdotool") is None:
        print("no session display or no xdotool: skipped")
        return 77
    os.makedirs(args.out_dir, exist_ok=True)
    picture = os.path.join(args.out_dir, "typed-entry.png")
    if os.path.exists(picture):
        os.remove(picture)

    env = dict(os.environ, DISPLAY=display)
    env.pop("XAUTHORITY", None)
    # The Windows host has the prefix's profile; the Linux one gets a fresh folder of its own.
    profile = []
    if not args.prefix:
        folder = os.path.join(args.out_dir, "profile")
        shutil.rmtree(folder, ignore_errors=True)
        profile = ["--app-data", folder]
    host = subprocess.Popen(
        args.emulator + [args.host] + profile +
        # Program 2 starts MID depth at 0.28: the drag ends at 0.5 only after the
        # double-click put it back to 0.
        ["--silent", "--print-state", "--preset", "2", "--screenshot", picture,
         "--after-ms", "9000"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    lines = []
    origin = []
    seen_origin = threading.Event()
    shot_at = None   # when the host said it saved the picture

    def read():
        nonlocal shot_at
        for line in host.stdout:
            lines.append(line.rstrip("\r\n"))
            if line.startswith(picture) and shot_at is None:
                shot_at = time.monotonic()
            if line.startswith("editor-origin "):
                origin.extend(int(v) for v in line.split()[1:3])
                seen_origin.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    if not seen_origin.wait(60):
        host.kill()
        print("the host never showed its editor:\n" + "\n".join(lines))
        return 1
    ox, oy = origin

    def xdo(*words):
        subprocess.run(["xdotool"] + [str(w) for w in words], env=env, check=True)
        time.sleep(0.15)

    def to(point, dy=0):
        xdo("mousemove", ox + point[0], oy + point[1] + dy)

    def double_click():
        xdo("click", "--repeat", 2, "--delay", 60, 1)
        # The next press must not pair with the second click: on a loaded machine the two
        # clicks can come further apart than the double-click time, and the second click
        # and that press would then make the double-click, which takes the press. xdotool
        # closes its connection with a round trip, so the server stamped the clicks before
        # this wait began.
        time.sleep(DOUBLE_CLICK_S)

    def host_frame_viewable():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^vevovu-host$"],
                              env=env, stdout=subprocess.DEVNULL).returncode == 0

    # The host prints the origin once its frame is shown; the server may map it a moment
    # later, and a click before then goes to the root window.
    deadline = time.monotonic() + 30
    while not host_frame_viewable():
        if time.monotonic() > deadline or host.poll() is not None:
            host.kill()
            print("the host's frame never showed on the display:\n" + "\n".join(lines))
            return 1
        time.sleep(0.05)
    to(MID_DEPTH)
    # A double-click puts MID depth back to 0, then a drag 80 units up makes it 0.5.
    double_click()
    xdo("mousedown", 1)
    for dy in range(-10, -81, -10):
        to(MID_DEPTH, dy)
    xdo("mouseup", 1)
    # A double-click centres MID gravity, three wheel notches up add 6 %.
    to(MID_GRAVITY)
    double_click()
    for _ in range(3):
        xdo("click", 4)
    # A click on LOW width and two typed digits: the entry in progress, kept in the picture.
    to(LOW_WIDTH)
    xdo("click", 1)
    xdo("type", "--delay", 80, "12")
    to((700, 600))   # the pointer away from the controls
    gestures_ended = time.monotonic()

    try:
        host.wait(timeout=60)
    except subprocess.TimeoutExpired:
        host.kill()
        print("the host did not quit")
        return 1
    reader.join(5)
    values = {}
    for line in lines:
        words = line.split()
        if len(words) == 4 and words[0] == "parameter":
            values[int(words[1])] = float(words[3])
    print("\n".join(lines))
    failures = []
    if shot_at is not None and shot_at < gestures_ended:
        # The host quits on its own clock (--after-ms): later gestures never reached it.
        failures.append("the host took its picture and quit before the gestures ended")

    def expect(index, wanted, what):
        got = values.get(index)
        if got is None or abs(got - wanted) > 1e-4:
            failures.append(f"{what}: parameter {index} is {got}, expected {wanted}")

    expect(12, 0.5, "double-click and drag of MID depth by 80 units")
    expect(15, 0.56, "three wheel notches on MID gravity")
    if host.returncode != 0 or not os.path.exists(picture):
        failures.append(f"the host exited with {host.returncode} and no picture")
    for f in failures:
        print("FAILED: " + f)
    if not failures:
        print(f"real pointer: drag, double-click, wheel and typing work; picture {picture}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

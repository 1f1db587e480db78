#!/usr/bin/env python3
"""Our Linux plug-in in a real DAW: a headless Ardour 7 session on its dummy audio backend.

For each case the script makes a session with one stereo track holding the built-in demo
material, puts VevovuZezarod.so on the track with one of its programs (and, in one case,
parameter moves through the host), saves it, exports the master bus as 32-bit float and
compares that with vevovu-render. It also lists our parameters as Ardour sees them.

What must agree, and why:
- The state Ardour keeps in the session (our state text, in its chunk) is the one
  vevovu-render saves for the same program and moves: the host reached the same settings.
- Ardour recalls the session through that state text, whose values have six decimals, so
  the reference render loads the same state rather than the program itself.
- Before an export Ardour's engine has run the plug-in on silence for a while: its
  modulation keeps turning until it falls asleep after 50 silent blocks. The reference
  render sees the same: 64 silent blocks of Ardour's 1024 frames ahead of the material,
  cut off again afterwards. Our output does not depend on how blocks are cut, so then the
  two agree sample for sample.

    tests/hosts/ardour_check.py LINUX_BUILD_DIR

Everything Ardour writes (its configuration, plug-in cache and the sessions) stays under
LINUX_BUILD_DIR/hosts/ardour: the user's own Ardour setup is not touched.
"""

import argparse
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SAMPLE_RATE = 48000
SUPERCLOCK_PER_SECOND = 282240000  # Ardour 7's unit of audio time in session files
PLUGIN_NAME = "VevovuZezarod"
HOST_BLOCK = 1024        # the block size Ardour's dummy backend gives its plug-ins
SILENT_LEAD = 64 * HOST_BLOCK
SCANNER = Path("/usr/lib/ardour7/ardour-vst-scanner")


class Case:
    """One session: a program (or none), parameter moves [(index, name, normalised value)]
    that the host makes by index and vevovu-render by name, and what else to check."""

    def __init__(self, label, program, moves=(), host_bypass=False, controls_follow=False):
        self.label, self.program, self.moves = label, program, list(moves)
        # Bypassed with Ardour's own control: the export is the material unchanged.
        self.host_bypass = host_bypass
        # The values Ardour keeps for our parameters' controls are the plug-in's own.
        self.controls_follow = controls_follow


CASES = [
    Case("mastering-wide-silk", "Mastering Wide Silk"),
    Case("mono-to-3d-stage", "Mono-to-3D Stage", [(11, "M_Width", 0.8), (19, "H_Depth", 0.4)]),
    Case("host-bypass", "Mastering Wide Silk", host_bypass=True),
    # Slot B starts as the second program: the switch moves M_Width from 0.8 to 0.62 and most
    # other values, none of which the host set.
    Case("slot-switch", None, [(11, "M_Width", 0.8), (28, "SlotAB", 1.0)], controls_follow=True),
]


class Failure(Exception):
    pass


def run(command, env=None, timeout=300, check=True):
    result = subprocess.run(command, env=env, timeout=timeout, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise Failure(f"{command[0]} exited with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def read_float_wav(path):
    """Frames of a 32-bit float WAV as a list of per-channel lists."""
    data = Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure(f"{path}: not a WAV file")
    pos, channels, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                tag = struct.unpack_from("<H", body, 24)[0]
            if tag != 3 or bits != 32:
                raise Failure(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
        elif kind == b"data":
            samples = struct.unpack(f"<{size // 4}f", body[:size - size % 4])
        pos += 8 + size + (size & 1)
    if channels is None or samples is None:
        raise Failure(f"{path}: no format or data chunk")
    return [list(samples[c::channels]) for c in range(channels)]


def write_float_wav(path, channels):
    """Channels (lists of samples) as a 32-bit float WAV."""
    count = len(channels)
    body = struct.pack(f"<{len(channels[0]) * count}f", *[v for frame in zip(*channels) for v in frame])
    fmt = struct.pack("<HHIIHH", 3, count, SAMPLE_RATE, SAMPLE_RATE * 4 * count, 4 * count, 32)
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE" +
                           b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" +
                           struct.pack("<I", len(body)) + body)


def ardour_environment(work):
    home = work / "home"
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
    env.pop("DISPLAY", None)
    return env


def index_plugin(work, build, env):
    """Copies the .so into the folder Ardour is told to search and has Ardour's scanner
    index it (the Lua host reads only the scanner's cache)."""
    folder = work / "plugins"
    folder.mkdir(parents=True)
    module = folder / f"{PLUGIN_NAME}.so"
    shutil.copy2(build / "plugin" / f"{PLUGIN_NAME}.so", module)
    # Ardour takes a cache entry only when it is strictly newer than the module.
    past = time.time() - 120
    os.utime(module, (past, past))
    config = Path(env["XDG_CONFIG_HOME"]) / "ardour7"
    config.mkdir(parents=True)
    (config / "config").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
        f'    <Option name="plugin-path-lxvst" value="{folder}"/>\n  </Config>\n</Ardour>\n')
    scan = run([str(SCANNER), "-f", str(module)],
               env=dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7"), timeout=60)
    if f"Found Plugin: 'DIWV' {PLUGIN_NAME}" not in scan.stdout + scan.stderr:
        raise Failure(f"Ardour's scanner did not find the plug-in:\n{scan.stdout}{scan.stderr}")


def create_session(work, case, env, list_params):
    folder = work / case.label
    lua_env = dict(env, VZ_SESSION_DIR=str(folder), VZ_SESSION_NAME=case.label, VZ_PLUGIN=PLUGIN_NAME,
                   VZ_PRESET=case.program or "", VZ_SETS=";".join(f"{i}={v}" for i, _, v in case.moves))
    if list_params:
        lua_env["VZ_LIST_PARAMS"] = "1"
    if case.host_bypass:
        lua_env["VZ_HOST_BYPASS"] = "1"
    result = run(["ardour7-lua", str(HERE / "ardour_session.lua")], env=lua_env, check=False)
    if "saved" not in result.stdout.splitlines():
        raise Failure(f"the Lua session script failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    report = [line for line in result.stdout.splitlines()
              if line.startswith(("program:", "parameter ", "param", "track ", "bypassed"))]
    if case.host_bypass:
        # Ardour hands its bypass to a plug-in whose effSetBypass answers 1 (it says so on its
        # error output); otherwise it would only stop calling the plug-in.
        if "Emulate VST Bypass Port" not in result.stdout + result.stderr:
            raise Failure("Ardour kept its own bypass instead of the plug-in's:\n" + result.stdout + result.stderr)
        report.append("Ardour bypasses through the plug-in's effSetBypass")
    return folder, report


def place_material(folder, label, material):
    """Writes the material as the track's two sources and one region over it, and sets the
    session range to the region: Ardour 7's Lua has no import call."""
    audio = folder / "interchange" / label / "audiofiles"
    audio.mkdir(parents=True, exist_ok=True)
    for channel, suffix in enumerate("LR"):
        write_float_wav(audio / f"input-{suffix}.wav", [material[channel]])
    length = f"a{len(material[0]) * (SUPERCLOCK_PER_SECOND // SAMPLE_RATE)}"
    session_file = folder / f"{label}.ardour"
    text = session_file.read_text()
    ids = [int(i) for i in re.findall(r'\bid="(\d+)"', text)]
    source_left, source_right, region, location = (max(ids) + n for n in range(1, 5))
    sources = "".join(
        f'    <Source name="input-{suffix}.wav" type="audio" flags="" id="{source_id}" captured-for="" '
        f'take-id="" channel="0" origin="" gain="1"/>\n'
        for suffix, source_id in (("L", source_left), ("R", source_right)))
    region_node = (
        f'<Region name="input" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" '
        f'whole-file="0" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" '
        f'hidden="0" position-locked="0" valid-transients="0" start="a0" length="{length}@a0" '
        f'position="a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" '
        f'shift="1" layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0" '
        f'default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" '
        f'id="{region}" type="audio" first-edit="nothing" source-0="{source_left}" '
        f'source-1="{source_right}" master-source-0="{source_left}" master-source-1="{source_right}" '
        f'channels="2"/>')
    locations = (f'<Locations>\n    <Location id="{location}" name="session" start="a0" end="{length}" '
                 f'flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>')
    replacements = [
        ("<Sources/>", f"<Sources>\n{sources}  </Sources>"),
        ("<Locations/>", locations),
    ]
    for old, new in replacements:
        if text.count(old) != 1:
            raise Failure(f"{session_file}: expected one {old}")
        text = text.replace(old, new)
    playlist = re.search(r'(<Playlist [^>]*name="Input"[^>]*)/>', text)
    if playlist is None:
        raise Failure(f"{session_file}: no empty playlist for the track")
    text = text[:playlist.start()] + playlist.group(1) + ">\n      " + region_node + "\n    </Playlist>" + \
        text[playlist.end():]
    session_file.write_text(text)


def session_state(folder, label):
    """Our state text as Ardour saved it in the session (base64 in the plug-in's chunk)."""
    text = (folder / f"{label}.ardour").read_text()
    chunks = re.findall(r'<chunk program="\d+">([^<]*)</chunk>', text)
    if len(chunks) != 1:
        raise Failure(f"expected one plug-in chunk in the session, found {len(chunks)}")
    return base64.b64decode(chunks[0])


def automation_flags(folder, label):
    """The flags Ardour keeps for our parameters' controls ("NotAutomatable" hides lanes)."""
    text = (folder / f"{label}.ardour").read_text()
    return set(re.findall(r'<Controllable name="[^"]+" id="\d+" flags="([^"]*)"[^>]*parameter="\d+"', text))


def control_values(folder, label):
    """The values Ardour keeps for our parameters' controls, by parameter index."""
    text = (folder / f"{label}.ardour").read_text()
    found = re.findall(r'<Controllable name="[^"]+" id="\d+" flags="[^"]*" value="([^"]+)" parameter="(\d+)"', text)
    # Past our parameters Ardour may keep a control of its own (the bypass it emulates).
    return {int(index): float(value) for value, index in found if int(index) < 29}


def check_controls_follow(folder, label, state):
    """Each control Ardour keeps holds the value in our state text (six decimals)."""
    values = [float(v) for v in state.decode().split(":", 2)[2].rstrip(",").split(",")]
    controls = control_values(folder, label)
    if len(controls) != len(values):
        raise Failure(f"Ardour keeps {len(controls)} controls for our {len(values)} parameters")
    stale = [f"{i}: host {controls[i]:.6f}, plug-in {v:.6f}" for i, v in enumerate(values)
             if abs(controls[i] - v) > 1e-6]
    if stale:
        raise Failure("Ardour's controls differ from the plug-in's values:\n  " + "\n  ".join(stale))
    print(f"Ardour's {len(controls)} controls hold the plug-in's values")


def describe(channels):
    """What an export held, for a failure message."""
    peak = max((abs(v) for channel in channels for v in channel), default=0.0)
    frames = len(channels[0]) if channels else 0
    return f"{len(channels)} channels, {frames} frames, " + (f"peak {peak:.6g}" if peak > 0 else "all silent")


def compare(ardour, reference):
    if len(ardour) != 2 or len(reference) != 2:
        raise Failure(f"channels: Ardour {len(ardour)}, vevovu-render {len(reference)}")
    if len(ardour[0]) != len(reference[0]):
        raise Failure(f"frames: Ardour {len(ardour[0])}, vevovu-render {len(reference[0])}")
    worst, differing = 0.0, 0
    for a_channel, r_channel in zip(ardour, reference):
        for a, r in zip(a_channel, r_channel):
            if a != r:
                differing += 1
                worst = max(worst, abs(a - r))
    return differing, worst


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path, help="the linux build folder")
    build = parser.parse_args().build.resolve()
    for tool in ("ardour7-lua", "ardour7-export"):
        if shutil.which(tool) is None:
            print(f"ardour-check: {tool} is missing (make test-hosts installs Ardour)", file=sys.stderr)
            return 1

    work = build / "hosts" / "ardour"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    env = ardour_environment(work)
    render = build / "bin" / "vevovu-render"
    run([str(build / "tools" / "demo" / "vz-demo"), "material", str(work / "input.wav")])
    material = read_float_wav(work / "input.wav")

    index_plugin(work, build, env)
    failures = 0
    for number, case in enumerate(CASES):
        label, program, moves = case.label, case.program, case.moves
        print(f"== {label}: \"{program or 'no program'}\"" + "".join(f", {name} = {v}" for _, name, v in moves) +
              (", bypassed by the host" if case.host_bypass else ""))
        try:
            list_params = number == 0
            folder, report = create_session(work, case, env, list_params)
            print("\n".join(report))
            listed = sum(1 for line in report if line.startswith("param "))
            if list_params and listed != 29:
                raise Failure(f"Ardour lists {listed} parameters, not our 29")
            flags = automation_flags(folder, label)
            if any("NotAutomatable" in f for f in flags):
                raise Failure("Ardour marks our parameters as not automatable")
            print("Ardour can automate every parameter")
            place_material(folder, label, material)
            exported = folder / "ardour.wav"
            started = time.monotonic()
            # The exporter sometimes aborts while shutting down after a good export: judge by
            # the file it wrote.
            export = run(["ardour7-export", "-b", "float", "-o", str(exported), str(folder), label],
                         env=env, check=False)
            if not exported.exists():
                raise Failure(f"ardour7-export wrote nothing ({export.returncode}):\n{export.stdout}{export.stderr}")
            print(f"ardour7-export: {exported} in {time.monotonic() - started:.1f} s (exit {export.returncode})")

            plugin = ["--plugin", str(build / "plugin" / f"{PLUGIN_NAME}.so")]
            settings = ["--preset", program] if program else []
            if moves:
                settings.append("--normalised")
                for _, name, value in moves:
                    settings += ["--set", f"{name}={value}"]
            expected_state = folder / "vevovu-render-state.txt"
            run([str(render), *plugin, *settings, "--save-state", str(expected_state)])
            state = session_state(folder, label)
            if state != expected_state.read_bytes():
                raise Failure(f"the session holds another state than vevovu-render's:\n{state}\n"
                              f"{expected_state.read_bytes()}")
            print(f"state in the session: {state.decode()}")
            (folder / "session-state.txt").write_bytes(state)
            if case.controls_follow:
                check_controls_follow(folder, label, state)

            if case.host_bypass:
                reference, against = material, "the material"
            else:
                lead = [[0.0] * SILENT_LEAD + channel for channel in material]
                write_float_wav(folder / "lead-input.wav", lead)
                run([str(render), *plugin, "--quiet", "--float", "--block", str(HOST_BLOCK), "--state",
                     str(folder / "session-state.txt"), str(folder / "lead-input.wav"),
                     str(folder / "lead-output.wav")])
                reference = [channel[SILENT_LEAD:] for channel in read_float_wav(folder / "lead-output.wav")]
                against = "vevovu-render"
            ardour = read_float_wav(exported)
            differing, worst = compare(ardour, reference)
            frames = len(material[0])
            if differing:
                raise Failure(f"{differing} of {2 * frames} samples differ from {against} (largest {worst:.3g}); "
                              f"the export held {describe(ardour)}, {against} {describe(reference)}")
            print(f"Ardour's export and {against} agree bit for bit: {frames} frames, 2 channels")
        except Failure as failure:
            failures += 1
            print(f"FAIL: {failure}")
    print("ardour-check: " + ("all cases agree" if failures == 0 else f"{failures} case(s) failed"))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

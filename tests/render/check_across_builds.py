#!/usr/bin/env python3
"""vevovu-render's Windows build (under Wine, loading the .dll) writes the same files as its
native build (loading the .so): the same samples, the same bytes, for PCM and float WAV,
mono and stereo, also under names outside the ANSI code page; and it refuses what it cannot
do as the native build does, touching no file (hostile modules from --hostile-modules PREFIX,
PREFIXkind.dll, see hostile_module.cpp); a device name such as NUL is written into, never
replaced.

    check_across_builds.py --native TOOL --windows TOOL.exe --work-dir DIR --hostile-modules PREFIX -- EMULATOR...
Exits 77 (skipped) while the native tool is not built."""
import argparse
import math
import os
import struct
import subprocess
import sys


def write_wav(path, channels, bits, is_float, rate=44100, frames=12000):
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            t = i / 44100   # the tone's own clock: the header may say any rate, 0 too
            v = 0.45 * math.sin(2 * math.pi * (110 + 170 * c) * t) + 0.2 * math.sin(2 * math.pi * 5100 * t + c)
            if is_float:
                data += struct.pack('<f', v)
            else:
                full = (1 << (bits - 1)) - 1
                data += int(round(v * full)).to_bytes(bits // 8, 'little', signed=True)
    width = bits // 8
    fmt = struct.pack('<HHIIHH', 3 if is_float else 1, channels, rate, (rate * channels * width) & 0xFFFFFFFF, channels * width, bits)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data)


def wav_content(path):
    """The format fields and sample bytes; libsndfile adds chunks (fact) the Windows writer has no use for."""
    with open(path, 'rb') as f:
        data = f.read()
    chunks, at = {}, 12
    while at + 8 <= len(data):
        size = struct.unpack('<I', data[at + 4:at + 8])[0]
        chunks[data[at:at + 4]] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    fmt = chunks.get(b'fmt ', b'')
    return fmt[:16], chunks.get(b'data')


def snapshot(folder):
    """Every file in the folder and its bytes."""
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), 'rb') as f:
            files[name] = f.read()
    return files


def check_refusals(windows, hostile, folder):
    """Each case: exit code 1, the message on stderr, and no file created, changed or left behind."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    source = os.path.join(folder, 'in.wav')
    write_wav(source, 2, 16, False)
    out = os.path.join(folder, 'out.wav')
    with open(out, 'wb') as f:
        f.write(b'a good render')
    os.link(source, os.path.join(folder, 'hard-link.wav'))
    os.symlink(source, os.path.join(folder, 'symbolic-link.wav'))
    for rate in (0, 7999, 4294967295):
        write_wav(os.path.join(folder, f'at-{rate}.wav'), 1, 16, False, rate=rate, frames=1000)
    with open(os.path.join(folder, '115.bin'), 'wb') as f:
        f.write(bytes(115))
    same, rates, not_state = 'is the same file as the input', 'up to 384000 Hz', 'is not a state of this plug-in'
    cases = [
        ([source, source], same),
        ([source, folder + '/.//in.wav'], same),
        ([source, os.path.join(folder, 'hard-link.wav')], same),
        ([source, os.path.join(folder, 'symbolic-link.wav')], same),
        ([os.path.join(folder, 'at-0.wav'), out], rates),
        ([os.path.join(folder, 'at-7999.wav'), out], 'above 8000 Hz up to 384000 Hz'),
        ([os.path.join(folder, 'at-4294967295.wav'), out], rates),
        (['--state', source, source, out], not_state),
        (['--state', os.path.join(folder, '115.bin'), source, out], not_state),
        (['--preset', 'No Such Preset', source, out], 'unknown preset'),
        (['--set', 'M_Width=250', source, out], 'out of range'),
        (['--plugin', 'missing.dll', source, out], 'cannot load the plug-in'),
    ]
    for kind, message in (('null-dispatcher', 'lacks its dispatcher'), ('wild-pointer', 'cannot be read'),
                          ('throwing-entry', 'entry point threw an exception'),
                          ('huge-latency', 'latency of 2147483647 frames'),
                          ('huge-parameter-count', '2147483647 parameters'),
                          ('crash-in-process', 'stopped by a fault'), ('throwing-process', 'stopped by'),
                          ('nan-output', 'non-finite samples')):
        cases.append((['--plugin', hostile + kind + '.dll', source, out], message))
    failures = 0
    for options, message in cases:
        before = snapshot(folder)
        run = subprocess.run(windows + ['--quiet'] + options, capture_output=True, text=True, errors='replace', timeout=120)
        ok = run.returncode == 1 and message in run.stderr and snapshot(folder) == before
        print(f'{" ".join(os.path.basename(o) for o in options)}: '
              f'{"refused" if ok else "NOT REFUSED AS EXPECTED (exit %d): %s" % (run.returncode, run.stderr)}')
        failures += 0 if ok else 1
    return failures


def check_devices(windows, folder):
    """Device names (NUL, with or without an extension) are written into, never replaced and
    never given a temporary file beside them; a folder is refused; an empty name is a usage
    error. Each run from inside the folder, which must stay as it was."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        os.rmdir(path) if os.path.isdir(path) else os.remove(path)
    write_wav(os.path.join(folder, 'in.wav'), 2, 16, False)
    os.mkdir(os.path.join(folder, 'a-folder'))
    cases = [(['in.wav', 'NUL'], 0, ''), (['in.wav', 'nul.wav'], 0, ''), (['in.wav', 'a-folder'], 1, 'it is a folder'),
             (['', 'out.wav'], 2, 'empty file name')]
    failures = 0
    for options, code, message in cases:
        before = snapshot_names(folder)
        run = subprocess.run(windows + ['--quiet'] + options, capture_output=True, text=True, errors='replace',
                             timeout=120, cwd=folder)
        ok = run.returncode == code and message in run.stderr and snapshot_names(folder) == before
        print(f'{" ".join(options)}: {"as expected" if ok else "NOT AS EXPECTED (exit %d): %s" % (run.returncode, run.stderr)}')
        failures += 0 if ok else 1
    return failures


def snapshot_names(folder):
    """Every name under the folder with its bytes (a folder as None)."""
    names = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            names[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            with open(os.path.join(root, name), 'rb') as f:
                names[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--native', required=True)
    parser.add_argument('--windows', required=True)
    parser.add_argument('--work-dir', required=True)
    parser.add_argument('--hostile-modules', required=True)
    parser.add_argument('emulator', nargs='*')
    args = parser.parse_args()
    if not os.path.exists(args.native):
        print(f'native tool {args.native} not built yet: skipped')
        return 77
    os.makedirs(args.work_dir, exist_ok=True)
    cases = [
        ('stereo-pcm16', 2, 16, False, ['--preset', 'Mastering Wide Silk']),
        ('mono-pcm24', 1, 24, False, ['--preset', 'Mono-to-3D Stage']),
        ('stereo-float', 2, 32, True, ['--set', 'M_Width=150', '--set', 'X_Low=500', '--block', '64']),
        ('pcm16-to-float', 2, 16, False, ['--preset', '7', '--float']),
    ]
    failures = 0
    for name, channels, bits, is_float, options in cases:
        source = os.path.join(args.work_dir, name + '-in.wav')
        write_wav(source, channels, bits, is_float)
        outputs = []
        for build, command in (('native', [args.native]), ('windows', args.emulator + [args.windows])):
            out = os.path.join(args.work_dir, f'{name}-{build}.wav')
            if os.path.exists(out):
                os.remove(out)
            run = subprocess.run(command + ['--quiet'] + options + [source, out], capture_output=True, text=True)
            if run.returncode != 0:
                print(f'{name}: the {build} tool failed: {run.stderr}')
                failures += 1
            outputs.append(out)
        if all(os.path.exists(o) for o in outputs):
            same = wav_content(outputs[0]) == wav_content(outputs[1])
            print(f'{name}: {"identical samples" if same else "SAMPLES DIFFER"}')
            failures += 0 if same else 1

    # Names outside the ANSI code page, and an output name as long as a name can be: the
    # same samples as the native build's, under exactly the names given.
    source = os.path.join(args.work_dir, 'stereo-pcm16-in.wav')
    named = os.path.join(args.work_dir, 'eingabe_\u00fc.wav')
    with open(source, 'rb') as f, open(named, 'wb') as g:
        g.write(f.read())
    for out_name in ('ausgabe_\u00fc\u20ac\U0001F600.wav', 'n' * 251 + '.wav'):
        out = os.path.join(args.work_dir, out_name)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run(args.emulator + [args.windows, '--quiet', '--preset', 'Mastering Wide Silk', named, out],
                             capture_output=True, text=True, errors='replace')
        leftovers = [n for n in os.listdir(args.work_dir) if n.endswith('.partial')]
        ok = run.returncode == 0 and os.path.exists(out) and not leftovers and \
            wav_content(out) == wav_content(os.path.join(args.work_dir, 'stereo-pcm16-native.wav'))
        print(f'{named} -> {out_name[:40]}: {"identical samples" if ok else "FAILED: " + run.stderr}')
        failures += 0 if ok else 1

    failures += check_refusals(args.emulator + [args.windows], args.hostile_modules,
                               os.path.join(args.work_dir, 'refusals'))
    failures += check_devices(args.emulator + [args.windows], os.path.join(args.work_dir, 'devices'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""vevovu-render's Windows build (under Wine, loading the .dll) writes the same files as its
native build (loading the .so): the same samples, the same bytes, for PCM and float WAV,
mono and stereo; and it refuses bad input as the native build does.

    check_across_builds.py --native TOOL --windows TOOL.exe --work-dir DIR -- EMULATOR...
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
            t = i / rate
            v = 0.45 * math.sin(2 * math.pi * (110 + 170 * c) * t) + 0.2 * math.sin(2 * math.pi * 5100 * t + c)
            if is_float:
                data += struct.pack('<f', v)
            else:
                full = (1 << (bits - 1)) - 1
                data += int(round(v * full)).to_bytes(bits // 8, 'little', signed=True)
    width = bits // 8
    fmt = struct.pack('<HHIIHH', 3 if is_float else 1, channels, rate, rate * channels * width, channels * width, bits)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--native', required=True)
    parser.add_argument('--windows', required=True)
    parser.add_argument('--work-dir', required=True)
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

    # Refused by the Windows build too, with nothing left behind.
    source = os.path.join(args.work_dir, 'stereo-pcm16-in.wav')
    for options, message in ((['--preset', 'No Such Preset'], 'unknown preset'),
                             (['--set', 'M_Width=250'], 'out of range'),
                             (['--plugin', 'missing.dll'], 'cannot load the plug-in')):
        out = os.path.join(args.work_dir, 'refused.wav')
        run = subprocess.run(args.emulator + [args.windows] + options + [source, out], capture_output=True, text=True)
        ok = run.returncode != 0 and message in run.stderr and not os.path.exists(out) and \
            not os.path.exists(os.path.join(args.work_dir, '.refused.wav.partial'))
        print(f'{" ".join(options)}: {"refused" if ok else "NOT REFUSED AS EXPECTED: " + run.stderr}')
        failures += 0 if ok else 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the update checker's Windows tests under Wine with what they need around them.

    wine_update_check.py --prefix PREFIX --updater test_updater.exe -- EMULATOR... TEST.exe

- A test publisher and a second, unrelated one (openssl), and copies of the test updater:
  signed by the publisher, signed by the other one, signed and then altered, unsigned
  (osslsigncode). The tests get their folder and the publisher's certificate hash.
- An HTTP server on 127.0.0.1 (an ephemeral port) that serves a folder the tests fill, plus
  paths that answer with a chosen status, an empty body, never, or a body that breaks off,
  and hostile ones that go on for up to a minute: an endless chunked body (1 KB every 50 ms),
  a body or a header dripped one byte every N ms, an endless fast body, and a body that
  announces 2 GB and streams. Every request is logged into that folder. It is stopped when
  the tests end.
- A d: drive for the prefix on a temporary folder (the developer's fixed paths), removed after.
- The test program is copied into a folder whose name has a space, as a host's would;
  with --in-place it runs where it is (beside the modules it loads).
"""
import argparse
import hashlib
import http.server
import os
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HOSTILE_SECONDS = 60   # how long a hostile answer goes on when the client does not give up


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + str(path).replace("/", "\\")


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_publisher(folder, name):
    key, cert = folder / f"{name}.key", folder / f"{name}.pem"
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
        "-days", "3650", "-subj", f"/CN={name}", "-addext", "extendedKeyUsage=codeSigning")
    der = subprocess.run(["openssl", "x509", "-in", str(cert), "-outform", "der"], check=True,
                         capture_output=True).stdout
    return key, cert, hashlib.sha256(der).hexdigest()


def sign(source, target, key, cert):
    run("osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-in", str(source), "-out", str(target))


def code_offset(image):
    """The file offset of the first section's raw data (the code), from the PE headers."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections = struct.unpack_from("<H", image, pe + 6)[0]
    optional = struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional
    for i in range(sections):
        raw_size, raw_pointer = struct.unpack_from("<II", image, table + 40 * i + 16)
        if raw_size > 64:
            return raw_pointer + 32
    raise SystemExit("no section with code in the test updater")


def make_updaters(folder, updater):
    key, cert, pin = make_publisher(folder, "Velora Test Publisher")
    other_key, other_cert, _ = make_publisher(folder, "Someone Else")
    updaters = folder / "updaters"
    updaters.mkdir()
    sign(updater, updaters / "signed.exe", key, cert)
    sign(updater, updaters / "other-publisher.exe", other_key, other_cert)
    shutil.copyfile(updater, updaters / "unsigned.exe")
    image = bytearray((updaters / "signed.exe").read_bytes())
    image[code_offset(image)] ^= 0x5A
    (updaters / "tampered.exe").write_bytes(bytes(image))
    return updaters, pin


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def make_handler(root, stopping):
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def log_request_line(self):
            line = "\t".join([self.path, self.headers.get("User-Agent", ""),
                              self.headers.get("Pragma", ""), self.headers.get("Cache-Control", "")])
            with log_lock, open(root / "requests.log", "a", encoding="utf-8") as log:
                log.write(line + "\n")

        def answer(self, status, body=b"", length=None):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body) if length is None else length))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()

        def do_GET(self):
            self.log_request_line()
            parts = self.path.split("?", 1)[0].lstrip("/").split("/")
            kind, rest = parts[0], parts[1:]
            if kind == "status" and rest:
                self.answer(int(rest[0]), b"status body")
            elif kind == "empty":
                self.answer(200)
            elif kind == "hang":
                stopping.wait(30)   # answers nothing; the client's time-out ends it
            elif kind in ("files", "broken"):
                file = root.joinpath(*rest) if rest else root
                if not file.is_file():
                    self.answer(404, b"missing")
                elif kind == "files":
                    self.answer(200, file.read_bytes())
                else:
                    body = file.read_bytes()
                    self.answer(200, body[: len(body) // 2], length=len(body))
                    self.connection.shutdown(2)   # the body breaks off
            elif kind in ("endless-chunked", "drip", "drip-head", "flood", "huge"):
                self.hostile(kind, int(rest[0]) if rest and rest[0].isdigit() else 0)
            else:
                self.answer(404, b"unknown")

        def hostile(self, kind, period_ms):
            """Answers that never trip a per-phase time-out; they end when the client hangs up."""
            heads = {
                "endless-chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                "drip": b"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n",
                "drip-head": b"HTTP/1.1 200 OK\r\nX-Slow: ",
                "flood": b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
                "huge": b"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n",
            }
            piece = {"endless-chunked": b"400\r\n" + b"{" * 1024 + b"\r\n",
                     "drip": b"x", "drip-head": b"x"}.get(kind, b"\0" * 65536)
            pause = {"endless-chunked": 0.05, "drip": period_ms / 1000, "drip-head": period_ms / 1000}.get(kind, 0)
            ends = time.monotonic() + HOSTILE_SECONDS
            self.close_connection = True
            try:
                self.wfile.write(heads[kind])
                self.wfile.flush()
                while time.monotonic() < ends and not stopping.is_set():
                    self.wfile.write(piece)
                    self.wfile.flush()
                    if pause:
                        stopping.wait(pause)
            except OSError:
                pass   # the client gave up

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--updater", required=True)
    parser.add_argument("--filter", default="*", help="which tests of the program run (gtest filter)")
    parser.add_argument("--in-place", action="store_true", help="run the program from its own folder")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command and args.command[0] == "--" else args.command
    drive = Path(args.prefix) / "dosdevices" / "d:"
    if drive.is_symlink() and Path(os.readlink(drive)).parent.name.startswith("vz-update-") \
            and not drive.exists():
        drive.unlink()   # left by an interrupted run of ours: its folder is gone
    if drive.exists() or drive.is_symlink():
        print(f"{drive} exists already; these tests bring their own d: drive", file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix="vz-update-") as scratch:
        scratch = Path(scratch)
        updaters, pin = make_updaters(scratch, Path(args.updater))
        served = scratch / "served"
        served.mkdir()
        host = scratch / "Host App"
        host.mkdir()
        program = Path(command[-1])
        if not args.in_place:
            program = host / program.name
            shutil.copyfile(command[-1], program)
        (scratch / "d-drive").mkdir()

        stopping = threading.Event()
        server = Server(("127.0.0.1", 0), make_handler(served, stopping))
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        os.symlink(scratch / "d-drive", drive)
        try:
            env = dict(os.environ,
                       VZ_TEST_HTTP_ROOT=f"http://127.0.0.1:{server.server_address[1]}",
                       VZ_TEST_SERVER_DIR=windows_path(served),
                       VZ_TEST_UPDATERS=windows_path(updaters),
                       VZ_TEST_PUBLISHER_SHA256=pin,
                       VZ_TEST_SCRATCH=windows_path(scratch),
                       VZ_UPDATER_RECORD=windows_path(scratch / "updater-record.txt"))
            result = subprocess.run(command[:-1] + [str(program), "--gtest_brief=1",
                                                    f"--gtest_filter={args.filter}"], env=env)
        finally:
            drive.unlink()
            stopping.set()
            server.shutdown()
            server.server_close()
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())

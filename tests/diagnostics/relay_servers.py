#!/usr/bin/env python3
"""Runs one test program beside small HTTP servers on 127.0.0.1 that record what they get.

    relay_servers.py --log DIR [--prefix WINEPREFIX --developer-drive] -- PROGRAM [ARGS...]

Servers, each recording every request's raw bytes (head and body) into DIR/<name>/<n>.req:
  relay      an ephemeral port, answers at once           VZ_RELAY_PORT
  slow       an ephemeral port, answers after 2.5 s        VZ_SLOW_RELAY_PORT
  stalling   an ephemeral port, answers after 30 s         VZ_STALLING_RELAY_PORT
  dashboard  the developer dashboard's fixed port 7865     VZ_DASHBOARD_PORT (unset when taken)
  opening    an ephemeral port that records only the first bytes a client sends, then hangs
             up: tells a TLS handshake from plain HTTP   VZ_OPENING_PORT
VZ_SERVER_LOG names DIR. With --developer-drive the prefix gets a drive D: on a fresh
temporary folder holding DevScratch (VZ_DEVELOPER_DRIVE names it), removed afterwards; any
earlier D: comes back. The program may run at most --time-limit seconds; the exit status is
its own.
"""
import argparse
import os
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time


class Recorder:
    """Numbers a server's requests and writes each to its own file."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    def record(self, data):
        with self.lock:
            self.count += 1
            n = self.count
        # Written under a temporary name first, so a reader never sees half a request.
        path = os.path.join(self.folder, "%d.req" % n)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.replace(path + ".part", path)


def make_handler(folder, delay):
    recorder = Recorder(folder)

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            self.request.settimeout(10)
            data = b""
            try:
                while b"\r\n\r\n" not in data:
                    chunk = self.request.recv(65536)
                    if not chunk:
                        return
                    data += chunk
                head, _, body = data.partition(b"\r\n\r\n")
                length = 0
                for line in head.split(b"\r\n")[1:]:
                    name, _, value = line.partition(b":")
                    if name.strip().lower() == b"content-length":
                        length = int(value.strip())
                while len(body) < length:
                    chunk = self.request.recv(65536)
                    if not chunk:
                        break
                    body += chunk
            except (OSError, ValueError):
                return
            recorder.record(head + b"\r\n\r\n" + body)
            time.sleep(delay)
            try:
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
            except OSError:
                pass

    return Handler


def make_opening_handler(folder):
    recorder = Recorder(folder)

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            self.request.settimeout(10)
            try:
                data = self.request.recv(5)
            except OSError:
                return
            recorder.record(data)

    return Handler


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(log, name, port, delay):
    folder = os.path.join(log, name)
    os.makedirs(folder, exist_ok=True)
    handler = make_opening_handler(folder) if name == "opening" else make_handler(folder, delay)
    try:
        server = Server(("127.0.0.1", port), handler)
    except OSError:
        return None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--prefix")
    parser.add_argument("--developer-drive", action="store_true")
    parser.add_argument("--time-limit", type=float, default=240)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program to run")

    shutil.rmtree(args.log, ignore_errors=True)
    os.makedirs(args.log)
    env = dict(os.environ)
    for proxy in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(proxy, None)
    env["VZ_SERVER_LOG"] = os.path.abspath(args.log)
    servers = []
    for name, port, delay, variable in (("relay", 0, 0.0, "VZ_RELAY_PORT"),
                                        ("slow", 0, 2.5, "VZ_SLOW_RELAY_PORT"),
                                        ("stalling", 0, 30.0, "VZ_STALLING_RELAY_PORT"),
                                        ("dashboard", 7865, 0.0, "VZ_DASHBOARD_PORT"),
                                        ("opening", 0, 0.0, "VZ_OPENING_PORT")):
        server = start(args.log, name, port, delay)
        if server is None:
            print("relay_servers: port %d is taken; %s requests are not checked" % (port, name), file=sys.stderr)
            continue
        servers.append(server)
        env[variable] = str(server.server_address[1])

    drive = saved = scratch = None
    if args.developer_drive:
        if not args.prefix:
            parser.error("--developer-drive needs --prefix")
        drive = os.path.join(args.prefix, "dosdevices", "d:")
        if os.path.lexists(drive):
            saved = drive + ".vz-saved"
            os.replace(drive, saved)
        scratch = tempfile.mkdtemp(prefix="vz-developer-drive-")
        os.makedirs(os.path.join(scratch, "DevScratch"))
        os.symlink(scratch, drive)
        env["VZ_DEVELOPER_DRIVE"] = scratch

    try:
        status = subprocess.run(command, env=env, timeout=args.time_limit).returncode
    except subprocess.TimeoutExpired:
        print("relay_servers: the program ran longer than %g s" % args.time_limit, file=sys.stderr)
        status = 1
    finally:
        if drive:
            os.remove(drive)
            if saved:
                os.replace(saved, drive)
            shutil.rmtree(scratch, ignore_errors=True)
        for server in servers:
            server.shutdown()
            server.server_close()
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the Windows module's export and import tables as `objdump -p` prints them: it
exports exactly the three entry names and imports only system DLLs (the runtime is linked
statically, so no MinGW runtime DLL may appear)."""
import re
import subprocess
import sys

EXPORTS = {"VSTPluginMain", "main", "main_plugin"}
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "gdiplus.dll", "winhttp.dll", "shell32.dll",
    "advapi32.dll", "ole32.dll", "wintrust.dll", "crypt32.dll", "msvcrt.dll", "ucrtbase.dll",
}


def main():
    objdump, module = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", module], check=True, capture_output=True, text=True).stdout
    imports = {name.lower() for name in re.findall(r"^\s*DLL Name:\s*(\S+)", text, re.M)}
    imports |= {name.lower() for name in re.findall(r"^\s*api-ms-win-\S+", text, re.M)}
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    exports = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", table[1], re.M)) if len(table) == 2 else set()
    failures = []
    if exports != EXPORTS:
        failures.append(f"exports {sorted(exports)}, expected {sorted(EXPORTS)}")
    foreign = sorted(name for name in imports if name not in SYSTEM_DLLS and not name.startswith("api-ms-win-"))
    if foreign:
        failures.append(f"imports non-system DLLs {foreign}")
    if not imports:
        failures.append("no import table found")
    for failure in failures:
        print(f"{module}: {failure}", file=sys.stderr)
    print(f"exports {sorted(exports)}; imports {sorted(imports)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

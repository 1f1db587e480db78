#!/usr/bin/env python3
"""Checks the symbol tables (`objdump -t -T -p`: local, dynamic and export symbols) of the
shipped module and of the test module: the fault-injection points and their exports must be
absent from the shipped one, and present in the test one, which shows the check can see them."""
import subprocess
import sys

MARKERS = ("vzFaultInjection", "injectFault", "noteShieldFault", "whileShieldLogHeld")


def symbols(objdump, module):
    text = ""
    for flag in ("-t", "-T", "-p"):
        run = subprocess.run([objdump, flag, module], capture_output=True, text=True)
        text += run.stdout   # -T fails on a module without dynamic symbols (PE): nothing to add
    return text


def main():
    objdump, shipped, test_module = sys.argv[1:4]
    found = [m for m in MARKERS if m in symbols(objdump, shipped)]
    missing = [m for m in MARKERS if m not in symbols(objdump, test_module)]
    if found:
        print(f"{shipped}: carries fault injection {found}", file=sys.stderr)
    if missing:
        print(f"{test_module}: symbols {missing} not seen; the check is blind", file=sys.stderr)
    print(f"{shipped}: no fault-injection symbol" if not found else "")
    return 1 if found or missing else 0


if __name__ == "__main__":
    sys.exit(main())

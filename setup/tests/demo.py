#!/usr/bin/env python3
"""`./run demo`'s setup part: installs the sample distribution silently under
Wine, the way an administrator would (Setup.exe TARGETDIR=... NUM=44), and
shows what the program left behind.

    xvfb-run -a demo.py --bin BIN --msi MSI --prefix PREFIX
"""
import argparse
import sys
from pathlib import Path

import e2e


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, type=Path)
    parser.add_argument("--msi", required=True, type=Path)
    parser.add_argument("--prefix", required=True, type=Path)
    args = parser.parse_args()

    wine = e2e.Wine(args.prefix.resolve())
    wine.prepare()
    rig = e2e.Rig(wine, args.bin, args.msi)
    rig.install_tools()
    try:
        rig.reset()
        rig.make_dist()
        command = e2e.setup(f'TARGETDIR="{e2e.TARGET}\\"', "NUM=44")
        print(f"-- {command}")
        code, prompts = rig.drive(command)
        print(f"   exit code {code}" + (f", prompts: {prompts}" if prompts else ""))

        print("-- programs the setup started, in order")
        for line in rig.trace():
            print("   " + line)

        print(f"-- files in {e2e.TARGET}")
        target = wine.host(e2e.TARGET)
        for path in sorted(p for p in target.rglob("*") if p.is_file()):
            print(f"   {path.relative_to(target)}  ({path.stat().st_size} bytes)")

        print(f"-- registry HKLM\\{e2e.SETUP_KEY} (32-bit view)")
        for name, value in rig.registry("HKLM", e2e.SETUP_KEY).items():
            print(f"   {name} = {value}")

        print("-- shortcuts and uninstall entry: the silent road writes none")
        print(f"   uninstall entry present: {bool(rig.registry('HKLM', e2e.UNINSTALL_KEY))}")

        log = target / "install.log"
        print(f"-- {e2e.TARGET}\\install.log")
        if log.exists():
            for record in log.read_bytes().decode("cp1252").split("\r\r\n"):
                if record:
                    print("   " + record)
        return 0 if code == e2e.EXIT_DONE else 1
    finally:
        rig.reset()
        wine.stop()


if __name__ == "__main__":
    sys.exit(main())

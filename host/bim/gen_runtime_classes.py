#!/usr/bin/env python3
"""Emits the runtime-class getters that the registry tables of the format
modules name: one class with a static desc() per `VrBmX`, one specialisation
of VrBmClassForBlob<T>::value() per blob class."""
import argparse
import os
import re
import sys


def representations(path):
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) not in (4, 5):
                sys.exit(f"{path}:{n}: expected 4 or 5 fields")
            source, rep = fields[1], fields[3]
            if rep.endswith(" (flag 0)"):
                rep = rep[: -len(" (flag 0)")]
            if rep == "" and not source.startswith("common "):
                if source.startswith("std::pair<"):
                    continue
                rep = "VrBm" + source[0].upper() + source[1:]
            yield rep


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("registries", nargs="+")
    args = ap.parse_args()

    desc, blob = set(), set()
    for reg in args.registries:
        for rep in representations(reg):
            m = re.fullmatch(r"VrBmClassForBlob<(\w+)>", rep)
            if m:
                blob.add(m.group(1))
            elif re.fullmatch(r"VrBm\w+", rep):
                desc.add(rep)
            elif rep in ("none", "dummyESEntityClass()") or rep.startswith("dummyPairClass("):
                continue
            else:
                sys.exit(f"unknown representation {rep!r}")
    desc.discard("VrBmDynamicObject")

    h = ["// Generated from the registry tables; do not edit.", "#pragma once", ""]
    for t in sorted(blob - desc - {"VrGePoint2d", "VrGePoint3d"}):
        h.append(f"class {t};")
    for c in sorted(desc):
        h.append(f"class VRBIM_API {c} {{ public: static VrTfClass* desc(); }};")
    for t in sorted(blob):
        h.append(f"template <> VRBIM_API VrTfClass* VrBmClassForBlob<{t}>::value();")
    c_lines = ["// Generated from the registry tables; do not edit.",
               '#include "bim/runtime_classes.h"', ""]
    for c in sorted(desc):
        # Looked up once, as the host's getters hand out their class.
        c_lines.append(f'VrTfClass* {c}::desc() {{ static VrTfClass* const c = vrbmRuntimeClass(L"{c}"); return c; }}')
    for t in sorted(blob):
        c_lines.append(f"template <> VrTfClass* VrBmClassForBlob<{t}>::value() "
                       f'{{ static VrTfClass* const c = vrbmRuntimeClass(L"VrBmClassForBlob<{t}>"); return c; }}')
    for path, lines in ((args.header, h), (args.source, c_lines)):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        text = "\n".join(lines) + "\n"
        if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()

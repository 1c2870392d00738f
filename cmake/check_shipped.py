#!/usr/bin/env python3
"""The files users receive carry no debug sections. Where a file names its
debug information with a debug link, that file lies beside it and holds the
debug sections, so that a crash report can still be read.

    check_shipped.py OBJDUMP FILE...
"""
import re
import subprocess
import sys
from pathlib import Path


def sections(objdump, path):
    text = subprocess.run([objdump, '-h', str(path)], check=True, capture_output=True, text=True).stdout
    return re.findall(r'^\s*\d+\s+(\S+)\s', text, re.M)


def debug_link(objdump, path):
    """The file name a .gnu_debuglink section holds, or None."""
    result = subprocess.run([objdump, '-s', '-j', '.gnu_debuglink', str(path)], capture_output=True)
    if result.returncode != 0:
        return None
    data = bytearray()
    for line in result.stdout.decode('ascii', 'replace').splitlines():
        m = re.match(r'^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})', line)
        if m:
            data += bytes.fromhex(m.group(1).replace(' ', ''))
    return data.split(b'\0', 1)[0].decode() if data else None


def main():
    objdump, files = sys.argv[1], [Path(f) for f in sys.argv[2:]]
    faults = []
    for path in files:
        names = sections(objdump, path)
        debug = [n for n in names if n.startswith(('.debug', '.zdebug'))]
        if debug:
            faults.append('%s carries debug sections: %s' % (path.name, ' '.join(debug)))
        link = debug_link(objdump, path) if '.gnu_debuglink' in names else None
        if link:
            beside = path.with_name(link)
            if not beside.is_file():
                faults.append('%s links to %s, which is not beside it' % (path.name, link))
            elif '.debug_info' not in sections(objdump, beside):
                faults.append('%s links to %s, which holds no .debug_info' % (path.name, link))
        print('%s: %d sections%s' % (path.name, len(names), ', debug information in ' + link if link else ''))
    for fault in faults:
        print(fault)
    return 1 if faults or not files else 0


if __name__ == '__main__':
    sys.exit(main())

"""The resource ids of resource_ids.h, by name, for the scripts that draw the
library's images and for the tests that drive the program's windows:

    from resource_ids import IDC_INSTALL, IDP_NEXT

Only the header's `#define NAME value` lines count, so the scripts and the
program can never disagree on a value. A name the header does not define
stops the script at once instead of handing on a wrong number.
"""
import re
from pathlib import Path

HEADER = Path(__file__).resolve().parent / "resource_ids.h"

_DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)\s+(\d+)\s*(?://.*)?$")


def read_defines(path):
    """The `#define NAME number` lines of a header, as a dict."""
    values = {}
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not re.match(r"\s*#\s*define\b", line):
            continue
        match = _DEFINE.match(line)
        if not match:
            raise ValueError(f"{path}:{number}: not a `#define NAME number` line: {line}")
        values[match.group(1)] = int(match.group(2))
    return values


IDS = read_defines(HEADER)


def __getattr__(name):
    # Also what `from resource_ids import NAME` asks; a missing id fails the
    # import with its name.
    if name in IDS:
        return IDS[name]
    raise AttributeError(f"{HEADER} defines no resource id {name}")


def id_of(name):
    """The value of NAME; KeyError naming the header when it has none."""
    try:
        return IDS[name]
    except KeyError:
        raise KeyError(f"{HEADER} defines no resource id {name}") from None

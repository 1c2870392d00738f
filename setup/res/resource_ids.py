"""The resource ids of resource_ids.h, by name, for the scripts that draw the
library's images and for the tests that drive the program's windows:

    from resource_ids import IDC_INSTALL, IDP_NEXT

The values are read from the header's `#define NAME value` lines, so the
scripts and the program cannot disagree on one. A name the header does not
define stops the script at once instead of handing on a wrong number.
constants() reads the program's other named numbers (window messages, exit
codes) from their headers the same way.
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


def constants(path, *names):
    """The values of NAMES, in order, among the `NAME = number` constants of a
    header (enumerators, constexpr values); KeyError for a name it lacks or
    gives as an expression."""
    values = {match.group(1): int(match.group(2))
              for match in _CONSTANT.finditer(Path(path).read_text(encoding="utf-8"))}
    missing = [name for name in names if name not in values]
    if missing:
        raise KeyError(f"{path} defines no number for {', '.join(missing)}")
    return [values[name] for name in names]


_CONSTANT = re.compile(r"\b([A-Z][A-Z0-9_]*)\s*=\s*(\d+)\s*[,;}]")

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

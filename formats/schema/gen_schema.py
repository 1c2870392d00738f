#!/usr/bin/env python3
"""Schema pipeline of the format modules.

Reads the schema data files and a version's registry and storages tables,
checks every record, and emits straight-line C++: one class-description
function per class, in the namespace of the version whose description it is,
plus the registry tables that HostAppServices::container() walks. Any broken
rule or dangling reference fails with a message naming the file and line.
Python 3, standard library only."""
import argparse
import os
import re
import sys
from dataclasses import dataclass, field
from enum import IntEnum
from typing import List, NamedTuple, Optional

NO = "-"
PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.relpath(os.path.abspath(__file__), PROJECT)

# The codes the rules speak of, by name. description_build.h mirrors them
# (kFieldTypeText and so on) and the generated code writes them by name.


class FieldType(IntEnum):
    TEXT = 8  # with item mode TEXT and type TEXT_TYPE
    ITEM_OWNER = 13  # owns an item property
    COMPLEX = 14  # may refer to a class, or load in a mode of its own


class LoadingMode(IntEnum):
    DEFAULT = 0


class ItemMode(IntEnum):
    SINGLE = 0
    SIZED = 1  # has a size
    ARRAY = 5  # an array type without a size
    TEXT = 6


TEXT_TYPE = 1
ARRAY_TYPES = 256  # types from here on are arrays; from twice this on, arrays of arrays

# The column-header lines every data file starts with.
HEADER = ["# class\tname\treferable\tparent\tid\ttypeTag\truntime",
          "# prop\tname\tfieldType\tloadingMode\titemMode\ttype\tsize\tcomplexType\titem"]
STORAGE_SUFFIX = "UnusedPropertiesStorage"
# A storage's key is its owner's class id minus this.
STORAGE_KEY_OFFSET = 12

# Two 2018 descriptions reach the array and object helpers out of line
# instead of in place: (version, class) -> what goes out of line.
OUT_OF_LINE_HELPERS = {
    ("2018", "EnergyAnalysisSpaceData"): "last property's count",
    ("2018", "FabricationPartData"): "attribute array release",
}


class SchemaError(Exception):
    pass


class Ref(NamedTuple):
    """A class reference: kind is "class" (value: its name), "common" (value:
    the common id) or "root" (VrBmDynamicObject)."""
    kind: str
    value: object = None


ROOT = Ref("root")


class Tag(NamedTuple):
    """The type passed to addClass: a plain type, or the array type of `base`."""
    base: int
    array: bool = False

    def __str__(self):
        return f"array {self.base}" if self.array else str(self.base)


class Stated(NamedTuple):
    """The registration a range states for its class: empty fields where it
    states none."""
    id: str
    tag: str
    runtime: str


@dataclass
class Setting:
    """What a property and an item property both set."""
    ft: int
    lm: int
    im: int
    ty: int
    size: Optional[int]
    cplx: Optional[Ref]


@dataclass
class Item(Setting):
    item: None = None  # an item has no item of its own


@dataclass
class Prop(Setting):
    where: str = ""
    name: str = ""
    item: Optional[Item] = None


@dataclass
class Cls:
    where: str
    name: str
    referable: Optional[bool]  # None: the class has no attribute
    parent: Ref
    stated: Stated
    file: str
    version: str = ""
    props: List[Prop] = field(default_factory=list)

    def references(self):
        refs = [self.parent] + [p.cplx for p in self.props] + [p.item.cplx for p in self.props if p.item]
        return [r for r in refs if r and r.kind == "class"]


class RegistryRow(NamedTuple):
    where: str
    id: int
    source: Ref  # a class of the module or a common class
    tag: Tag
    representation: str  # as written: empty for the default
    version: str  # the description's version; empty for the newest layer


class StorageRow(NamedTuple):
    where: str
    key: int
    name: str
    version: str


class Runtime(NamedTuple):
    """A runtime class: kind "getter" (what: the getter's expression) or
    "pair" (what: the name dummyPairClass receives)."""
    kind: str
    what: str


class RepresentationRow(NamedTuple):
    id: int
    runtime: Runtime
    flag: bool


class ClassRow(NamedTuple):
    id: int
    name: str
    tag: Tag


# --- reading -----------------------------------------------------------------

def integer(text, where, what):
    if not re.fullmatch(r"-?\d+", text):
        raise SchemaError(f"{where}: {what} must be an integer, not {text!r}")
    return int(text)


def opt_int(text, where, what):
    return None if text == NO else integer(text, where, what)


def ref(text, where, what):
    if text == "" or text != text.strip():
        raise SchemaError(f"{where}: {what} {text!r} is empty or has outer blanks")
    m = re.fullmatch(r"common (\d+)", text)
    if m:
        return Ref("common", int(m.group(1)))
    return Ref("class", text)


def parse_item(text, where):
    parts = text.split("/")
    if len(parts) != 6:
        raise SchemaError(f"{where}: item {text!r} must be FT/LM/IM/TYPE/SIZE/COMPLEX")
    ft, lm, im, ty = (integer(p, where, "item field") for p in parts[:4])
    size = opt_int(parts[4], where, "item size")
    cplx = None if parts[5] == NO else ref(parts[5], where, "item complex type")
    return Item(ft, lm, im, ty, size, cplx)


def table_rows(path):
    """The TAB-separated rows of a table file with where they stand; empty
    lines and comments skipped."""
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                yield f"{path}:{n}", line.split("\t")


def parse_class(fields, where, path):
    if len(fields) != 7:
        raise SchemaError(f"{where}: a class line has 7 fields, this one {len(fields)}")
    _, name, referable, parent, cid, tag, runtime = fields
    if referable not in ("true", "false", NO):
        raise SchemaError(f"{where}: referable must be true, false or -")
    if not name or name != name.strip():
        raise SchemaError(f"{where}: bad class name {name!r}")
    par = ROOT if parent == "VrBmDynamicObject" else ref(parent, where, "parent")
    return Cls(where, name, None if referable == NO else referable == "true", par, Stated(cid, tag, runtime), path)


def parse_prop(fields, where):
    if len(fields) != 9:
        raise SchemaError(f"{where}: a prop line has 9 fields, this one {len(fields)}")
    _, name, ft, lm, im, ty, size, cplx, item = fields
    if not name or name != name.strip():
        raise SchemaError(f"{where}: bad property name {name!r}")
    return Prop(integer(ft, where, "field type"), integer(lm, where, "loading mode"), integer(im, where, "item mode"),
                integer(ty, where, "type"), opt_int(size, where, "size"),
                None if cplx == NO else ref(cplx, where, "complex type"),
                where=where, name=name, item=None if item == NO else parse_item(item, where))


def check_header(path):
    """A data file starts with the column-header lines."""
    with open(path, encoding="utf-8") as f:
        first = [f.readline().rstrip("\n") for _ in HEADER]
    if first != HEADER:
        raise SchemaError(f"{path}:1: a data file starts with the column-header lines\n" + "\n".join(HEADER))


def parse_file(path):
    check_header(path)
    classes = []
    for where, fields in table_rows(path):
        if fields[0] == "class":
            classes.append(parse_class(fields, where, path))
        elif fields[0] == "prop":
            if not classes:
                raise SchemaError(f"{where}: property before any class")
            classes[-1].props.append(parse_prop(fields, where))
        else:
            raise SchemaError(f"{where}: unknown record {fields[0]!r}")
    return classes


def load_layers(layers):
    """Descriptions by version: {version: {name: Cls}}, in the order given."""
    out = {}
    for version, *paths in layers:
        if version in out:
            raise SchemaError(f"version {version} given twice")
        classes = out[version] = {}
        for path in paths:
            for c in parse_file(path):
                if c.name in classes:
                    raise SchemaError(f"{c.where}: class {c.name} already described at {classes[c.name].where}")
                c.version = version
                classes[c.name] = c
                check_class(c)
    return out


def load_registry(path):
    rows = []
    for where, fields in table_rows(path):
        if len(fields) not in (4, 5):
            raise SchemaError(f"{where}: a registry row has 4 or 5 fields")
        cid = integer(fields[0], where, "class id")
        source = ref(fields[1], where, "source")
        m = re.fullmatch(r"array (\d+)", fields[2])
        tag = Tag(int(m.group(1)), True) if m else Tag(integer(fields[2], where, "type"))
        version = fields[4] if len(fields) == 5 else ""
        if version and source.kind == "common":
            raise SchemaError(f"{where}: a common row names no description version")
        rows.append(RegistryRow(where, cid, source, tag, fields[3], version))
    return rows


def load_storages(path):
    rows = []
    for where, fields in table_rows(path):
        if len(fields) != 3:
            raise SchemaError(f"{where}: a storage row has 3 fields: key, class, description version")
        rows.append(StorageRow(where, integer(fields[0], where, "key"), fields[1], fields[2]))
    keys = [r.key for r in rows]
    if len(set(keys)) != len(keys):
        raise SchemaError(f"{path}: a storage key is given twice")
    return rows


# --- checks ------------------------------------------------------------------

def check_setting(s, cls, w):
    """The rules a property and an item property obey alike."""
    if (s.size is not None) != (s.im == ItemMode.SIZED):
        raise SchemaError(f"{w}: a size goes exactly with item mode 1")
    if (s.im == ItemMode.TEXT) != (s.ft == FieldType.TEXT):
        raise SchemaError(f"{w}: item mode 6 goes exactly with field type 8")
    if s.ft == FieldType.TEXT and s.ty != TEXT_TYPE:
        raise SchemaError(f"{w}: field type 8 has type 1")
    if s.lm != LoadingMode.DEFAULT and s.ft != FieldType.COMPLEX:
        raise SchemaError(f"{w}: a non-zero loading mode needs field type 14")
    if s.ft == FieldType.COMPLEX and (s.cplx is not None) != (s.lm == LoadingMode.DEFAULT):
        raise SchemaError(f"{w}: field type 14 has a complex type exactly when its loading mode is 0")
    if s.cplx is not None and s.ft != FieldType.COMPLEX:
        raise SchemaError(f"{w}: a complex type needs field type 14")
    if (s.item is not None) != (s.ft == FieldType.ITEM_OWNER):
        raise SchemaError(f"{w}: an item property goes exactly with field type 13")
    if s.im in (ItemMode.SIZED, ItemMode.ARRAY) and s.ty < ARRAY_TYPES:
        raise SchemaError(f"{w}: item modes 1 and 5 need a type of 256 or above")
    if s.ty >= 2 * ARRAY_TYPES and s.im not in (ItemMode.SIZED, ItemMode.ARRAY):
        raise SchemaError(f"{w}: types of 512 and above need item mode 1 or 5")
    if s.cplx == Ref("class", cls.name):
        raise SchemaError(f"{w}: a class is not its own complex type")


def check_class(c):
    """The rules every record obeys."""
    if (c.referable is None) != c.name.endswith(STORAGE_SUFFIX):
        raise SchemaError(f"{c.where}: {c.name}: a class has no attribute exactly when its name ends in "
                          f"{STORAGE_SUFFIX}")
    seen = set()
    for p in c.props:
        w = f"{p.where}: {c.name}.{p.name}"
        if p.name in seen:
            raise SchemaError(f"{w}: property name used twice in the class")
        seen.add(p.name)
        check_setting(p, c, w)
        it = p.item
        if it is not None:
            if p.cplx is not None:
                raise SchemaError(f"{w}: an item owner has no complex type of its own")
            if it.lm != LoadingMode.DEFAULT or it.im != ItemMode.SIZED or it.size is None:
                raise SchemaError(f"{w}: an item property has loading mode 0, item mode 1 and a size")
            if it.ty != p.ty - ARRAY_TYPES:
                raise SchemaError(f"{w}: an item's type is its owner's type minus 256")
            check_setting(it, c, f"{w} (item)")
    if c.parent == Ref("class", c.name):
        raise SchemaError(f"{c.where}: {c.name} is its own parent")


def unregistered(low, high):
    return f"id {low} is not registered" if low == high else f"ids {low} to {high} are not registered"


def check_registry_rows(path, registry, first, last, distinct_runtimes=False):
    """The rules of a version's class-id table: every id from first to last is
    registered by exactly one row, the rows in ascending id; no class is
    registered by two rows and no common id is used twice; where the version
    says so, no runtime class represents two ids."""
    if not registry:
        raise SchemaError(f"{path}: {unregistered(first, last)}")
    prev = None
    for r in registry:
        if r.id < first:
            raise SchemaError(f"{r.where}: id {r.id} is below the first id {first}")
        if r.id > last:
            raise SchemaError(f"{r.where}: id {r.id} is above the last id {last}")
        if prev and r.id == prev.id:
            raise SchemaError(f"{r.where}: id {r.id} is registered again ({prev.where})")
        if prev and r.id < prev.id:
            raise SchemaError(f"{r.where}: id {r.id} follows id {prev.id}: the ids ascend")
        prev = r
    expected, prev = first, None
    for r in registry:
        if r.id > expected:
            after = f"follows id {prev.id}" if prev else "is the first row"
            raise SchemaError(f"{r.where}: id {r.id} {after}: {unregistered(expected, r.id - 1)}")
        expected, prev = r.id + 1, r
    if prev.id < last:
        raise SchemaError(f"{prev.where}: the table ends at id {prev.id}: {unregistered(prev.id + 1, last)}")
    sources, runtimes = {}, {}
    for r in registry:
        what = f"class {r.source.value}" if r.source.kind == "class" else f"common {r.source.value}"
        if r.source in sources:
            seen = sources[r.source]
            raise SchemaError(f"{r.where}: {what} is registered under id {r.id} and under id {seen.id} "
                              f"({seen.where})")
        sources[r.source] = r
        if distinct_runtimes:
            try:
                runtime = representation(r.source, split_flag(r.representation)[0])
            except SchemaError as e:
                raise SchemaError(f"{r.where}: {e}")
            if runtime in runtimes:
                seen = runtimes[runtime]
                raise SchemaError(f"{r.where}: id {r.id} has the runtime class of id {seen.id} ({seen.where})")
            if runtime is not None:
                runtimes[runtime] = r


def check_storage_keys(storages, registry):
    """A storage is named after its owner, and its key is the owner's id
    minus 12."""
    ids = {r.source.value: r.id for r in registry if r.source.kind == "class"}
    for s in storages:
        if not s.name.endswith(STORAGE_SUFFIX):
            raise SchemaError(f"{s.where}: storage class {s.name} is not named <Owner>{STORAGE_SUFFIX}")
        owner = s.name[: -len(STORAGE_SUFFIX)]
        if owner not in ids:
            raise SchemaError(f"{s.where}: the owner {owner} of {s.name} is not registered")
        if s.key != ids[owner] - STORAGE_KEY_OFFSET:
            raise SchemaError(f"{s.where}: {s.name} has key {s.key}, its owner {owner} has id {ids[owner]}: "
                              f"the key is {ids[owner] - STORAGE_KEY_OFFSET}")


def select_descriptions(layers, registry, storages):
    """The one description the module uses for each class it builds. A
    registered class takes the version its registry row names; every other
    class the first version that describes it, going from the last layer
    given (the module's own) back to the first, and a storage class must get
    the version its table names. References resolve by name within the
    module, so a shared description reaches the module's own classes."""
    prefer = list(reversed(list(layers)))
    chosen = {}

    def pick(name, version, where):
        if version:
            if version not in layers or name not in layers[version]:
                raise SchemaError(f"{where}: {name!r} is to use the {version} description, which does not exist")
            c = layers[version][name]
        else:
            c = next((layers[v][name] for v in prefer if name in layers[v]), None)
            if c is None:
                return None
        if name in chosen and chosen[name] is not c:
            raise SchemaError(f"{where}: {name!r} would use two descriptions")
        chosen[name] = c
        return c

    class_rows = []
    for r in registry:
        if r.source.kind == "common":
            continue
        if pick(r.source.value, r.version, r.where) is None:
            raise SchemaError(f"{r.where}: {r.source.value} is registered with id {r.id} but has no description")
        class_rows.append(ClassRow(r.id, r.source.value, r.tag))
    for s in storages:
        c = pick(s.name, "", s.where)
        if c is None:
            raise SchemaError(f"{s.where}: storage class {s.name} has no description")
        if c.version != s.version:
            raise SchemaError(f"{s.where}: {s.name} is to use the {s.version} description; "
                              f"the module's data give it the {c.version} one ({c.where})")
    todo = [r.name for r in class_rows] + [s.name for s in storages]
    done = set()
    while todo:
        name = todo.pop()
        if name in done:
            continue
        done.add(name)
        c = chosen[name]
        for r in c.references():
            if r.value not in chosen and pick(r.value, "", c.where) is None:
                raise SchemaError(f"{c.where}: {name} refers to {r.value!r}, which has no description")
            todo.append(r.value)
    return chosen, class_rows


def check_registration(own, class_rows, registry):
    """The registration a range states for a class of the module's own
    version must be the registry's."""
    by_name = {r.name: r for r in class_rows}
    by_id = {r.id: r for r in registry}
    for c in own.values():
        if c.stated.id == "":
            continue
        row = by_name.get(c.name)
        if c.stated.id == NO:
            if row:
                raise SchemaError(f"{c.where}: {c.name} is said to be unregistered, the registry has id {row.id}")
            continue
        if not row or str(row.id) != c.stated.id:
            raise SchemaError(f"{c.where}: {c.name} has id {c.stated.id}, the registry says "
                              f"{row.id if row else 'nothing'}")
        if c.stated.tag and c.stated.tag != str(row.tag):
            raise SchemaError(f"{c.where}: {c.name} has type tag {c.stated.tag}, the registry says {row.tag}")
        reg = by_id[row.id]
        if c.stated.runtime:
            expected = representation(reg.source, split_flag(reg.representation)[0])
            stated = representation(reg.source, c.stated.runtime)
            if expected != stated:
                raise SchemaError(f"{c.where}: {c.name} has runtime {c.stated.runtime}, the registry says "
                                  f"{reg.representation or 'the default'}")


def check_unreached(layers, chosen):
    """A description that no registry or storages row reaches is checked like
    the others: its references resolve as they would if a row reached it, and
    its parents form no cycle."""
    prefer = list(reversed(list(layers)))

    def resolve(name):
        return chosen.get(name) or next((layers[v][name] for v in prefer if name in layers[v]), None)

    for version in layers:
        for c in layers[version].values():
            if chosen.get(c.name) is c:
                continue
            for r in c.references():
                if resolve(r.value) is None:
                    raise SchemaError(f"{c.where}: {c.name} refers to {r.value!r}, which has no description")
            seen, cur = set(), c
            # A parent that does not resolve is refused when its own class comes up.
            while cur is not None and cur.parent.kind == "class":
                if id(cur) in seen:
                    raise SchemaError(f"{c.where}: the parents of {c.name} form a cycle")
                seen.add(id(cur))
                cur = resolve(cur.parent.value)


def check_parent_chains(chosen):
    for name in chosen:
        seen, cur = set(), name
        while chosen[cur].parent.kind == "class":
            if cur in seen:
                raise SchemaError(f"{chosen[name].where}: the parents of {name} form a cycle")
            seen.add(cur)
            cur = chosen[cur].parent.value


# --- the registry runs -------------------------------------------------------

def split_flag(rep):
    """A representation registered with the flag false is written with a
    trailing "(flag 0)"."""
    if rep.endswith(" (flag 0)"):
        return rep[: -len(" (flag 0)")], False
    return rep, True


def representation(source, rep):
    """The runtime class of a registry row, or None."""
    if rep == "none":
        return None
    if rep == "":
        if source.kind == "common":
            raise SchemaError("a common row names its representation")
        name = source.value
        if name.startswith("std::pair<"):
            return Runtime("pair", name)
        return Runtime("getter", "VrBm" + name[0].upper() + name[1:] + "::desc")
    m = re.fullmatch(r"dummyPairClass\((.*)\)", rep)
    if m:
        return Runtime("pair", m.group(1))
    if rep == "dummyESEntityClass()":
        return Runtime("getter", "dummyESEntityClass")
    if re.fullmatch(r"VrBmClassForBlob<\w+>", rep):
        return Runtime("getter", rep + "::value")
    if re.fullmatch(r"VrBm\w+", rep):
        return Runtime("getter", rep + "::desc")
    raise SchemaError(f"unknown representation {rep!r}")


def registry_runs(registry):
    """The common run and the representations, each row checked."""
    common_rows, reps = [], []
    for r in registry:
        if r.source.kind == "common":
            if r.tag != Tag(9):
                raise SchemaError(f"{r.where}: common rows have type 9")
            common_rows.append((r.id, r.source.value))
        rep, flag = split_flag(r.representation)
        try:
            runtime = representation(r.source, rep)
        except SchemaError as e:
            raise SchemaError(f"{r.where}: {e}")
        if runtime is not None:
            reps.append(RepresentationRow(r.id, runtime, flag))
    return common_rows, reps


def representation_order(reps):
    """Blob points first, then the ES entity, the three named pairs, the other
    pairs and the rest, each in ascending id."""
    special = ["VrBmClassForBlob<VrGePoint2d>::value", "VrBmClassForBlob<VrGePoint3d>::value",
               "dummyESEntityClass"]
    named_pairs = ["ElementId", "GUIDvalue", "AStringWrapper"]

    def key(r):
        kind, what = r.runtime
        if kind == "getter" and what in special:
            return (0, special.index(what), r.id)
        if kind == "pair" and what in named_pairs:
            return (1, named_pairs.index(what), r.id)
        if kind == "pair":
            return (2, 0, r.id)
        return (3, 0, r.id)

    return sorted(reps, key=key)


# --- naming ------------------------------------------------------------------

def function_name(name):
    m = re.fullmatch(r"std::pair<\s*(.*)\s*>", name)
    if m:
        inner = m.group(1).strip()
        depth = 0
        for i, ch in enumerate(inner):
            if ch == "<":
                depth += 1
            elif ch == ">":
                depth -= 1
            elif ch == "," and depth == 0:
                return "Pair" + function_name(inner[:i].strip()) + function_name(inner[i + 1:].strip())
        raise SchemaError(f"pair name without a comma: {name!r}")
    out, upper = [], True
    for ch in name:
        if ch.isascii() and ch.isalnum():
            out.append(ch.upper() if upper else ch)
            upper = False
        else:
            upper = True
    return "".join(out)


def function_names(chosen):
    """Each class's description function, qualified with the namespace of the
    version whose description it is."""
    fn, by_fn = {}, {}
    for name, c in chosen.items():
        f = function_name(name)
        if f in by_fn:
            raise SchemaError(f"{name!r} and {by_fn[f]!r} give the same function name describe{f}")
        fn[name], by_fn[f] = f"version{c.version}::describe{f}", name
    return fn


def c_string(text):
    return 'L"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# --- emitting ----------------------------------------------------------------

def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# The codes that have names, as the generated code writes them.
CODE_NAMES = {
    "fieldType": {int(v): "kFieldType" + v.name.title().replace("_", "") for v in FieldType},
    "loadingMode": {int(v): "kLoadingMode" + v.name.title() for v in LoadingMode},
    "itemMode": {int(v): "kItemMode" + v.name.title() for v in ItemMode},
}


def codes(ft, lm, im):
    return ", ".join(CODE_NAMES[kind].get(v, str(v))
                     for kind, v in (("fieldType", ft), ("loadingMode", lm), ("itemMode", im)))


def source_name(where):
    """path:line of a record, the path from the project root."""
    path, line = where.rsplit(":", 1)
    return f"{os.path.relpath(os.path.abspath(path), PROJECT)}:{line}"


def emit_class(c, fn):
    def cref(r, what):
        if r.kind == "common":
            return f".{what}Common({r.value})"
        return f".{what}(&{fn[r.value]})"

    helper = OUT_OF_LINE_HELPERS.get((c.version, c.name))
    lines = [f"// {c.name} ({os.path.basename(source_name(c.where))})", f"VrTfClass* {fn[c.name].split('::')[1]}()", "{",
             f"    VrSmartPtr<VrTfClass>& slot = Frame::Internals::HostAppServices::getClassPtr(VrString({c_string(c.name)}));",
             "    if (!slot.isNull()) return slot.get();",
             "    Frame::DescriptionBuild b(slot);"]
    if c.referable is None:
        lines.append("    b.noAttribute();")
    else:
        lines.append(f"    b.referable({'true' if c.referable else 'false'});")
    for i, p in enumerate(c.props):
        count = ", Frame::kCountOutOfLine" if helper == "last property's count" and i == len(c.props) - 1 else ""
        s = f"    b.prop({c_string(p.name)}, {codes(p.ft, p.lm, p.im)}, {p.ty}{count})"
        if p.size is not None:
            s += f".size({p.size})"
        if p.cplx is not None:
            s += cref(p.cplx, "complex")
        if p.item is not None:
            it = p.item
            s += f".item({codes(it.ft, it.lm, it.im)}, {it.ty}, {it.size if it.size is not None else 'Frame::kNoSize'})"
            if it.cplx is not None:
                s += cref(it.cplx, "itemComplex")
        s += ".add();"
        lines.append(s)
    if helper == "attribute array release":
        lines.append("    b.releaseAttributesOutOfLine();")
    if c.parent.kind == "root":
        lines.append(f"    return b.finish({c_string(c.name)}, &VrBmDynamicObject::desc);")
    elif c.parent.kind == "common":
        lines.append(f"    return b.finishCommon({c_string(c.name)}, {c.parent.value});")
    else:
        lines.append(f"    return b.finish({c_string(c.name)}, &{fn[c.parent.value]});")
    lines.append("}")
    return "\n".join(lines)


def generated_by(sources):
    return f"// Generated by {GENERATOR} from {', '.join(sources)}; edit those, not this file."


def emit_declarations(out, chosen, fn):
    decls = [generated_by(["the schema data files"]),
             "#pragma once", "", '#include "vrbase/typeframework.h"']
    by_ns = {}
    for name in sorted(chosen):
        ns, f = fn[name].split("::")
        by_ns.setdefault(ns, []).append(f"VrTfClass* {f}();")
    for ns in sorted(by_ns):
        decls += ["", f"namespace VrBm::Format::{ns} {{"] + by_ns[ns] + ["}"]
    write_if_changed(os.path.join(out, "describe.h"), "\n".join(decls) + "\n")


def emit_descriptions(out, ns, layer_args, chosen, fn):
    files = {}
    for name in sorted(chosen):
        files.setdefault(chosen[name].file, []).append(chosen[name])
    for version, *paths in layer_args:
        for path in paths:
            stem = os.path.splitext(os.path.basename(path))[0]
            body = [generated_by([os.path.relpath(os.path.abspath(path), PROJECT)]),
                    '#include "frame/description_build.h"', '#include "describe.h"', "",
                    f"namespace VrBm::Format::version{version} {{", "",
                    "// Built with this module's frame: its class cache and helpers.",
                    f"namespace Frame = ::VrBm::Format::{ns};", ""]
            for c in files.get(path, []):
                body.append(emit_class(c, fn))
                body.append("")
            body.append("}")
            write_if_changed(os.path.join(out, f"describe_{version}_{stem}.cpp"), "\n".join(body) + "\n")


def emit_registry_tables(out, ns, tables, common_rows, class_rows, reps, storages, fn):
    reg = [generated_by([os.path.relpath(os.path.abspath(t), PROJECT) for t in tables]),
           "#pragma once", "", '#include "describe.h"', '#include "bim/runtime_classes.h"', "",
           f"namespace VrBm::Format::{ns}::Registry {{", "",
           "struct CommonRow { unsigned id; unsigned commonId; };",
           "enum ArrayKind { kPlain, kArrayOfUnsigned, kArrayOfType };",
           "struct ClassRow { unsigned id; VrTfClass* (*describe)(); int type; ArrayKind array; };",
           "struct RepresentationRow { unsigned id; VrTfClass* (*getter)(); const wchar_t* pairName; bool flag; };",
           "struct StorageRow { int key; VrTfClass* (*describe)(); };", ""]
    reg.append("inline const CommonRow kCommonRows[] = {")
    reg += [f"    {{{cid}, {common}}}," for cid, common in common_rows]
    reg.append("};")
    reg.append("inline const ClassRow kClassRows[] = {")
    for r in class_rows:
        if r.tag.array:
            # 9 goes through the unsigned overload, other bases through Type.
            kind = "kArrayOfUnsigned" if r.tag.base == 9 else "kArrayOfType"
        else:
            kind = "kPlain"
        reg.append(f"    {{{r.id}, &{fn[r.name]}, {r.tag.base}, {kind}}},")
    reg.append("};")
    reg.append("inline const RepresentationRow kRepresentationRows[] = {")
    for r in representation_order(reps):
        f = "true" if r.flag else "false"
        if r.runtime.kind == "pair":
            reg.append(f"    {{{r.id}, nullptr, {c_string(r.runtime.what)}, {f}}},")
        else:
            reg.append(f"    {{{r.id}, &{r.runtime.what}, nullptr, {f}}},")
    reg.append("};")
    reg.append("inline const StorageRow kStorageRows[] = {")
    reg += [f"    {{{s.key}, &{fn[s.name]}}}," for s in sorted(storages, key=lambda s: s.key)]
    if not storages:
        reg.append("    {0, nullptr},")
    reg.append("};")
    reg.append(f"inline constexpr unsigned kStorageCount = {len(storages)};")
    reg.append("}")
    write_if_changed(os.path.join(out, "registry_tables.h"), "\n".join(reg) + "\n")


def summary(chosen, class_rows, common_rows, reps, storages):
    by_version = {}
    for c in chosen.values():
        by_version[c.version] = by_version.get(c.version, 0) + 1
    return (f"{len(chosen)} descriptions built ({', '.join(f'{n} of {v}' for v, n in sorted(by_version.items()))}); "
            f"{len(class_rows)} class rows, {len(common_rows)} common rows, {len(reps)} representations, "
            f"{len(storages)} storages")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--namespace", required=True, help="version2024, version2018 or version2016")
    ap.add_argument("--version", required=True, help="the module's own format version")
    ap.add_argument("--registry", required=True)
    ap.add_argument("--ids", required=True, nargs=2, type=int, metavar=("FIRST", "LAST"),
                    help="the id range the registry table covers, every id by exactly one row")
    ap.add_argument("--distinct-runtime-classes", action="store_true",
                    help="the version represents no two ids by one runtime class")
    ap.add_argument("--storages", help="table of the unused-storages map: key, class, description version")
    ap.add_argument("--layer", action="append", nargs="+", required=True, metavar=("VERSION", "FILE"),
                    help="schema data files of one format version; later versions after earlier ones")
    ap.add_argument("--out", required=True)
    ap.add_argument("--check-only", action="store_true")
    args = ap.parse_args()

    try:
        layers = load_layers(args.layer)
        if args.version not in layers:
            raise SchemaError(f"no data of the module's own version {args.version}")
        registry = load_registry(args.registry)
        check_registry_rows(args.registry, registry, *args.ids, args.distinct_runtime_classes)
        storages = load_storages(args.storages) if args.storages else []
        check_storage_keys(storages, registry)
        chosen, class_rows = select_descriptions(layers, registry, storages)
        fn = function_names(chosen)
        common_rows, reps = registry_runs(registry)
        check_registration(layers[args.version], class_rows, registry)
        check_parent_chains(chosen)
        check_unreached(layers, chosen)
    except SchemaError as e:
        sys.exit(f"schema error: {e}")
    if args.check_only:
        print(summary(chosen, class_rows, common_rows, reps, storages))
        return

    os.makedirs(args.out, exist_ok=True)
    emit_declarations(args.out, chosen, fn)
    emit_descriptions(args.out, args.namespace, args.layer, chosen, fn)
    tables = [args.registry] + ([args.storages] if args.storages else [])
    emit_registry_tables(args.out, args.namespace, tables, common_rows, class_rows, reps, storages, fn)


if __name__ == "__main__":
    main()

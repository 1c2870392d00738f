#!/usr/bin/env python3
"""Schema pipeline of the format modules.

Reads the schema data files and a version's registry table, checks every
record, and emits straight-line C++: one class-description function per
class, plus the registry tables that HostAppServices::container() walks.
Any broken rule or dangling reference fails with a message naming the file
and line. Python 3, standard library only."""
import argparse
import os
import re
import sys

NO = "-"


class SchemaError(Exception):
    pass


class Prop:
    def __init__(self, where, name, ft, lm, im, ty, size, cplx, item):
        self.where, self.name = where, name
        self.ft, self.lm, self.im, self.ty = ft, lm, im, ty
        self.size, self.cplx, self.item = size, cplx, item


class Item:
    def __init__(self, ft, lm, im, ty, size, cplx):
        self.ft, self.lm, self.im, self.ty, self.size, self.cplx = ft, lm, im, ty, size, cplx


class Cls:
    def __init__(self, where, name, referable, parent, reg):
        self.where, self.name, self.referable, self.parent = where, name, referable, parent
        self.reg = reg  # (id, typetag, runtime) as the range states them, or ''
        self.props = []
        self.file = None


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
        return ("common", int(m.group(1)))
    return ("class", text)


def parse_item(text, where):
    parts = text.split("/")
    if len(parts) != 6:
        raise SchemaError(f"{where}: item {text!r} must be FT/LM/IM/TYPE/SIZE/COMPLEX")
    ft, lm, im, ty = (integer(p, where, "item field") for p in parts[:4])
    size = opt_int(parts[4], where, "item size")
    cplx = None if parts[5] == NO else ref(parts[5], where, "item complex type")
    return Item(ft, lm, im, ty, size, cplx)


def parse_file(path):
    classes = []
    current = None
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            where = f"{path}:{n}"
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            kind = fields[0]
            if kind == "class":
                if len(fields) != 7:
                    raise SchemaError(f"{where}: a class line has 7 fields, this one {len(fields)}")
                _, name, referable, parent, cid, tag, runtime = fields
                if referable not in ("true", "false", NO):
                    raise SchemaError(f"{where}: referable must be true, false or -")
                if not name or name != name.strip():
                    raise SchemaError(f"{where}: bad class name {name!r}")
                if parent == "VrBmDynamicObject":
                    par = ("root", None)
                else:
                    par = ref(parent, where, "parent")
                current = Cls(where, name, None if referable == NO else referable == "true", par,
                              (cid, tag, runtime))
                classes.append(current)
            elif kind == "prop":
                if current is None:
                    raise SchemaError(f"{where}: property before any class")
                if len(fields) != 9:
                    raise SchemaError(f"{where}: a prop line has 9 fields, this one {len(fields)}")
                _, name, ft, lm, im, ty, size, cplx, item = fields
                if not name or name != name.strip():
                    raise SchemaError(f"{where}: bad property name {name!r}")
                current.props.append(Prop(
                    where, name, integer(ft, where, "field type"), integer(lm, where, "loading mode"),
                    integer(im, where, "item mode"), integer(ty, where, "type"),
                    opt_int(size, where, "size"),
                    None if cplx == NO else ref(cplx, where, "complex type"),
                    None if item == NO else parse_item(item, where)))
            else:
                raise SchemaError(f"{where}: unknown record {kind!r}")
    for c in classes:
        c.file = path
    return classes


def check_class(c):
    """The rules every record obeys."""
    seen = set()
    for p in c.props:
        w = f"{p.where}: {c.name}.{p.name}"
        if p.name in seen:
            raise SchemaError(f"{w}: property name used twice in the class")
        seen.add(p.name)
        if (p.size is not None) != (p.im == 1):
            raise SchemaError(f"{w}: a size goes exactly with item mode 1")
        if (p.im == 6) != (p.ft == 8):
            raise SchemaError(f"{w}: item mode 6 goes exactly with field type 8")
        if p.ft == 8 and p.ty != 1:
            raise SchemaError(f"{w}: field type 8 has type 1")
        if p.lm != 0 and p.ft != 14:
            raise SchemaError(f"{w}: a non-zero loading mode needs field type 14")
        if p.ft == 14 and (p.cplx is not None) != (p.lm == 0):
            raise SchemaError(f"{w}: field type 14 has a complex type exactly when its loading mode is 0")
        if p.cplx is not None and p.ft != 14:
            raise SchemaError(f"{w}: a complex type needs field type 14")
        if (p.item is not None) != (p.ft == 13):
            raise SchemaError(f"{w}: an item property goes exactly with field type 13")
        if p.im in (1, 5) and p.ty < 256:
            raise SchemaError(f"{w}: item modes 1 and 5 need a type of 256 or above")
        if p.ty >= 512 and p.im not in (1, 5):
            raise SchemaError(f"{w}: types of 512 and above need item mode 1 or 5")
        if p.cplx == ("class", c.name):
            raise SchemaError(f"{w}: a class is not its own complex type")
        it = p.item
        if it is not None:
            if p.cplx is not None:
                raise SchemaError(f"{w}: an item owner has no complex type of its own")
            if it.lm != 0 or it.im != 1 or it.size is None:
                raise SchemaError(f"{w}: an item property has loading mode 0, item mode 1 and a size")
            if it.ty != p.ty - 256:
                raise SchemaError(f"{w}: an item's type is its owner's type minus 256")
    if c.parent == ("class", c.name):
        raise SchemaError(f"{c.where}: {c.name} is its own parent")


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


def c_string(text):
    return 'L"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def table_rows(path):
    """The TAB-separated rows of a table file with where they stand; empty
    lines and comments skipped."""
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line and not line.startswith("#"):
                yield f"{path}:{n}", line.split("\t")


def load_registry(path):
    rows = []
    for where, fields in table_rows(path):
        if len(fields) not in (4, 5):
            raise SchemaError(f"{where}: a registry row has 4 or 5 fields")
        cid = integer(fields[0], where, "class id")
        source = ref(fields[1], where, "source")
        tag = fields[2]
        m = re.fullmatch(r"array (\d+)", tag)
        if m:
            tag = ("array", int(m.group(1)))
        else:
            tag = ("type", integer(tag, where, "type"))
        version = fields[4] if len(fields) == 5 else ""
        if version and source[0] == "common":
            raise SchemaError(f"{where}: a common row names no description version")
        rows.append((where, cid, source, tag, fields[3], version))
    ids = [r[1] for r in rows]
    if ids != sorted(ids) or len(set(ids)) != len(ids):
        raise SchemaError(f"{path}: class ids must ascend without repeats")
    return rows


def split_flag(rep):
    """A representation registered with the flag false is written with a
    trailing "(flag 0)"."""
    if rep.endswith(" (flag 0)"):
        return rep[: -len(" (flag 0)")], False
    return rep, True


def representation(source, rep):
    """The runtime class of a registry row: ('getter', expr) or ('pair', name)
    or None."""
    if rep == "none":
        return None
    if rep == "":
        if source[0] == "common":
            raise SchemaError("a common row names its representation")
        name = source[1]
        if name.startswith("std::pair<"):
            return ("pair", name)
        return ("getter", "VrBm" + name[0].upper() + name[1:] + "::desc")
    m = re.fullmatch(r"dummyPairClass\((.*)\)", rep)
    if m:
        return ("pair", m.group(1))
    if rep == "dummyESEntityClass()":
        return ("getter", "dummyESEntityClass")
    if re.fullmatch(r"VrBmClassForBlob<\w+>", rep):
        return ("getter", rep + "::value")
    if re.fullmatch(r"VrBm\w+", rep):
        return ("getter", rep + "::desc")
    raise SchemaError(f"unknown representation {rep!r}")


def representation_order(reps):
    """Blob points first, then the ES entity, the three named pairs, the other
    pairs and the rest, each in ascending id."""
    special = ["VrBmClassForBlob<VrGePoint2d>::value", "VrBmClassForBlob<VrGePoint3d>::value",
               "dummyESEntityClass"]
    named_pairs = ["ElementId", "GUIDvalue", "AStringWrapper"]

    def key(entry):
        cid, (kind, what), _ = entry
        if kind == "getter" and what in special:
            return (0, special.index(what), cid)
        if kind == "pair" and what in named_pairs:
            return (1, named_pairs.index(what), cid)
        if kind == "pair":
            return (2, 0, cid)
        return (3, 0, cid)

    return sorted(reps, key=key)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def emit_class(c, fn):
    def cref(r, what):
        kind, val = r
        if kind == "common":
            return f".{what}Common({val})"
        return f".{what}(&{fn[val]})"

    lines = [f"// {c.name}", f"VrTfClass* {fn[c.name]}()", "{",
             f"    VrSmartPtr<VrTfClass>& slot = Internals::HostAppServices::getClassPtr(VrString({c_string(c.name)}));",
             "    if (!slot.isNull()) return slot.get();",
             "    DescriptionBuild b(slot);"]
    if c.referable is None:
        lines.append("    b.noAttribute();")
    else:
        lines.append(f"    b.referable({'true' if c.referable else 'false'});")
    for p in c.props:
        s = f"    b.prop({c_string(p.name)}, {p.ft}, {p.lm}, {p.im}, {p.ty})"
        if p.size is not None:
            s += f".size({p.size})"
        if p.cplx is not None:
            s += cref(p.cplx, "complex")
        if p.item is not None:
            it = p.item
            s += f".item({it.ft}, {it.lm}, {it.im}, {it.ty}, {it.size if it.size is not None else 'kNoSize'})"
            if it.cplx is not None:
                s += cref(it.cplx, "itemComplex")
        s += ".add();"
        lines.append(s)
    kind, val = c.parent
    if kind == "root":
        lines.append(f"    return b.finish({c_string(c.name)}, &VrBmDynamicObject::desc);")
    elif kind == "common":
        lines.append(f"    return b.finishCommon({c_string(c.name)}, {val});")
    else:
        lines.append(f"    return b.finish({c_string(c.name)}, &{fn[val]});")
    lines.append("}")
    return "\n".join(lines)


def load_storages(path):
    rows = []
    for where, fields in table_rows(path):
        if len(fields) != 2:
            raise SchemaError(f"{where}: a storage row has 2 fields")
        rows.append((integer(fields[0], where, "key"), fields[1]))
    return rows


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


def select_descriptions(layers, registry, storages):
    """The one description the module uses for each class it builds. A
    registered class takes the version its registry row names; every other
    class (storage classes, classes reached only through references) the
    first version that describes it, going from the last layer given (the
    module's own) back to the first. References resolve by name within the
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
    for where, cid, source, tag, rep, version in registry:
        if source[0] == "common":
            continue
        if pick(source[1], version, where) is not None:
            class_rows.append((cid, source[1], tag))
    todo = [name for _, name, _ in class_rows] + [name for _, name in storages]
    for _, name in storages:
        if pick(name, "", "storage map") is None:
            raise SchemaError(f"storage class {name!r} has no description")
    done = set()
    while todo:
        name = todo.pop()
        if name in done:
            continue
        done.add(name)
        c = chosen[name]
        refs = [c.parent] + [p.cplx for p in c.props] + [p.item.cplx for p in c.props if p.item]
        for r in refs:
            if r and r[0] == "class":
                if r[1] not in chosen and pick(r[1], "", c.where) is None:
                    raise SchemaError(f"{c.where}: {name} refers to {r[1]!r}, which has no description")
                todo.append(r[1])
    return chosen, class_rows


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--namespace", required=True, help="version2024, version2018 or version2016")
    ap.add_argument("--version", required=True, help="the module's own format version")
    ap.add_argument("--registry", required=True)
    ap.add_argument("--storage", action="append", default=[], help="KEY=CLASS of the unused-storages map")
    ap.add_argument("--storages", help="file of KEY<TAB>CLASS rows of the unused-storages map")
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
        storages = [(int(k), n) for k, _, n in (s.partition("=") for s in args.storage)]
        if args.storages:
            storages += load_storages(args.storages)
        keys = [k for k, _ in storages]
        if len(set(keys)) != len(keys):
            raise SchemaError("a storage key is given twice")

        chosen, class_rows = select_descriptions(layers, registry, storages)

        fn, by_fn = {}, {}
        for name in chosen:
            f = function_name(name)
            if f in by_fn:
                raise SchemaError(f"{name!r} and {by_fn[f]!r} give the same function name describe{f}")
            fn[name], by_fn[f] = "describe" + f, name

        common_rows, reps = [], []
        registered = {name for _, name, _ in class_rows}
        for where, cid, source, tag, rep, _ in registry:
            if source[0] == "common":
                if tag != ("type", 9):
                    raise SchemaError(f"{where}: common rows have type 9")
                common_rows.append((cid, source[1]))
            elif source[1] not in registered:
                continue  # waits for its description
            rep, flag = split_flag(rep)
            try:
                r = representation(source, rep)
            except SchemaError as e:
                raise SchemaError(f"{where}: {e}")
            if r is not None:
                reps.append((cid, r, flag))

        # The registration a range states for a class of the module's own
        # version must be the registry's.
        by_name = {r[1]: r for r in class_rows}
        by_id = {r[1]: r for r in registry}
        for c in layers[args.version].values():
            cid, tag, runtime = c.reg
            if cid == "":
                continue
            row = by_name.get(c.name)
            if cid == NO:
                if row:
                    raise SchemaError(f"{c.where}: {c.name} is said to be unregistered, the registry has id {row[0]}")
                continue
            if not row or str(row[0]) != cid:
                raise SchemaError(f"{c.where}: {c.name} has id {cid}, the registry says {row[0] if row else 'nothing'}")
            want = f"array {row[2][1]}" if row[2][0] == "array" else str(row[2][1])
            if tag and tag != want:
                raise SchemaError(f"{c.where}: {c.name} has type tag {tag}, the registry says {want}")
            reg = by_id[row[0]]
            if runtime:
                expected = representation(reg[2], split_flag(reg[4])[0])
                stated = representation(reg[2], runtime)
                if expected != stated:
                    raise SchemaError(f"{c.where}: {c.name} has runtime {runtime}, the registry says {reg[4] or 'the default'}")

        # Parent chains end without cycles.
        for name in chosen:
            seen, cur = set(), name
            while chosen[cur].parent[0] == "class":
                if cur in seen:
                    raise SchemaError(f"{chosen[name].where}: the parents of {name} form a cycle")
                seen.add(cur)
                cur = chosen[cur].parent[1]
        if args.check_only:
            by_version = {}
            for c in chosen.values():
                by_version[c.version] = by_version.get(c.version, 0) + 1
            print(f"{len(chosen)} descriptions built ({', '.join(f'{n} of {v}' for v, n in sorted(by_version.items()))}); "
                  f"{len(class_rows)} class rows, {len(common_rows)} common rows, {len(reps)} representations, "
                  f"{len(storages)} storages")
            return
    except SchemaError as e:
        sys.exit(f"schema error: {e}")

    os.makedirs(args.out, exist_ok=True)
    ns = args.namespace
    head = ("// Generated from the schema data files; edit the data, not this file.\n"
            '#include "frame/description_build.h"\n')
    decls = ["// Generated from the schema data files; edit the data, not this file.",
             "#pragma once", "", '#include "vrbase/typeframework.h"', "",
             f"namespace VrBm::Format::{ns} {{"]
    for name in sorted(chosen):
        decls.append(f"VrTfClass* {fn[name]}();")
    decls.append("}")
    write_if_changed(os.path.join(args.out, "describe.h"), "\n".join(decls) + "\n")

    files = {}
    for name in sorted(chosen):
        files.setdefault(chosen[name].file, []).append(chosen[name])
    for version, *paths in args.layer:
        for path in paths:
            stem = os.path.splitext(os.path.basename(path))[0]
            body = [head, '#include "describe.h"', "", f"namespace VrBm::Format::{ns} {{", ""]
            for c in files.get(path, []):
                body.append(emit_class(c, fn))
                body.append("")
            body.append("}")
            write_if_changed(os.path.join(args.out, f"describe_{version}_{stem}.cpp"), "\n".join(body) + "\n")

    reg = ["// Generated from the registry table; edit the table, not this file.",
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
    for cid, name, tag in class_rows:
        if tag[0] == "array":
            # 9 goes through the unsigned overload, other bases through Type.
            kind = "kArrayOfUnsigned" if tag[1] == 9 else "kArrayOfType"
            reg.append(f"    {{{cid}, &{fn[name]}, {tag[1]}, {kind}}},")
        else:
            reg.append(f"    {{{cid}, &{fn[name]}, {tag[1]}, kPlain}},")
    reg.append("};")
    reg.append("inline const RepresentationRow kRepresentationRows[] = {")
    for cid, (kind, what), flag in representation_order(reps):
        f = "true" if flag else "false"
        if kind == "pair":
            reg.append(f"    {{{cid}, nullptr, {c_string(what)}, {f}}},")
        else:
            reg.append(f"    {{{cid}, &{what}, nullptr, {f}}},")
    reg.append("};")
    reg.append("inline const StorageRow kStorageRows[] = {")
    reg += [f"    {{{key}, &{fn[name]}}}," for key, name in sorted(storages)]
    if not storages:
        reg.append("    {0, nullptr},")
    reg.append("};")
    reg.append(f"inline constexpr unsigned kStorageCount = {len(storages)};")
    reg.append("}")
    write_if_changed(os.path.join(args.out, "registry_tables.h"), "\n".join(reg) + "\n")


if __name__ == "__main__":
    main()

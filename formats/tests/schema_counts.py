#!/usr/bin/env python3
"""Checks the descriptions a module builds against the counts its ranges
state: classes, properties and item properties per group of data files.

    schema_counts.py SCHEMA_DUMP MODULE VERSION DATA_DIR...
"""
import json
import os
import subprocess
import sys

# Per group of data files (stems): classes, properties, item properties and
# classes without properties (None where the ranges state no such count).
EXPECTED = {
    "2024": [
        (["02-ADTGridImportVocabulary"], 200, 566, 3, 56),
        (["06-ArrayHasGeometryWarning", "07a-ConnectorElemDomainCableTrayConduit"], 249, 780, 0, 65),
        (["07b-CopyWatchModeMgr", "08-DBDrawing"], 224, 984, 5, 44),
        (["09-ESField", "10a-FDXExchangeIdAppInfo"], 175, 989, 1, None),
        (["10b-FabricationPartOffsetControl"], 173, 707, 5, 51),
        (["11-GARPlant"], 252, 820, 9, 54),
        (["12-LCLockConstrInfo"], 269, 855, 0, 60),
        (["13-PairBaseGStep"], 330, 323, 0, 237),
        (["14-PenWidthTableElem", "15a-RbsCableTrayType"], 254, 760, 3, 91),
        (["15b-RebarConstraintOffsetControl", "16a-RidgelineDefiningCurves"], 245, 851, 4, None),
        (["16b-SiteSurface", "17-StableMatchedNumberSequence"], 199, 887, 2, None),
        (["18-TVPVolatileElementIds"], 230, 760, 5, 61),
        (["19-gbXMLFaceElem"], 191, 390, 0, 1),
    ],
    "2018": [
        (["21-ADocument", "22a-SSE_ExplicitCrease"], 141, 881, 10, 7),
        (["22b-SpotElevationStyle", "23a-CurtaSystemAttr"], 120, 925, 7, 8),
        (["23b-DividedPath", "24a-FabricArea"], 91, 991, 4, 1),
        (["24b-FilterCriterion", "25a-MEPAnalyticalFittingData"], 159, 834, 5, 20),
        (["25b-ParamDefViewTemplate"], 76, 607, 2, 3),
    ],
    "2016": [
        (["27a-ARasterImage", "27b-ScheduleField"], 107, 590, 2, 4),
        (["28-DBView"], 74, 738, 7, 2),
        (["29-GFlipControl"], 115, 575, 0, 10),
    ],
}


def class_names(path):
    with open(path, encoding="utf-8") as f:
        return [line.split("\t")[1] for line in f if line.startswith("class\t")]


def main():
    dump, module, version, *dirs = sys.argv[1:]
    emulator = os.environ.get("EMULATOR", "")
    cmd = ([emulator] if emulator else []) + [dump, module, "classes"]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    built = {}
    for line in out.splitlines():
        c = json.loads(line)
        built[c["name"]] = c
    failures = []
    for stems, classes, props, items, empty in EXPECTED[version]:
        names = []
        for stem in stems:
            path = next((os.path.join(d, stem + ".tsv") for d in dirs
                         if os.path.exists(os.path.join(d, stem + ".tsv"))), None)
            if path is None:
                failures.append(f"{stem}: no such data file")
                continue
            names += class_names(path)
        missing = [n for n in names if n not in built]
        got = (len(names) - len(missing),
               sum(len(built[n]["properties"]) for n in names if n in built),
               sum(1 for n in names if n in built for p in built[n]["properties"] if p["item"]))
        if missing:
            failures.append(f"{'+'.join(stems)}: not built: {missing[:5]}")
        if got != (classes, props, items):
            failures.append(f"{'+'.join(stems)}: built {got}, expected {(classes, props, items)}")
        without = sum(1 for n in names if n in built and not built[n]["properties"])
        if empty is not None and without != empty:
            failures.append(f"{'+'.join(stems)}: {without} classes without properties, expected {empty}")
    for f in failures:
        print(f)
    print(f"{len(EXPECTED[version]) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

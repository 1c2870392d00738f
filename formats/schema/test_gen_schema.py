#!/usr/bin/env python3
"""The generator refuses data that breaks a schema rule or refers to a class
that has no description, and says where."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "gen_schema.py")

GOOD = """class\tA\ttrue\tVrBmDynamicObject\t12\t9\t
prop\tm_b\t14\t0\t0\t9\t-\tB\t-
prop\tm_n\t4\t0\t0\t5\t-\t-\t-
class\tB\tfalse\tcommon 5000\t\t\t
prop\tm_a\t14\t0\t5\t265\t-\tA\t-
prop\tm_items\t13\t0\t1\t519\t3\t-\t7/0/1/263/3/-
prop\tm_text\t8\t0\t6\t1\t-\t-\t-
"""
REGISTRY = "12\tA\t9\t\n13\tcommon 4999\t9\tVrBmX\n"


def run(data, registry=REGISTRY, extra=()):
    with tempfile.TemporaryDirectory() as d:
        data_path = os.path.join(d, "data.tsv")
        reg_path = os.path.join(d, "registry.tsv")
        with open(data_path, "w") as f:
            f.write(data)
        with open(reg_path, "w") as f:
            f.write(registry)
        return subprocess.run([sys.executable, GEN, "--namespace", "v", "--version", "2024", "--registry",
                               reg_path, "--out", os.path.join(d, "out"), *extra, "--layer", "2024", data_path],
                              capture_output=True, text=True)


def replace(old, new):
    assert old in GOOD, old
    return GOOD.replace(old, new)


class Generator(unittest.TestCase):
    def test_good_data_generates_code(self):
        r = run(GOOD)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_broken_records_are_refused_with_their_place(self):
        cases = [
            ("size without item mode 1", replace("m_n\t4\t0\t0\t5\t-", "m_n\t4\t0\t0\t5\t2"), "size goes exactly"),
            ("item mode 1 without size", replace("m_items\t13\t0\t1\t519\t3", "m_items\t13\t0\t1\t519\t-"), "size goes exactly"),
            ("field type 8 without item mode 6", replace("m_text\t8\t0\t6", "m_text\t8\t0\t0"), "item mode 6"),
            ("loading mode on field type 4", replace("m_n\t4\t0", "m_n\t4\t1"), "loading mode"),
            ("field type 14 without complex type", replace("m_b\t14\t0\t0\t9\t-\tB", "m_b\t14\t0\t0\t9\t-\t-"), "complex type exactly"),
            ("complex type on field type 4", replace("m_n\t4\t0\t0\t5\t-\t-", "m_n\t4\t0\t0\t5\t-\tB"), "complex type needs"),
            ("item without field type 13", replace("m_n\t4\t0\t0\t5\t-\t-\t-", "m_n\t4\t0\t0\t5\t-\t-\t7/0/1/263/3/-"), "item property goes"),
            ("item of the wrong type", replace("7/0/1/263/3/-", "7/0/1/262/3/-"), "minus 256"),
            ("type 512 with item mode 0", replace("m_n\t4\t0\t0\t5", "m_n\t4\t0\t0\t517"), "512"),
            ("property named twice", replace("m_n\t", "m_b\t").replace("m_b\t4\t0\t0\t5\t-\t-", "m_b\t4\t0\t0\t5\t-\t-"), "used twice"),
            ("dangling complex type", replace("-\tB\t-", "-\tNowhere\t-"), "no description"),
            ("own parent", replace("class\tB\tfalse\tcommon 5000", "class\tB\tfalse\tB"), "own parent"),
            ("parent cycle", replace("class\tA\ttrue\tVrBmDynamicObject", "class\tA\ttrue\tB").replace("class\tB\tfalse\tcommon 5000", "class\tB\tfalse\tA"), "cycle"),
            ("missing field", replace("m_n\t4\t0\t0\t5\t-\t-\t-", "m_n\t4\t0\t0\t5\t-\t-"), "9 fields"),
            ("stated id differs from the registry", replace("\t12\t9\t\n", "\t14\t9\t\n"), "registry says"),
            ("class described twice", GOOD + "class\tA\ttrue\tVrBmDynamicObject\t\t\t\n", "already described"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                r = run(data)
                self.assertNotEqual(r.returncode, 0, f"{what}: accepted")
                self.assertIn(message, r.stderr)
                self.assertIn("data.tsv", r.stderr)

    def test_registered_class_without_description_waits_and_storage_without_one_fails(self):
        r = run(GOOD, registry=REGISTRY + "14\tLater\t9\t\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run(GOOD, extra=["--storage", "1=Missing"])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("Missing", r.stderr)


if __name__ == "__main__":
    unittest.main()

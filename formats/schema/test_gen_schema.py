#!/usr/bin/env python3
"""The generator refuses data that breaks a schema rule or refers to a class
that has no description, and says where; it puts each description in the
namespace of its version."""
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
class\tAUnusedPropertiesStorage\t-\tVrBmDynamicObject\t-\t-\t
prop\tm_old\t13\t0\t1\t525\t2\t-\t14/0/1/269/2/B
"""
REGISTRY = "12\tA\t9\t\n13\tcommon 4999\t9\tVrBmX\n"
STORAGES = "# key\tclass\tdescription\n0\tAUnusedPropertiesStorage\t2024\n"


def generate(files, layers, version="2024", namespace="v"):
    """Runs the generator on files {name: text}; layers are (version, data
    file names). Returns the process and the output folder's texts."""
    with tempfile.TemporaryDirectory() as d:
        for name, text in files.items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        layer_args = []
        for v, *names in layers:
            layer_args += ["--layer", v] + [os.path.join(d, n) for n in names]
        out = os.path.join(d, "out")
        r = subprocess.run([sys.executable, GEN, "--namespace", namespace, "--version", version,
                            "--registry", os.path.join(d, "registry.tsv"),
                            "--storages", os.path.join(d, "storages.tsv"), "--out", out, *layer_args],
                           capture_output=True, text=True)
        texts = {}
        if os.path.isdir(out):
            for name in os.listdir(out):
                with open(os.path.join(out, name)) as f:
                    texts[name] = f.read()
        return r, texts


def run(data=GOOD, registry=REGISTRY, storages=STORAGES):
    r, _ = generate({"data.tsv": data, "registry.tsv": registry, "storages.tsv": storages},
                    [("2024", "data.tsv")])
    return r


def replace(old, new, text=GOOD):
    assert old in text, old
    return text.replace(old, new)


class Generator(unittest.TestCase):
    def test_good_data_generates_code(self):
        r = run()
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
            ("property named twice", replace("m_n\t", "m_b\t"), "used twice"),
            ("dangling complex type", replace("-\tB\t-", "-\tNowhere\t-"), "no description"),
            ("own parent", replace("class\tB\tfalse\tcommon 5000", "class\tB\tfalse\tB"), "own parent"),
            ("parent cycle", replace("class\tB\tfalse\tcommon 5000", "class\tB\tfalse\tA",
                                     replace("class\tA\ttrue\tVrBmDynamicObject", "class\tA\ttrue\tB")), "cycle"),
            ("missing field", replace("m_n\t4\t0\t0\t5\t-\t-\t-", "m_n\t4\t0\t0\t5\t-\t-"), "9 fields"),
            ("stated id differs from the registry", replace("\t12\t9\t\n", "\t14\t9\t\n"), "registry says"),
            ("class described twice", GOOD + "class\tA\ttrue\tVrBmDynamicObject\t\t\t\n", "already described"),
            # An item property obeys the rules of a property.
            ("item of field type 8 in item mode 1", replace("14/0/1/269/2/B", "8/0/1/269/2/-"), "item mode 6"),
            ("item of field type 14 without its complex type", replace("14/0/1/269/2/B", "14/0/1/269/2/-"), "complex type exactly"),
            ("item with a complex type on field type 7", replace("7/0/1/263/3/-", "7/0/1/263/3/B"), "complex type needs"),
            ("item of its own class", replace("14/0/1/269/2/B", "14/0/1/269/2/AUnusedPropertiesStorage"), "own complex type"),
            ("item of field type 13", replace("7/0/1/263/3/-", "13/0/1/263/3/-"), "item property goes"),
            # The attribute marks exactly the classes that are not storages.
            ("storage class with an attribute", replace("AUnusedPropertiesStorage\t-", "AUnusedPropertiesStorage\tfalse"), "no attribute exactly"),
            ("other class without an attribute", replace("class\tB\tfalse", "class\tB\t-"), "no attribute exactly"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                r = run(data)
                self.assertNotEqual(r.returncode, 0, f"{what}: accepted")
                self.assertIn(message, r.stderr)
                self.assertIn("data.tsv", r.stderr)

    def test_broken_registry_and_storage_rows_are_refused_with_their_place(self):
        cases = [
            ("registered class without a description", {"registry": REGISTRY + "14\tLater\t9\t\n"},
             "registry.tsv:3: Later is registered with id 14 but has no description"),
            ("storage without a description", {"storages": STORAGES + "1\tBUnusedPropertiesStorage\t2024\n"},
             "storages.tsv:3"),
            ("storage key not the owner's id minus 12", {"storages": STORAGES.replace("0\tA", "1\tA")},
             "storages.tsv:2: AUnusedPropertiesStorage has key 1, its owner A has id 12: the key is 0"),
            ("storage of an unregistered owner",
             {"registry": REGISTRY.replace("12\tA", "12\tB"), "data": replace("\t12\t9\t\n", "\t\t\t\n")},
             "storages.tsv:2: the owner A of AUnusedPropertiesStorage is not registered"),
            ("storage not named after an owner", {"storages": STORAGES.replace("\tAUnusedPropertiesStorage", "\tAUnused")},
             "storages.tsv:2: storage class AUnused is not named"),
            ("storage description of another version", {"storages": STORAGES.replace("\t2024", "\t2018")},
             "storages.tsv:2: AUnusedPropertiesStorage is to use the 2018 description; "
             "the module's data give it the 2024 one"),
        ]
        for what, change, message in cases:
            with self.subTest(what):
                r = run(change.get("data", GOOD), change.get("registry", REGISTRY), change.get("storages", STORAGES))
                self.assertNotEqual(r.returncode, 0, f"{what}: accepted")
                self.assertIn(message, r.stderr)

    def test_a_new_description_of_a_storage_class_does_not_switch_it_silently(self):
        # The module's own layer gains a description of a storage class whose
        # table row still names the 2024 one.
        own = "class\tAUnusedPropertiesStorage\t-\tVrBmDynamicObject\t-\t-\t\n"
        r, _ = generate({"data.tsv": GOOD, "own.tsv": own, "registry.tsv": REGISTRY, "storages.tsv": STORAGES},
                        [("2024", "data.tsv"), ("2018", "own.tsv")], version="2018")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("is to use the 2024 description; the module's data give it the 2018 one", r.stderr)

    def test_each_description_lands_in_its_versions_namespace(self):
        own = "class\tB\tfalse\tcommon 5000\t\t\t\n"
        r, out = generate({"data.tsv": GOOD, "own.tsv": own, "registry.tsv": REGISTRY, "storages.tsv": STORAGES},
                          [("2024", "data.tsv"), ("2018", "own.tsv")], version="2018", namespace="version2018")
        self.assertEqual(r.returncode, 0, r.stderr)
        shared, own_code = out["describe_2024_data.cpp"], out["describe_2018_own.cpp"]
        self.assertIn("namespace VrBm::Format::version2024 {", shared)
        self.assertIn("namespace Frame = ::VrBm::Format::version2018;", shared)
        self.assertIn("VrTfClass* describeA()", shared)
        # A's property refers to the module's own B, in the 2018 namespace.
        self.assertIn(".complex(&version2018::describeB)", shared)
        self.assertNotIn("VrTfClass* describeB()", shared)
        self.assertIn("namespace VrBm::Format::version2018 {", own_code)
        self.assertIn("VrTfClass* describeB()", own_code)
        self.assertIn("&version2024::describeA", out["registry_tables.h"])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""End-to-end tests of the setup program under Wine.

Each test lays out a sample distribution in the test prefix's C: drive
(Setup.ini, the resource library, Windows Installer packages built by wixl,
package programs of ours that trace their command lines, a COM library that
regsvr32 really registers), runs the real setup program through a driver
that answers its prompt boxes by clicking, and reads back what it left: the
trace of child programs, files, install.log, the registry (32-bit view) and
shell links.

Run under Xvfb: xvfb-run -a e2e.py --group silent --bin BIN --msi MSI --prefix PREFIX [TEST...]
"""
import argparse
import contextlib
import hashlib
import http.server
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from pathlib import Path

SETUP_SOURCES = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SETUP_SOURCES / "res"))
import resource_ids  # noqa: E402
from resource_ids import (IDC_AGREE, IDC_BACK, IDC_EMAIL, IDC_HEADING, IDC_INSTALL, IDC_LICENSE_FRAME,  # noqa: E402
                          IDC_LICENSE_LINK, IDC_NEXT, IDC_OPTIONS, IDC_PACKAGE_CHECK, IDC_PACKAGE_LABEL,
                          IDC_PATH, IDC_PRIVACY_DECLINE, IDC_PRIVACY_EMAIL_LABEL, IDC_PRIVACY_HEADING,
                          IDC_PRIVACY_INTRO, IDC_PRIVACY_LATER, IDC_PRIVACY_POLICY_BUTTON, IDC_PRIVACY_PROGRAMME,
                          IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_REGISTERED_ORGANIZATION,
                          IDC_REGISTERED_OWNER, IDC_ROW_CHECK_RECT, IDC_ROW_LABEL_RECT, IDC_STATUS,
                          IDC_SYSTEM_REQUIRE, IDC_WORKSPACE_2D, IDD_COMPLETE_ERROR, IDD_DEST_PATH, IDD_MAINTENANCE,
                          IDD_REGISTER_USER, IDD_START_COPY, IDD_WELCOME_MAINT)

# Windows' own ids of the OK and Cancel buttons, which the program's dialogs
# use as they are.
IDOK, IDCANCEL = 1, 2
# The setup program's exit codes.
EXIT_DONE, EXIT_STEP_FAILED, EXIT_REFUSED, EXIT_CANCELLED = resource_ids.constants(
    SETUP_SOURCES / "app" / "setup_app.h", "EXIT_DONE", "EXIT_STEP_FAILED", "EXIT_REFUSED", "EXIT_CANCELLED")
# What the install worker and a prompt over the page post, as the road-test
# program traces it.
WM_INSTALL_BEGIN, WM_INSTALL_DONE, WM_INSTALL_FAILED, WM_INSTALL_STEP_END, WM_PROMPT_OPENED, WM_PROMPT_CLOSED = \
    resource_ids.constants(SETUP_SOURCES / "engine" / "window_messages.h", "WM_INSTALL_BEGIN", "WM_INSTALL_DONE",
                           "WM_INSTALL_FAILED", "WM_INSTALL_STEP_END", "WM_PROMPT_OPENED", "WM_PROMPT_CLOSED")
# How the road-test program's copy page ends.
PROGRESS_FINISHED, PROGRESS_FAILED = resource_ids.constants(
    SETUP_SOURCES / "ui" / "pages" / "page_host.h", "PROGRESS_FINISHED", "PROGRESS_FAILED")

ARGS = None

PRODUCT_MSI = "{4857ED05-6ACC-4278-9C29-AFD0FA7A3329}"
PARSER_MSI = "{6B1E4F2A-2D51-4E8B-9C61-0D5A8E7F3B11}"
ADDIN_MSI = "{9A3C2B10-7E44-4F0B-8D2E-5C1B6A0F4E21}"
RESTART_MSI = "{6B1E4F2A-2D51-4E8B-9C61-0D5A8E7F3B21}"

DIST = "C:\\dist"
TARGET = "C:\\Vorlane 2025"
TRACE = "C:\\trace.txt"
COMMON = "C:\\Program Files (x86)\\Common Files\\Pellwick"
PROGRAMS = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vorlane2025"
DESKTOP = "C:\\users\\Public\\Desktop"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorlane2025_zh_cn"
SETUP_KEY = "SOFTWARE\\Pellwick\\Vorlane\\Vorlane_Setup"
NDP_KEY = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP"
SETUP_LOG = "C:\\users\\root\\Temp\\VorlInstaller.log"
# What the disk-space check says when it cannot read a drive's free space.
DISK_SPACE_UNKNOWN = ("Get disk space failed.\\nYou do not have sufficient security privileges to install software "
                      "on this computer.Please contact your system administrator or log off and log-in again as an "
                      "administrator.")
# A folder on the share that NetworkShare makes.
NETWORK_TARGET = "\\\\vorlserver\\apps\\Vorlane 2025"

PROGRAMS_IN_FILES = ["vorl_kernel.exe", "vorl_vorlfile.exe", "vorl_global.exe", "vorl_local.exe",
                     "vorl_resfile.exe", "vorl_vrpfw.exe", "vorl_help.exe", "vorl_encryption.exe",
                     "Telbrook.exe", "Telbrook_x64.exe", "ifc_setup.exe", "extras.exe"]
PREREQUISITES = ["vc_redist.x86.exe", "vc_redist.x64.exe", "vcredist_x64_10.exe",
                 "WindowsInstaller-KB893803-v2-x86.exe"]
PAYLOAD = ["vorl.exe", "uninst.exe", "Dallow.exe", "Ferrand.exe", "Mossel.exe", "Quillet.exe", "Quillon.exe",
           "Quillard.exe"]

# Libraries that the setup takes from the system folder; planted beside it in
# a test, with Wine told to prefer a native copy wherever it finds one.
PLANTED_SYSTEM_LIBRARIES = ["msi.dll", "gdiplus.dll", "wininet.dll", "riched20.dll"]
PREFER_PLANTED = {"WINEDLLOVERRIDES": "mscoree,mshtml=;msi,gdiplus,wininet,riched20=n,b"}

SETUP_INI = """[SETUP]
COMPANYNAME=Pellwick
VERSION=25.4
WOW64=0
PRODUCTNAME=Vorlane2025
NUM=1
CLASSIC=1
[x64]
SETUP_DEST={target}
[x86]
SETUP_DEST={target}
[RES]
LANGUAGE=zh_CN
NetTest=1
[packnum]
count={count}
[sub1]
name=IFC Beta
description=IFC import
package=ifc_setup.exe;AutoGantry_x86.msi
check=1
show=1
[sub2]
name=Gantry
package=gantry_eng.msi
check=1
show=1
[sub3]
name=Extras
package=extras.exe
check=0
showFlag=1
[MigrateCustomSettings]
MIGRATEFOLDERNAME=Settings
MIGRATEPREVIOUS=Migrate Settings
EXPORT=Export Settings
IMPORT=Import Settings
RESET=Reset Settings
VERSION=R25
[InfoCollection]
GlobalServer={server}
Channel=0000
[DependsDll]
IncludeList={depends}
"""


class Wine:
    def __init__(self, prefix: Path):
        self.prefix = prefix
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        for proxy in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
            self.env.pop(proxy, None)

    def host(self, path: str) -> Path:
        assert path[:3].upper() == "C:\\", path
        return self.prefix / "drive_c" / path[3:].replace("\\", "/")

    def run(self, *args, env=None, timeout=180, check=False):
        # Output goes through files, not pipes: Wine's own background
        # processes may inherit a pipe and keep it open long after.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(["wine", *args], env=dict(self.env, **(env or {})), stdout=out, stderr=err,
                                  stdin=subprocess.DEVNULL, timeout=timeout).returncode
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(args, code, out.read(), err.read())
        if check and result.returncode != 0:
            raise AssertionError(f"wine {args} failed: {result.returncode} {result.stderr[-2000:]!r}")
        return result

    def prepare(self):
        if not (self.prefix / "system.reg").exists():
            self.prefix.mkdir(parents=True, exist_ok=True)
            subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300)
        self.restart()
        self.run("reg", "add", "HKLM\\" + NDP_KEY + "\\v4\\Full", "/v", "Version", "/d", "4.8.04084", "/f",
                 "/reg:32", check=True)
        # Xvfb runs no window manager. Wine hands its top-level windows to one
        # all the same and, whenever such a window is hidden or destroyed,
        # waits up to two seconds for the manager to confirm it: the program's
        # thread stands still meanwhile, and a page under a closed prompt
        # neither repaints nor takes clicks. A desktop's window manager answers
        # at once; Wine keeps its windows to itself here instead.
        self.run("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f", check=True)

    def restart(self):
        """A new server for the prefix: the mount manager it starts lists the
        drive letters that the prefix's dosdevices map now."""
        self.stop()
        # A persistent server saves the start-up of one per program run; it
        # keeps no pipe of ours open.
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineserver", "-k"], env=self.env, **quiet)
        subprocess.run(["wineserver", "-w"], env=self.env, **quiet)


class Rig:
    """The sample distribution, the helpers and the state they leave."""

    def __init__(self, wine: Wine, binaries: Path, msis: Path):
        self.wine = wine
        self.bin = binaries
        self.msi = msis
        self.tools = wine.host("C:\\tools")

    def install_tools(self):
        self.tools.mkdir(parents=True, exist_ok=True)
        shutil.copy(self.bin / "setup_drive.exe", self.tools / "drive.exe")
        shutil.copy(self.bin / "setup_probe.exe", self.tools / "probe.exe")
        shutil.copy(self.msi / "product.msi", self.tools / "product.msi")

    # ---- state ----

    def reset(self):
        self.probe("del", "HKLM", "SOFTWARE\\Pellwick", "del", "HKCU", "Software\\Pellwick",
                   "del", "HKLM", UNINSTALL_KEY, "del", "HKLM", UNINSTALL_KEY + " beta",
                   "del", "HKLM", "SOFTWARE\\Sample")
        states = self.msi_states(PARSER_MSI, ADDIN_MSI, PRODUCT_MSI, RESTART_MSI)
        for code, state in states.items():
            if state == 5:
                self.wine.run("msiexec", "/x", code, "/qn")
        for path in (DIST, TARGET, COMMON, PROGRAMS, "C:\\other"):
            shutil.rmtree(self.wine.host(path), ignore_errors=True)
        for path in (TRACE, SETUP_LOG, DESKTOP + "\\Vorlane2025.lnk", DESKTOP + "\\Vorlane2025 beta.lnk"):
            self.wine.host(path).unlink(missing_ok=True)
        temp = self.wine.host("C:\\users\\root\\Temp")
        for folder in temp.glob("VorlUninstall-*"):
            shutil.rmtree(folder, ignore_errors=True)
        for name in ("prompts.txt", "command.txt"):
            (self.tools / name).unlink(missing_ok=True)

    def make_dist(self, server="", depends="kernel32.dll;user32.dll", count=3, ini=None, omit=(), target=TARGET):
        dist = self.wine.host(DIST)
        (dist / "Msi").mkdir(parents=True, exist_ok=True)
        (dist / "files" / "payload").mkdir(parents=True, exist_ok=True)
        shutil.copy(self.bin / "VorlInstaller.exe", dist / "Setup.exe")
        shutil.copy(self.bin / "setup_roadtest.exe", dist / "roadtest.exe")
        shutil.copy(self.bin / "Tamberlin.dll", dist / "Tamberlin.dll")
        shutil.copy(self.bin / "setup_tracer.exe", dist / "VUninstall.exe")
        (dist / "License.rtf").write_text("{\\rtf1 Licence}")
        for name in PREREQUISITES:
            shutil.copy(self.bin / "setup_tracer.exe", dist / "Msi" / name)
        shutil.copy(self.msi / "parser.msi", dist / "Msi" / "msxml6.msi")
        shutil.copy(self.msi / "parser.msi", dist / "Msi" / "msxml6_x64.msi")
        shutil.copy(self.msi / "addin.msi", dist / "Msi" / "AutoGantry_x86.msi")
        for name in PROGRAMS_IN_FILES:
            shutil.copy(self.bin / "setup_tracer.exe", dist / "files" / name)
        for name in PAYLOAD:
            shutil.copy(self.bin / "setup_tracer.exe", dist / "files" / "payload" / name)
        for name in ("Brenish.dll", "Sorrel.dll"):
            shutil.copy(self.bin / "setup_component.dll", dist / "files" / "payload" / name)
        text = ini if ini is not None else SETUP_INI.format(target=target, count=count, server=server, depends=depends)
        (dist / "Setup.ini").write_bytes(text.replace("\n", "\r\n").encode("utf-8"))
        for name in omit:
            self.wine.host(DIST + "\\" + name).unlink()

    def plant(self, names):
        for name in names:
            shutil.copy(self.bin / "setup_planted.dll", self.wine.host(DIST + "\\" + name))

    # ---- running ----

    def drive(self, command_line, answers=(), env=None, hold_mutex=None, spawn=(), timeout=150, steps=None,
              limited=False):
        """Runs a command line through the prompt driver: (exit code, prompts).
        With steps, the driver also works the pages and saves screenshots."""
        (self.tools / "command.txt").write_text(command_line, encoding="utf-8")
        prompts = self.tools / "prompts.txt"
        prompts.unlink(missing_ok=True)
        args = ["C:\\tools\\drive.exe", "--log", "C:\\tools\\prompts.txt", "--timeout", str(timeout),
                "--answers", ",".join(answers) or "none"]
        if steps is not None:
            (self.tools / "steps.txt").write_text("\n".join(driver_step(step) for step in steps), encoding="utf-8")
            shutil.rmtree(self.tools / "shots", ignore_errors=True)
            (self.tools / "shots").mkdir()
            args += ["--steps", "C:\\tools\\steps.txt", "--shots", "C:\\tools\\shots"]
        if hold_mutex:
            args += ["--hold-mutex", hold_mutex]
        if limited:
            args += ["--token", "limited"]
        for command in spawn:
            args += ["--spawn", command]
        args += ["--command-file", "C:\\tools\\command.txt"]
        result = self.wine.run(*args, env=dict({"VORL_TRACE": TRACE}, **(env or {})), timeout=timeout + 60)
        lines = prompts.read_text(encoding="utf-8").splitlines() if prompts.exists() else []
        self.steps_log = [line for line in lines
                          if line.startswith(("STEP", "READ", "LOOK", "PLACE", "CORNER", "STYLE", "SHOWN", "FRONT"))]
        self.spawned = {line.split("\t")[1]: line.split("\t")[2] for line in lines if line.startswith("SPAWNED")}
        return result.returncode, [Prompt(line) for line in lines if line.startswith("PROMPT")]

    def probe(self, *args):
        result = self.wine.run("C:\\tools\\probe.exe", *args, check=True)
        return result.stdout.decode("utf-8").splitlines()

    def registry(self, root, path):
        values = {}
        for line in self.probe("reg", root, path):
            parts = line.split("\t")
            if len(parts) >= 5:
                values[parts[2]] = int(parts[4]) if parts[3] == "dword" else parts[4]
        return values

    def link(self, path):
        line = self.probe("lnk", path)[0].split("\t")
        return tuple(line[2:5]) if len(line) >= 5 else None

    def msi_states(self, *codes):
        args = []
        for code in codes:
            args += ["msi", code]
        return {line.split("\t")[1]: int(line.split("\t")[2]) for line in self.probe(*args)}

    def trace(self):
        path = self.wine.host(TRACE)
        return path.read_text(encoding="utf-8").splitlines() if path.exists() else []

    def trace_with_uninstaller(self, seconds=30):
        """The trace once the uninstaller, which the setup starts and does
        not wait for, has recorded itself (it writes three lines)."""
        deadline = time.monotonic() + seconds
        while True:
            trace = self.trace()
            lines = [i for i, line in enumerate(trace) if "VUninstall.exe" in line]
            if (lines and len(trace) >= lines[0] + 4) or time.monotonic() > deadline:
                return trace
            time.sleep(0.2)

    def setup_log(self):
        path = self.wine.host(SETUP_LOG)
        return path.read_text(encoding="utf-8") if path.exists() else ""

    def exists(self, path):
        return self.wine.host(path).exists()


def control_id(name):
    """A control of a step: a number, or a name of resource_ids.h (or IDOK,
    IDCANCEL), with +N for the Nth row made after a template's id."""
    if name.isdigit():
        return int(name)
    base, _, offset = name.partition("+")
    value = {"IDOK": IDOK, "IDCANCEL": IDCANCEL}.get(base)
    return (value if value is not None else resource_ids.id_of(base)) + int(offset or 0)


def driver_step(step):
    """A step as the driver takes it: its control by number.

    Steps name their control ("click IDC_INSTALL", "look IDC_AGREE 3 -5",
    "place IDC_PACKAGE_CHECK+2"); "shot", "answer" and "prompts" name none."""
    verb, _, rest = step.partition(" ")
    if verb in ("shot", "answer", "prompts"):
        return step
    control, space, value = rest.partition(" ")
    return f"{verb} {control_id(control)}{space}{value}"


class Prompt:
    def __init__(self, line):
        parts = line.split("\t")
        self.title, self.text, self.buttons, self.answer = (parts + ["", "", "", ""])[1:5]

    def __repr__(self):
        return f"Prompt({self.text!r}, {self.buttons!r}, {self.answer!r})"


def q(path):
    return '"' + path + '"'


def program(folder, name, args):
    return q(f"{DIST}\\{folder}\\{name}") + args


def silent_trace(num, telbrook_num=None):
    lines = [program("Msi", "vc_redist.x86.exe", " -q -norestart"),
             program("Msi", "vc_redist.x64.exe", " -q -norestart")]
    lines += [program("files", name, " -passive -norestart")
              for name in ("vorl_kernel.exe", "vorl_vorlfile.exe", "vorl_global.exe", "vorl_local.exe",
                           "vorl_resfile.exe", "vorl_vrpfw.exe", "ifc_setup.exe", "vorl_help.exe",
                           "vorl_encryption.exe")]
    if num in (1, 44):
        lines.append(q(TARGET + "\\vorl.exe") + " -Regserver -nologo")
    lines.append(telbrook_line(telbrook_num if telbrook_num is not None else num, classic=1))
    return lines


def telbrook_line(num, classic):
    return (q(DIST + "\\files\\Telbrook.exe") + f' lang=zh-cn TARGETDIR="{TARGET}" PRODUCTNAME="Vorlane2025"'
            f" VERSION=25.4 PLATFORM=x86 NUM={num} WorkspaceName={0 if classic else 1}"
            ' COMPANYNAME="Pellwick" PRODUCTREG="Vorlane" -q')


def log_bytes(*records):
    return b"".join(b"\r\r\n" + record.encode("cp1252") for record in records)


def folder_records(folder):
    return [f'CreateDirectory: "{folder}" (0)', f'CreateDirectory: "{folder}" created']


def setup(*args):
    return q(DIST + "\\Setup.exe") + "".join(" " + a for a in args)


def traced_messages(trace):
    """The messages the road-test program's copy page received, in order."""
    return [int(line.split()[1]) for line in trace if line.startswith("MSG")]


def roadtest(*args):
    return q(DIST + "\\roadtest.exe") + " quiet=0" + "".join(" " + a for a in args)


# The road-test program's pages (VORL_PAGES) of a wizard install: each entry
# is what the page ends with, the id of its button where a button ends it.
INSTALL_ROAD = f"welcome={IDC_INSTALL};progress=run;finish=0"


RIG: Rig = None


def assert_refused(test, text, ini=None, **drive):
    """Start-up refuses with the text before anything runs: as a prompt on
    the wizard's road, only in the setup's log on the silent one."""
    for command_line, prompts_expected in ((setup(), [(text, "OK")]),
                                           (setup(f"TARGETDIR={q(TARGET)}", "NUM=44"), [])):
        with test.subTest(command_line):
            RIG.reset()
            RIG.make_dist(ini=ini)
            code, prompts = RIG.drive(command_line, answers=["ok"], **drive)
            test.assertEqual([(p.text, p.buttons) for p in prompts], prompts_expected)
            test.assertEqual(code, EXIT_REFUSED)
            if not prompts_expected:
                test.assertIn("start-up refused: " + text, RIG.setup_log())
            test.assertEqual(RIG.trace(), [])
            test.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})
            test.assertFalse(RIG.exists(TARGET))


class SetupTestCase(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        RIG.reset()

    def assertPrompts(self, prompts, expected):
        self.assertEqual([(p.text, p.buttons) for p in prompts], expected)


# --------------------------------------------------------------------------------------------------
class Silent(SetupTestCase):
    def test_silent_install_runs_the_steps_in_order_and_writes_no_uninstall_entry(self):
        RIG.make_dist()
        code, prompts = RIG.drive(setup(f'TARGETDIR="{TARGET}\\"', "NUM=44"))
        self.assertEqual(prompts, [])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual(RIG.trace(), silent_trace(44))
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY),
                         {"path": TARGET, "language": "2052", "NUM": 44, "NetTest": 1, "RegLang": "zh-CN"})
        for name in ("Setup.exe", "Tamberlin.dll", "VUninstall", "Setup.ini", "vorl.exe"):
            self.assertTrue(RIG.exists(TARGET + "\\" + name), name)
        self.assertFalse(RIG.exists(TARGET + "\\uninst.exe"))
        for name in ("Brenish.dll", "Sorrel.dll"):
            self.assertEqual(RIG.wine.host(f"{COMMON}\\{name}.registered").read_bytes(), b"registered")
        self.assertEqual(RIG.wine.host(TARGET + "\\install.log").read_bytes(), log_bytes(*folder_records(COMMON)))
        # The installed Setup.ini is the distribution's, unchanged.
        self.assertEqual(RIG.wine.host(TARGET + "\\Setup.ini").read_bytes(),
                         RIG.wine.host(DIST + "\\Setup.ini").read_bytes())
        states = RIG.msi_states(PARSER_MSI, ADDIN_MSI)
        self.assertEqual(states[PARSER_MSI], 5)
        self.assertEqual(RIG.registry("HKLM", "SOFTWARE\\Sample\\GantryAddin"),
                         {"Properties": "OFFICEBITVER=0 NETVER=48"})
        self.assertEqual(RIG.registry("HKLM", UNINSTALL_KEY), {})
        self.assertFalse(RIG.exists(DESKTOP + "\\Vorlane2025.lnk"))
        self.assertFalse(RIG.exists(PROGRAMS))
        self.assertIn("silent install: done in C:\\Vorlane 2025", RIG.setup_log())

    def test_folder_of_setup_ini_in_any_form_on_a_drive_or_share_that_is_there_installs(self):
        # The install uses the folder as Setup.ini gives it, less its
        # trailing backslashes: the same text that was judged, forward
        # slashes kept.
        scratch = Path(tempfile.mkdtemp(prefix="vorl-drive-s-"))
        try:
            with MappedDrive("S", scratch), NetworkShare() as share:
                cases = [("C:/Apps/Vorlane Test", "C:/Apps/Vorlane Test", RIG.wine.host("C:\\Apps\\Vorlane Test")),
                         ("S:\\", "S:", scratch),
                         ("\\\\vorlserver\\apps\\", "\\\\vorlserver\\apps", share.folder),
                         ("//vorlserver/apps/Vorlane 2025", "//vorlserver/apps/Vorlane 2025",
                          share.folder / "Vorlane 2025")]
                for written, folder, host in cases:
                    with self.subTest(written):
                        RIG.reset()
                        RIG.make_dist(target=written)
                        code, prompts = RIG.drive(setup("NUM=44"))
                        self.assertEqual((code, prompts), (EXIT_DONE, []))
                        # The package programs read the folder from the
                        # setup key; the registration program has it passed.
                        self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], folder)
                        telbrook = [line for line in RIG.trace() if "Telbrook" in line]
                        self.assertEqual(len(telbrook), 1, RIG.trace())
                        self.assertIn(f' TARGETDIR="{folder}" ', telbrook[0])
                        for name in ("Setup.exe", "Tamberlin.dll", "Setup.ini", "install.log"):
                            self.assertTrue((host / name).exists(), name)
                        self.assertIn(f"silent install: done in {folder}", RIG.setup_log())
        finally:
            shutil.rmtree(RIG.wine.host("C:\\Apps"), ignore_errors=True)
            shutil.rmtree(scratch, ignore_errors=True)

    def test_system_libraries_planted_beside_the_setup_are_not_loaded(self):
        RIG.make_dist()
        RIG.plant(PLANTED_SYSTEM_LIBRARIES)
        code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}", "NUM=44"), answers=["ok"], env=PREFER_PLANTED,
                                  spawn=[])
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assertEqual(RIG.trace(), silent_trace(44))
        # A prompt draws with GDI+, and the rich edit library is loaded at
        # start: a refusal on the interactive road shows one.
        RIG.reset()
        RIG.make_dist(omit=["Setup.ini"])
        RIG.plant(PLANTED_SYSTEM_LIBRARIES)
        code, prompts = RIG.drive(setup(), answers=["ok"], env=PREFER_PLANTED)
        self.assertEqual((code, len(prompts)), (EXIT_REFUSED, 1))
        self.assertEqual(prompts[0].title, "Vorlane2025")  # IDS_PRODUCT_TITLE of the resource library
        self.assertEqual([line for line in RIG.trace() if line.startswith("PLANTED")], [])

    def test_num_decides_the_product_registration(self):
        RIG.make_dist()
        for num_argument, num in (("NUM=2", 2), ("NUM=abc", 0), ("", 1)):
            with self.subTest(num_argument):
                RIG.reset()
                RIG.make_dist()
                code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}", num_argument))
                self.assertEqual((code, prompts), (EXIT_DONE, []))
                self.assertEqual(RIG.trace(), silent_trace(num))

    def test_missing_package_program_stops_before_anything_runs_with_a_failure_exit_code(self):
        RIG.make_dist(omit=["files\\vorl_global.exe"])
        code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}"), answers=["ok"])
        self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
        self.assertEqual(RIG.trace(), [])
        self.assertIn(f"File :'{DIST}\\files\\vorl_global.exe' does not exist!", RIG.setup_log())
        self.assertIn(f"silent install failed: {DIST}\\files\\vorl_global.exe does not exist", RIG.setup_log())

    def test_corrupt_parser_package_stops_the_silent_install(self):
        RIG.make_dist()
        RIG.wine.host(DIST + "\\Msi\\msxml6.msi").write_bytes(b"this is not a Windows Installer package")
        code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}"), answers=["ok"] * 3)
        self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
        self.assertEqual(RIG.trace(), silent_trace(1)[:2])
        self.assertIn("msxml6.msi", RIG.setup_log())

    def test_parser_package_that_asks_for_a_restart_counts_as_installed(self):
        RIG.make_dist()
        shutil.copy(RIG.msi / "restart.msi", RIG.wine.host(DIST + "\\Msi\\msxml6.msi"))
        code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}", "NUM=44"))
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assertEqual(RIG.trace(), silent_trace(44))
        self.assertEqual(RIG.msi_states(RESTART_MSI)[RESTART_MSI], 5)

    def test_silent_install_into_a_network_folder(self):
        RIG.make_dist()
        with NetworkShare() as share:
            folder = q(NETWORK_TARGET + "\\")
            code, prompts = RIG.drive(setup(f"TARGETDIR={folder}", "NUM=44"))
            self.assertEqual((code, prompts), (EXIT_DONE, []), RIG.setup_log())
            self.assertIn("silent install: done in " + NETWORK_TARGET, RIG.setup_log())
            self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], NETWORK_TARGET)
            for name in ("vorl.exe", "Setup.exe", "Setup.ini", "Tamberlin.dll", "VUninstall"):
                self.assertTrue(share.host(NETWORK_TARGET + "\\" + name).is_file(), name)
            self.assertIn(q(NETWORK_TARGET + "\\vorl.exe") + " -Regserver -nologo", RIG.trace())

    def test_bad_target_folders_are_refused_before_anything_runs(self):
        cases = [("C:\\bad|folder", "Invalid characters in path name. The following characters are not valid in "
                                    'path names: / : * ? " < > |'),
                 ("relative\\folder", "Path input error, please input again."),
                 ("C:\\" + "x" * 300, "Path input error, please input again.")]
        for folder, text in cases:
            with self.subTest(folder[:20]):
                RIG.reset()
                RIG.make_dist()
                code, prompts = RIG.drive(setup(f"TARGETDIR={folder}", "NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                self.assertIn(text, RIG.setup_log())
                self.assertEqual(RIG.trace(), [])
                self.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})

    def test_bad_setup_ini_is_refused_with_the_reason(self):
        long_dest = "C:\\" + "d" * 300
        cases = [
            ("overlong destination", SETUP_INI.format(target=long_dest, count=3, server="", depends=""),
             "Error:the value of [x64] SETUP_DEST is longer than 259 characters"),
            ("negative package count", SETUP_INI.format(target=TARGET, count=-4, server="", depends=""),
             "Error:[packnum] count is -4; it must lie between 0 and 256"),
            ("huge package count", SETUP_INI.format(target=TARGET, count=2000000000, server="", depends=""),
             "Error:[packnum] count is 2000000000; it must lie between 0 and 256"),
        ]
        for name, ini, text in cases:
            with self.subTest(name):
                RIG.reset()
                RIG.make_dist(ini=ini)
                code, prompts = RIG.drive(setup("NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_REFUSED, []))
                self.assertIn("start-up refused: " + text, RIG.setup_log())
                self.assertEqual(RIG.trace(), [])
        with self.subTest("unreadable"):
            RIG.reset()
            RIG.make_dist()
            ini = RIG.wine.host(DIST + "\\Setup.ini")
            ini.unlink()
            ini.mkdir()
            code, prompts = RIG.drive(setup("NUM=44"), answers=["ok"])
            self.assertEqual((code, prompts), (EXIT_REFUSED, []))
            self.assertIn("Error:Setup.ini cannot be read", RIG.setup_log())
        with self.subTest("missing"):
            RIG.reset()
            RIG.make_dist(omit=["Setup.ini"])
            code, prompts = RIG.drive(setup("NUM=44"), answers=["ok"])
            self.assertEqual((code, prompts), (EXIT_REFUSED, []))
            self.assertIn("Error:The lack of configuration file :Setup.ini", RIG.setup_log())


# --------------------------------------------------------------------------------------------------
class BadInput(SetupTestCase):
    """What an administrator deploying the program may hand it by mistake,
    on the silent road, in a prefix made fresh for this group: each case is
    refused, or fails, with its reason in the log and no prompt waiting for
    a click, and nothing reports success that did not happen."""

    def assertNothingChanged(self):
        self.assertEqual(RIG.trace(), [])
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})
        self.assertNotEqual(RIG.msi_states(PARSER_MSI)[PARSER_MSI], 5)

    def test_target_folder_that_is_a_file_is_refused_before_anything_changes(self):
        for folder in (TARGET, TARGET + "\\sub"):
            with self.subTest(folder):
                RIG.reset()
                RIG.make_dist()
                RIG.wine.host(TARGET).write_bytes(b"a file, not a folder")
                code, prompts = RIG.drive(setup(f"TARGETDIR={q(folder)}", "NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                self.assertNothingChanged()
                self.assertIn(f"silent install failed: TARGETDIR {folder} is not a folder", RIG.setup_log())
                self.assertEqual(RIG.wine.host(TARGET).read_bytes(), b"a file, not a folder")

    def test_folder_on_a_missing_drive_or_share_is_refused_before_anything_changes(self):
        # The prefix maps no drive Q: and serves no network path but those of
        # NetworkShare (where Wine would make the folders of any server).
        self.assertFalse((RIG.wine.prefix / "dosdevices" / "q:").exists())
        self.assertFalse((RIG.wine.prefix / "dosdevices" / "unc").exists())
        cases = [("Q:\\Apps\\Vorlane Test", False, "the drive Q:", "is not there"),
                 ("\\\\server\\share\\x", False, "the share \\\\server\\share", "does not answer"),
                 # The server is there, without that share.
                 ("\\\\vorlserver\\missing\\x", True, "the share \\\\vorlserver\\missing", "does not answer")]
        for folder, served, root, verdict in cases:
            with self.subTest(folder), NetworkShare() if served else contextlib.nullcontext():
                RIG.reset()
                RIG.make_dist()
                code, prompts = RIG.drive(setup(f"TARGETDIR={q(folder)}", "NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                self.assertNothingChanged()
                self.assertFalse(RIG.exists(COMMON))
                self.assertIn(f"silent install failed: {root} of the install folder {folder} {verdict}",
                              RIG.setup_log())

    def test_folder_of_setup_ini_or_the_installed_entry_in_any_form_is_judged_before_anything_changes(self):
        # Without TARGETDIR the folder is Setup.ini's ([x64] SETUP_DEST here,
        # [SETUP] PATH for the 64-bit package), trimmed of trailing
        # backslashes, or the installed copy's InstallLocation as it stands.
        # The prefix has no drive Q: and no server at all.
        self.assertFalse((RIG.wine.prefix / "dosdevices" / "q:").exists())
        self.assertFalse((RIG.wine.prefix / "dosdevices" / "unc").exists())

        def missing_drive(folder):
            return f"the drive Q: of the install folder {folder} is not there"

        def unanswered(share, folder):
            return f"the share {share} of the install folder {folder} does not answer"

        def neither(folder):
            return f"the install folder {folder} names neither a drive nor a network share"

        share = "\\\\server\\share"
        cases = [
            ("SETUP_DEST", "Q:\\Apps\\Vorlane Test", missing_drive("Q:\\Apps\\Vorlane Test")),
            ("SETUP_DEST", "Q:\\", missing_drive("Q:")),
            ("SETUP_DEST", "Q:/Apps/Vorlane Test", missing_drive("Q:/Apps/Vorlane Test")),
            ("SETUP_DEST", share + "\\", unanswered(share, share)),
            ("SETUP_DEST", "//server/share/Apps", unanswered("//server/share", "//server/share/Apps")),
            ("PATH", "Q:\\", missing_drive("Q:")),
            ("InstallLocation", share + "\\", unanswered(share, share + "\\")),
            # Forms that name neither a drive nor a share: the install would
            # land below whatever folder is current.
            ("SETUP_DEST", "Apps\\Vorlane Test", neither("Apps\\Vorlane Test")),
            ("SETUP_DEST", "C:Apps\\Vorlane Test", neither("C:Apps\\Vorlane Test")),
            ("SETUP_DEST", "\\\\server", neither("\\\\server")),
        ]
        for source, folder, failure in cases:
            with self.subTest(f"{source}={folder}"):
                RIG.reset()
                ini = SETUP_INI.format(target=folder if source == "SETUP_DEST" else TARGET, count=3, server="",
                                       depends="kernel32.dll;user32.dll")
                if source == "PATH":
                    ini = ini.replace("WOW64=0", "WOW64=1\nPATH=" + folder)
                RIG.make_dist(ini=ini)
                if source == "InstallLocation":
                    for name, value in (("Platform", "x86"), ("InstallLocation", folder)):
                        RIG.wine.run("reg", "add", "HKLM\\" + UNINSTALL_KEY, "/v", name, "/d", value, "/f",
                                     "/reg:32", check=True)
                code, prompts = RIG.drive(setup("NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                self.assertNothingChanged()
                self.assertFalse(RIG.exists(COMMON))
                log = RIG.setup_log()
                self.assertIn(f"silent install failed: {failure}", log)
                # A share that does not answer may keep the run for the
                # network's timeout: the log says what it waits for first.
                asked = log.find("silent install: asking the share ")
                if failure.endswith("does not answer"):
                    self.assertIn("silent install: asking " + failure.removesuffix(" does not answer"), log)
                    self.assertLess(asked, log.find("silent install failed: "))
                else:
                    self.assertEqual(asked, -1, log)

    def test_drive_without_its_medium_is_not_ready_rather_than_missing(self):
        # Wine serves drive R: from a folder that is not there: the letter is
        # among the machine's drives, its root cannot be read, as on a card
        # reader or DVD drive with nothing in it.
        folder = "R:\\Apps\\Vorlane Test"
        failure = f"the drive R: of the install folder {folder} is not ready"
        with MappedDrive("R", RIG.wine.prefix / "no medium"):
            for source, command in (("TARGETDIR", setup(f"TARGETDIR={q(folder)}", "NUM=44")),
                                    ("Setup.ini", setup("NUM=44"))):
                with self.subTest(source):
                    RIG.reset()
                    RIG.make_dist(target=folder if source == "Setup.ini" else TARGET)
                    code, prompts = RIG.drive(command, answers=["ok"])
                    self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                    self.assertNothingChanged()
                    self.assertIn(f"silent install failed: {failure}", RIG.setup_log())

    def test_folder_that_cannot_be_created_fails_its_step(self):
        # The maker's folder below the common files is taken by a file.
        wizard = {"VORL_PAGES": INSTALL_ROAD}
        for road, command, env in (("silent", setup(f"TARGETDIR={q(TARGET)}", "NUM=44"), None),
                                   ("wizard", roadtest(), wizard)):
            with self.subTest(road):
                RIG.reset()
                RIG.make_dist()
                RIG.wine.host(COMMON).parent.mkdir(parents=True, exist_ok=True)
                RIG.wine.host(COMMON).write_bytes(b"in the way")
                try:
                    code, prompts = RIG.drive(command, answers=["ok"], env=env)
                finally:
                    RIG.wine.host(COMMON).unlink()
                trace = RIG.trace()
                self.assertNotIn(q(TARGET + "\\vorl.exe") + " -Regserver -nologo", trace)
                self.assertFalse([line for line in trace if "Telbrook" in line], trace)
                if road == "silent":
                    self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                    self.assertIn(f"silent install failed: the folder {COMMON} cannot be created", RIG.setup_log())
                else:
                    self.assertPrompts(prompts, [(f"{COMMON} Failed to install,Please reinstall!", "OK")])
                    self.assertIn(f"PAGE progress -> {PROGRESS_FAILED}", trace)
                    self.assertEqual(code, EXIT_STEP_FAILED)

    def test_setup_ini_without_a_setup_section_is_refused_at_start_up_on_every_road(self):
        noise = random.Random(15).randbytes(4096)
        self.assertNotIn(b"[setup]", noise.lower())
        for name, content in (("random bytes", noise), ("other sections only", b"[RES]\r\nLANGUAGE=zh_CN\r\n")):
            with self.subTest(name):
                RIG.reset()
                RIG.make_dist()
                RIG.wine.host(DIST + "\\Setup.ini").write_bytes(content)
                code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}", "NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_REFUSED, []))
                self.assertNothingChanged()
                self.assertIn("start-up refused: Error:Setup.ini has no [SETUP] section", RIG.setup_log())
        # The pages' road refuses it at start-up too, with the same reason.
        with self.subTest("wizard road"):
            RIG.reset()
            RIG.make_dist()
            RIG.wine.host(DIST + "\\Setup.ini").write_bytes(b"[RES]\r\nLANGUAGE=zh_CN\r\n")
            code, prompts = RIG.drive(setup(), answers=["ok"])
            self.assertPrompts(prompts, [("Error:Setup.ini has no [SETUP] section", "OK")])
            self.assertEqual(code, EXIT_REFUSED)
            self.assertNothingChanged()

    def test_no_prompt_waits_on_the_silent_roads(self):
        install = setup(f"TARGETDIR={q(TARGET)}", "NUM=44")
        product = q(TARGET + "\\vorl.exe") + " -stay"

        def running_product():
            RIG.wine.host(TARGET).mkdir(parents=True)
            shutil.copy(RIG.bin / "setup_tracer.exe", RIG.wine.host(TARGET + "\\vorl.exe"))

        def other_flavour():
            key = "HKLM\\" + UNINSTALL_KEY + " beta"
            for name, value in (("Platform", "x86"), ("InstallLocation", "C:\\other")):
                RIG.wine.run("reg", "add", key, "/v", name, "/d", value, "/f", "/reg:32", check=True)

        cases = [
            ("missing Setup.ini", dict(omit=["Setup.ini"]), None, install, {}, EXIT_REFUSED,
             "Error:The lack of configuration file :Setup.ini"),
            ("lock taken", {}, None, install, dict(hold_mutex="Vorlane2025"), EXIT_REFUSED,
             "Another instance of this setup is already running."),
            ("product running", {}, running_product, install, dict(spawn=[product]), EXIT_CANCELLED,
             "Vorlane is running,please close the application and then try again."),
            ("other flavour, silent uninstall", {}, other_flavour, setup("Uninstall=1"), {}, EXIT_REFUSED,
             "Vorlane 2025 has been installed. You need to uninstall it before installing this version."),
            ("system file missing half-way", dict(depends="kernel32.dll;vorl_missing.dll"), None, install, {},
             EXIT_STEP_FAILED, "The System Lost Files vorl_missing.dll ,The Software Cannot Start!"),
        ]
        for name, dist, prepare, command, drive, code, text in cases:
            with self.subTest(name):
                RIG.reset()
                RIG.make_dist(**dist)
                if prepare:
                    prepare()
                result, prompts = RIG.drive(command, timeout=90, **drive)
                self.assertEqual((result, prompts), (code, []))
                self.assertIn(text, RIG.setup_log())
                if name == "product running":
                    self.assertEqual(RIG.spawned, {product: "running"})
                if name.startswith("other flavour"):
                    self.assertEqual(RIG.trace(), [])

    def test_missing_or_unreadable_program_is_refused_before_anything_changes(self):
        def folder_in_place_of(name):
            path = RIG.wine.host(DIST + "\\" + name)
            path.unlink()
            path.mkdir()

        cases = [
            ("files folder missing", lambda: shutil.rmtree(RIG.wine.host(DIST + "\\files")),
             f"File :'{DIST}\\files\\vorl_kernel.exe' does not exist!"),
            ("parser package missing", lambda: RIG.wine.host(DIST + "\\Msi\\msxml6.msi").unlink(),
             f"File :'{DIST}\\Msi\\msxml6.msi' does not exist!"),
            ("package item missing", lambda: RIG.wine.host(DIST + "\\files\\ifc_setup.exe").unlink(),
             f"File :'{DIST}\\files\\ifc_setup.exe' does not exist!"),
            ("registration program missing", lambda: RIG.wine.host(DIST + "\\files\\Telbrook.exe").unlink(),
             f"File :'{DIST}\\files\\Telbrook.exe' does not exist!"),
            ("program unreadable", lambda: folder_in_place_of("files\\vorl_help.exe"),
             f"File :'{DIST}\\files\\vorl_help.exe' cannot be read!"),
        ]
        for name, damage, text in cases:
            with self.subTest(name):
                RIG.reset()
                RIG.make_dist()
                damage()
                code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}", "NUM=44"), answers=["ok"])
                self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
                self.assertNothingChanged()
                self.assertIn(text, RIG.setup_log())


# --------------------------------------------------------------------------------------------------
class Roads(SetupTestCase):
    def install_through_the_wizard(self):
        RIG.make_dist()
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": INSTALL_ROAD})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        return RIG.trace()

    def test_wizard_install_through_the_worker(self):
        trace = self.install_through_the_wizard()
        programs = [line for line in trace if line.startswith('"')]
        self.assertEqual(programs, [
            program("Msi", "vc_redist.x86.exe", " -q -norestart"),
            program("Msi", "vc_redist.x64.exe", " -q -norestart"),
            program("Msi", "vcredist_x64_10.exe", " -q -norestart"),
            *[program("files", name, " -passive -norestart")
              for name in ("vorl_kernel.exe", "vorl_vorlfile.exe", "vorl_global.exe", "vorl_local.exe",
                           "vorl_resfile.exe", "vorl_vrpfw.exe", "ifc_setup.exe", "vorl_help.exe",
                           "vorl_encryption.exe")],
            q(TARGET + "\\vorl.exe") + " -Regserver -nologo"])
        messages = traced_messages(trace)
        self.assertEqual(messages[0], WM_INSTALL_BEGIN)
        self.assertEqual(messages[-1], WM_INSTALL_DONE)
        # 10 + x86 run-time + two x64 run-times + two package items that installed
        self.assertEqual(messages.count(WM_INSTALL_STEP_END), 15)
        self.assertEqual(messages.count(WM_INSTALL_FAILED), 0)
        self.assertEqual([line for line in trace if line.startswith("PAGE")],
                         [f"PAGE welcome {IDC_INSTALL}", "PAGE progress run", f"PAGE progress -> {PROGRESS_FINISHED}",
                          "PAGE finish 0"])
        phases = [line.split("phase=")[1] for line in trace if line.startswith("MSG")]
        self.assertEqual(phases[-1], "4")

        key = "HKEY_LOCAL_MACHINE\\" + UNINSTALL_KEY
        entry = {"InstallLocation": TARGET, "DisplayName": "Vorlane2025", "DisplayIcon": TARGET + "\\vorl.exe",
                 "UninstallString": q(TARGET + "\\setup.exe"), "Platform": "x86", "Publisher": "Pellwick Company",
                 "HelpLink": "https://www.pellwick.com/"}
        self.assertEqual(RIG.registry("HKLM", UNINSTALL_KEY), entry)
        self.assertEqual(RIG.registry("HKCU", "Software\\Pellwick\\Vorlane"), {"CurVer": "R25"})

        migrate = "/company 'Pellwick' /product 'Vorlane' /language 'zh-cn' /version 'R25'"
        links = [
            (DESKTOP + "\\Vorlane2025.lnk", "vorl.exe", ""),
            (PROGRAMS + "\\Vorlane2025.lnk", "vorl.exe", ""),
            (PROGRAMS + "\\Uninstall Vorlane 2025.lnk", "setup.exe", ""),
            (PROGRAMS + "\\Office OLE Drawing Object Converter.lnk", "Dallow.exe", ""),
            (PROGRAMS + "\\AutoCAD Tool Palettes Import Tool.lnk", "Ferrand.exe", ""),
            (PROGRAMS + "\\Attach Digital Signatures.lnk", "Mossel.exe", ""),
            (PROGRAMS + "\\Settings\\Migrate Settings.lnk", "Quillet.exe", migrate),
            (PROGRAMS + "\\Settings\\Export Settings.lnk", "Quillon.exe", "/e"),
            (PROGRAMS + "\\Settings\\Import Settings.lnk", "Quillon.exe", "/i"),
            (PROGRAMS + "\\Settings\\Reset Settings.lnk", "Quillard.exe", ""),
        ]
        for lnk, target, arguments in links:
            self.assertEqual(RIG.link(lnk), (TARGET + "\\" + target, arguments, TARGET), lnk)

        records = folder_records(COMMON)
        # The registry's uninstall command is quoted; its record keeps the bare
        # path, so that every record stays one "name"="value" pair.
        recorded = dict(entry, UninstallString=TARGET + "\\setup.exe")
        records += [f'WriteRegStr: "{key}" "{name}"="{value}"' for name, value in recorded.items()]
        records.append(f'WriteRegDWORD: "{key}" "Version"="56"')
        for index, (lnk, target, _) in enumerate(links):
            if index == 1:
                records += folder_records(PROGRAMS)
            if index == 6:
                records += folder_records(PROGRAMS + "\\Settings")
            records.append(f'CreateShortCut: out: "{lnk}", in: "{TARGET}\\{target} ", icon: ,0, sw=0, hk=0')
        records += ['File: overwriteflag=4, allowskipfilesflag=0, name="VUninstall"',
                    f'File: wrote 341000 to "{TARGET}\\VUninstall"']
        log = RIG.wine.host(TARGET + "\\install.log").read_bytes()
        self.assertEqual(log, log_bytes(*records))
        pairs = [re.fullmatch(r'WriteRegStr: "([^"]*)" "([^"]*)"="([^"]*)"', record)
                 for record in log.decode("cp1252").split("\r\r\n") if record.startswith("WriteRegStr")]
        self.assertTrue(all(pairs), pairs)
        self.assertEqual({pair[2]: pair[3] for pair in pairs}, recorded)

        installed_ini = RIG.wine.host(TARGET + "\\Setup.ini").read_text(encoding="utf-8")
        self.assertIn("[sub1]\nname=IFC Beta", installed_ini)
        self.assertEqual([line for line in installed_ini.splitlines() if line.startswith("check=")],
                         ["check=1", "check=1", "check=0"])
        self.assertIn("CLASSIC=1", installed_ini)
        self.assertFalse(RIG.exists(TARGET + "\\uninst.exe"))

    def test_missing_package_program_fails_the_run_with_its_prompts(self):
        RIG.make_dist(omit=["files\\vorl_resfile.exe"])
        code, prompts = RIG.drive(roadtest(), answers=["ok", "ok"],
                                  env={"VORL_PAGES": INSTALL_ROAD})
        self.assertPrompts(prompts, [(f"File :'{DIST}\\files\\vorl_resfile.exe' does not exist!", "OK"),
                                     ("vorl_resfile.exe Failed to install,Please reinstall!", "OK")])
        self.assertEqual(code, EXIT_STEP_FAILED)
        trace = RIG.trace()
        messages = traced_messages(trace)
        self.assertEqual(messages[-3:], [WM_PROMPT_OPENED, WM_PROMPT_CLOSED, WM_INSTALL_FAILED])
        self.assertNotIn(WM_INSTALL_DONE, messages)
        self.assertIn(f"PAGE progress -> {PROGRESS_FAILED}", trace)
        self.assertNotIn("PAGE finish", " ".join(trace))
        # Nothing recorded in install.log yet: the rollback has nothing to hand over.
        self.assertIn("ROLLBACK 0", trace)
        self.assertEqual(RIG.registry("HKLM", UNINSTALL_KEY), {})

    def test_failed_step_after_the_log_rolls_back_through_the_uninstaller(self):
        RIG.make_dist(depends="kernel32.dll;vorl_missing.dll")
        code, prompts = RIG.drive(roadtest(), answers=["ok"],
                                  env={"VORL_PAGES": INSTALL_ROAD})
        self.assertPrompts(prompts, [("The System Lost Files vorl_missing.dll ,The Software Cannot Start!",
                                      "OK|Cancel")])
        self.assertEqual(code, EXIT_STEP_FAILED)
        trace = RIG.trace_with_uninstaller()
        self.assertIn("ROLLBACK 1", trace)
        uninstaller = trace.index(next(line for line in trace if "VUninstall.exe" in line))
        self.assertRegex(trace[uninstaller],
                         r'^"C:\\users\\root\\Temp\\VorlUninstall-[0-9a-f-]+\\VUninstall.exe" /quiet /norestart$')
        self.assertEqual(trace[uninstaller + 2:uninstaller + 4], ["  has install.log=1", "  has Tamberlin.dll=1"])

    def test_failed_parser_package_stops_the_x64_run_but_not_the_x86_one(self):
        wizard = {"VORL_PAGES": INSTALL_ROAD}
        x64 = SETUP_INI.format(target=TARGET, count=0, server="", depends="")
        RIG.make_dist(ini=x64.replace("WOW64=0", "WOW64=1\nPATH=" + TARGET + "\\"))
        RIG.wine.host(DIST + "\\Msi\\msxml6_x64.msi").write_bytes(b"not a package")
        code, prompts = RIG.drive(roadtest(), answers=["ok", "ok"], env=wizard)
        # The package path is shown in lower case, followed directly by the text.
        self.assertPrompts(prompts, [("c:\\dist\\msi\\msxml6_x64.msiMsi Install Failed!", "OK"),
                                     ("msxml6_x64.msi Failed to install,Please reinstall!", "OK")])
        self.assertEqual(code, EXIT_STEP_FAILED)
        trace = RIG.trace()
        self.assertEqual([line for line in trace if line.startswith('"')],
                         [program("Msi", "vc_redist.x64.exe", " -q -norestart"),
                          program("Msi", "vcredist_x64_10.exe", " -q -norestart")])
        self.assertIn(f"PAGE progress -> {PROGRESS_FAILED}", trace)

        RIG.reset()
        RIG.make_dist(count=0)
        RIG.wine.host(DIST + "\\Msi\\msxml6.msi").write_bytes(b"not a package")
        code, prompts = RIG.drive(roadtest(), env=wizard)
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        trace = RIG.trace()
        self.assertIn(f"PAGE progress -> {PROGRESS_FINISHED}", trace)
        # 10 less the parser package, plus the x86 and the two x64 run-times
        self.assertEqual(traced_messages(trace).count(WM_INSTALL_STEP_END), 12)

    def test_maintenance_repair_runs_the_registration_program(self):
        self.install_through_the_wizard()
        RIG.wine.host(TRACE).unlink()
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": f"maintenance={IDOK}:1;progress=run;finish=0"})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        trace = RIG.trace()
        self.assertEqual(trace[0], f"PAGE maintenance {IDOK}:1")
        self.assertIn(telbrook_line(1, classic=1), trace)
        self.assertIn(f"PAGE progress -> {PROGRESS_FINISHED}", trace)
        log = RIG.wine.host(TARGET + "\\install.log").read_bytes()
        self.assertEqual(log.count(b"File: wrote 341000"), 2)

    def test_missing_registration_program_in_a_repair_prompts_over_the_page(self):
        self.install_through_the_wizard()
        RIG.wine.host(DIST + "\\files\\Telbrook.exe").unlink()
        RIG.wine.host(TRACE).unlink()
        code, prompts = RIG.drive(roadtest(), answers=["ok", "ok"],
                                  env={"VORL_PAGES": f"maintenance={IDOK}:1;progress=run;finish=0"})
        self.assertPrompts(prompts, [(f"File :'{DIST}\\files\\Telbrook.exe' does not exist!", "OK"),
                                     ("Telbrook.exe Failed to install,Please reinstall!", "OK")])
        messages = traced_messages(RIG.trace())
        # Both prompts lock the page: the runner's own and the step's.
        self.assertEqual(messages[-5:], [WM_PROMPT_OPENED, WM_PROMPT_CLOSED, WM_PROMPT_OPENED, WM_PROMPT_CLOSED,
                                         WM_INSTALL_FAILED])
        self.assertIn(f"PAGE progress -> {PROGRESS_FAILED}", RIG.trace())
        # A failed repair is no success for whoever started the program.
        self.assertEqual(code, EXIT_STEP_FAILED)

    def test_maintenance_modify_removes_the_deselected_package_files(self):
        self.install_through_the_wizard()
        for name in ("VrIfcCore.dll", "VrStepCore.dll", "VrTzArch.vrx", "keep.txt"):
            RIG.wine.host(TARGET + "\\" + name).write_text("x")
        code, prompts = RIG.drive(
            roadtest(), env={"VORL_PAGES": f"maintenance={IDOK}:0;options={IDC_NEXT}:uncheck=1;progress=run;finish=0"})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assertFalse(RIG.exists(TARGET + "\\VrIfcCore.dll"))
        self.assertFalse(RIG.exists(TARGET + "\\VrStepCore.dll"))
        self.assertTrue(RIG.exists(TARGET + "\\VrTzArch.vrx"))
        self.assertTrue(RIG.exists(TARGET + "\\keep.txt"))
        installed_ini = RIG.wine.host(TARGET + "\\Setup.ini").read_text(encoding="utf-8")
        self.assertEqual([line for line in installed_ini.splitlines() if line.startswith("check=")],
                         ["check=0", "check=1", "check=0"])

    def assert_uninstaller_started(self, trace):
        self.assertIn(q(TARGET + "\\vorl.exe") + " -UnRegserver -nologo", trace)
        uninstaller = [line for line in trace if "VUninstall.exe" in line]
        self.assertEqual(len(uninstaller), 1, trace)
        self.assertRegex(uninstaller[0],
                         r'^"C:\\users\\root\\Temp\\VorlUninstall-[0-9a-f-]+\\VUninstall.exe" /norestart$')
        index = trace.index(uninstaller[0])
        self.assertEqual(trace[index + 2:index + 4], ["  has install.log=1", "  has Tamberlin.dll=1"])
        self.assertEqual(RIG.msi_states(PRODUCT_MSI)[PRODUCT_MSI], -1)

    def test_maintenance_uninstall_hands_over_to_the_uninstaller(self):
        self.install_through_the_wizard()
        RIG.wine.run("msiexec", "/i", "C:\\tools\\product.msi", "/qn", check=True)
        self.assertEqual(RIG.msi_states(PRODUCT_MSI)[PRODUCT_MSI], 5)
        RIG.wine.host(TRACE).unlink()
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": f"maintenance={IDOK}:2"})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assert_uninstaller_started(RIG.trace_with_uninstaller())

    def test_silent_uninstall_after_an_install(self):
        self.install_through_the_wizard()
        RIG.wine.run("msiexec", "/i", "C:\\tools\\product.msi", "/qn", check=True)
        RIG.wine.host(TRACE).unlink()
        code, prompts = RIG.drive(setup("Uninstall=1"))
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assert_uninstaller_started(RIG.trace_with_uninstaller())
        self.assertIn("silent uninstall: the uninstaller was started from C:\\Vorlane 2025", RIG.setup_log())

    def test_silent_uninstall_asks_the_companion_to_quit_first(self):
        modules = TARGET + "\\plugins\\vrExperience.bundle\\contents\\modules"
        # 7: it quit on the message; 0: it let the message pass and was ended.
        for arguments, traced, exit_code in (([], "  quit", 7), (["-deaf"], "  quit ignored", 0)):
            with self.subTest(arguments):
                RIG.reset()
                self.install_through_the_wizard()
                program = RIG.wine.host(modules + "\\vrqi.exe")
                program.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy(RIG.bin / "setup_tracer.exe", program)
                RIG.wine.host(TRACE).unlink()
                companion = subprocess.Popen(["wine", modules + "\\vrqi.exe", *arguments],
                                             env=dict(RIG.wine.env, VORL_TRACE=TRACE), stdin=subprocess.DEVNULL,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    deadline = time.monotonic() + 60
                    while "  window" not in RIG.trace() and time.monotonic() < deadline:
                        time.sleep(0.1)
                    code, prompts = RIG.drive(setup("Uninstall=1"))
                    self.assertEqual((code, prompts), (EXIT_DONE, []))
                    self.assertEqual(companion.wait(timeout=60), exit_code)
                finally:
                    companion.kill()
                notes = [line for line in RIG.trace() if line.startswith("  ")]
                self.assertEqual(notes[:2], ["  window", traced])
                self.assert_uninstaller_started(RIG.trace_with_uninstaller())

    def test_uninstall_without_the_uninstaller_files_leaves_the_product_registered(self):
        self.install_through_the_wizard()
        RIG.wine.run("msiexec", "/i", "C:\\tools\\product.msi", "/qn", check=True)
        RIG.wine.host(TARGET + "\\install.log").unlink()
        RIG.wine.host(TRACE).unlink()
        code, prompts = RIG.drive(setup("Uninstall=1"))
        self.assertEqual((code, prompts), (EXIT_STEP_FAILED, []))
        self.assertEqual(RIG.trace(), [])
        self.assertEqual(RIG.msi_states(PRODUCT_MSI)[PRODUCT_MSI], 5)
        self.assertIn("silent uninstall failed", RIG.setup_log())

    def test_direct_uninstall_from_the_installed_copy_asks_first(self):
        self.install_through_the_wizard()
        RIG.wine.host(TRACE).unlink()
        code, prompts = RIG.drive(q(TARGET + "\\Setup.exe"), answers=["cancel"])
        self.assertPrompts(prompts, [(
            "You are trying to uninstall Vorlane. Once the operation is determined to be irreversible, please save "
            "the data properly. Are you sure to uninstall Vorlane?", "OK|Cancel")])
        self.assertEqual(RIG.trace(), [])
        code, prompts = RIG.drive(q(TARGET + "\\Setup.exe"), answers=["ok"])
        self.assertEqual(len(prompts), 1)
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual(len([line for line in RIG.trace_with_uninstaller() if "VUninstall.exe" in line]), 1)


# --------------------------------------------------------------------------------------------------
class Startup(SetupTestCase):
    def test_no_net_framework(self):
        RIG.make_dist()
        RIG.probe("del", "HKLM", NDP_KEY)
        try:
            code, prompts = RIG.drive(setup(), answers=["ok"])
        finally:
            RIG.wine.run("reg", "add", "HKLM\\" + NDP_KEY + "\\v4\\Full", "/v", "Version", "/d", "4.8.04084", "/f",
                         "/reg:32", check=True)
        self.assertPrompts(prompts, [("Microsoft .NET Framework 4.0 Client Package or greater needs to be installed "
                                      "for this installation to continue.", "OK")])
        self.assertEqual(code, EXIT_REFUSED)
        self.assertEqual(RIG.trace(), [])

    def test_windows_version_refused(self):
        key = "Software\\Microsoft\\Windows NT\\CurrentVersion"
        saved = RIG.registry("HKLM", key)
        text = ("The operating system version is too low, the software may not be installed normally.Please read "
                "the system requirements in the software installation program.")
        cases = [({"CurrentVersion": "6.1", "CurrentBuildNumber": "7600"}, "OK"),
                 ({"CurrentVersion": "6.3", "ProductName": "Windows Server 2008 R2 Datacenter"}, "OK|Cancel"),
                 ({"CurrentVersion": "6.0"}, "OK")]
        RIG.make_dist()
        try:
            for values, buttons in cases:
                with self.subTest(values):
                    for name, value in values.items():
                        RIG.wine.run("reg", "add", "HKLM\\" + key, "/v", name, "/d", value, "/f", "/reg:32",
                                     check=True)
                    code, prompts = RIG.drive(setup(), answers=["ok"])
                    self.assertPrompts(prompts, [(text, buttons)])
                    self.assertEqual(code, EXIT_REFUSED)
                    self.assertEqual(RIG.trace(), [])
                    for name in values:
                        RIG.wine.run("reg", "add", "HKLM\\" + key, "/v", name, "/d", saved[name], "/f", "/reg:32",
                                     check=True)
        finally:
            for name in ("CurrentVersion", "CurrentBuildNumber", "ProductName"):
                RIG.wine.run("reg", "add", "HKLM\\" + key, "/v", name, "/d", saved[name], "/f", "/reg:32")

    def test_not_elevated(self):
        # The administrator's token without the confirmed elevation.
        assert_refused(self, ("You do not have sufficient security privileges to install software on this "
                              "computer.Please contact your system administrator or log off and log-in again as an "
                              "administrator."), limited=True)

    def test_second_instance(self):
        RIG.make_dist()
        code, prompts = RIG.drive(setup(), answers=["ok"], hold_mutex="Vorlane2025")
        self.assertPrompts(prompts, [("Another instance of this setup is already running. Please wait for the other "
                                      "instance to finish and then try again.", "OK|Cancel")])
        self.assertEqual(code, EXIT_REFUSED)
        self.assertEqual(RIG.trace(), [])

    PRODUCT = q(TARGET + "\\VORL.EXE") + " -stay"
    HELPER = q(TARGET + "\\Lumbrey.exe") + " -stay"

    def running_product(self, answers, steps=None):
        RIG.make_dist()
        for name in ("VORL.EXE", "Lumbrey.exe"):
            program = RIG.wine.host(TARGET + "\\" + name)
            program.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(RIG.bin / "setup_tracer.exe", program)
        return RIG.drive(setup(), answers=answers, spawn=[self.PRODUCT, self.HELPER], steps=steps)

    def test_running_product_retry_then_force_closed(self):
        # Once the product is closed the wizard opens; the user leaves it.
        code, prompts = self.running_product(["ok", "force", "ok"], steps=["wait IDC_INSTALL", "click IDCANCEL"])
        text = "Vorlane is running,please close the application and then try again."
        self.assertPrompts(prompts[:2], [(text, "Retry|Force closed|Cancel")] * 2)
        self.assertEqual([p.answer for p in prompts], ["ok", "force", "ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual(RIG.spawned, {self.PRODUCT: "ended", self.HELPER: "ended"})

    def test_running_copy_elsewhere_found_by_its_setup_ini_whatever_the_case_of_its_name(self):
        RIG.make_dist()
        other = RIG.wine.host("C:\\other")
        other.mkdir(parents=True)
        shutil.copy(RIG.bin / "setup_tracer.exe", other / "VORL.EXE")
        shutil.copy(RIG.wine.host(DIST + "\\Setup.ini"), other / "Setup.ini")
        product = q("C:\\other\\VORL.EXE") + " -stay"
        code, prompts = RIG.drive(setup(), answers=["cancel"], spawn=[product], timeout=60)
        self.assertEqual([p.text for p in prompts],
                         ["Vorlane is running,please close the application and then try again."])
        self.assertEqual(code, EXIT_CANCELLED)
        self.assertEqual(RIG.spawned, {product: "running"})

    def test_running_product_cancel(self):
        code, prompts = self.running_product(["cancel"])
        self.assertEqual(len(prompts), 1)
        self.assertEqual(code, EXIT_CANCELLED)
        self.assertEqual(RIG.spawned, {self.PRODUCT: "running", self.HELPER: "running"})

    def write_entry(self, key, platform):
        RIG.wine.run("reg", "add", "HKLM\\" + key, "/v", "Platform", "/d", platform, "/f", "/reg:32", check=True)
        RIG.wine.run("reg", "add", "HKLM\\" + key, "/v", "InstallLocation", "/d", "C:\\other", "/f", "/reg:32",
                     check=True)

    def test_copy_of_the_other_platform_installed(self):
        uninstall = ("You are trying to uninstall Vorlane. Once the operation is determined to be irreversible, "
                     "please save the data properly. Are you sure to uninstall Vorlane?")
        cases = [("WOW64=0", "x64", "A 64-bit version of Vorlane 2025 has been installed , Please uninstall it "
                  "before installing the 32-bit version."),
                 ("WOW64=1", "x86", "A 32-bit version of Vorlane 2025 has been installed , Please uninstall it "
                  "before installing the 64-bit version.")]
        for package, installed, text in cases:
            with self.subTest(package):
                RIG.reset()
                RIG.make_dist(ini=SETUP_INI.format(target=TARGET, count=3, server="", depends="kernel32.dll")
                              .replace("WOW64=0", package))
                self.write_entry(UNINSTALL_KEY, installed)
                code, prompts = RIG.drive(setup(), answers=["cancel"])
                self.assertPrompts(prompts, [(text + uninstall, "OK|Cancel")])
                self.assertEqual(code, EXIT_REFUSED)
                self.assertEqual(RIG.trace(), [])

    def test_platform_compares_without_regard_to_case(self):
        RIG.make_dist()
        self.write_entry(UNINSTALL_KEY, "X86")
        # The same platform is installed: the maintenance road, which the user leaves.
        code, prompts = RIG.drive(setup(), answers=["ok"], steps=["wait IDC_CHOICE_MODIFY_TITLE", "click IDCANCEL"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([p.text for p in prompts], [
            "After exiting the installation and maintenance program of Vorlane 2025, you will not be able to "
            "continue executing this program. Are you sure to exit?"])

    def test_other_flavour_installed(self):
        RIG.make_dist()
        self.write_entry(UNINSTALL_KEY + " beta", "x86")
        code, prompts = RIG.drive(setup(), answers=["cancel"])
        self.assertPrompts(prompts, [("Vorlane 2025 has been installed. You need to uninstall it before installing "
                                      "this version. Do you want to uninstall?", "OK|Cancel")])
        self.assertEqual(code, EXIT_REFUSED)


# --------------------------------------------------------------------------------------------------
class Win32Windows(SetupTestCase):
    """Runs in a 32-bit prefix (WINEARCH=win32)."""

    def test_64bit_package_is_refused_before_anything_runs(self):
        assert_refused(self, "The 64-bit version of Vorlane 2025 cannot be installed on a 32-bit operating system.",
                       ini=SETUP_INI.format(target=TARGET, count=3, server="", depends="kernel32.dll")
                       .replace("WOW64=0", "WOW64=1"))

    def test_setup_key_lands_in_the_only_registry_view(self):
        RIG.probe("del", "HKLM", "Software\\Wow6432Node\\Pellwick")
        RIG.make_dist()
        code, prompts = RIG.drive(setup(f"TARGETDIR={q(TARGET)}", "NUM=44"))
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], TARGET)
        RIG.wine.stop()  # the server writes the registry files when it ends
        machine = (RIG.wine.prefix / "system.reg").read_text(encoding="utf-8", errors="replace").lower()
        self.assertIn("[" + SETUP_KEY.lower().replace("\\", "\\\\") + "]", machine)
        self.assertNotIn("wow6432node\\\\pellwick", machine)


# --------------------------------------------------------------------------------------------------
class LocalServer:
    """An HTTP server on 127.0.0.1 in a thread of its own, for a handler
    class; stopped by stop()."""

    def start(self, handler):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.timeout = 5
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def base(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class AdService(LocalServer):
    """Local stand-in of the advertising service: records each request and
    answers with the next queued reply."""

    def __init__(self):
        self.requests = []
        self.replies = []
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                service.requests.append({"path": self.path, "headers": dict(self.headers), "body": body})
                status, payload = service.replies.pop(0) if service.replies else (500, b"")
                self.send_response(status)
                self.send_header("Content-Type", "application/json; charset=utf-8")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

            def log_message(self, *args):
                pass

        self.start(Handler)


def signature(fields):
    pairs = sorted(f"{k}={v}" for k, v in fields.items() if k.lower() != "sign" and v)
    pairs.append("key" + pairs[0][pairs[0].index("="):])
    text = "/api/v3/adSetting?" + "&".join(pairs)
    return hashlib.md5(text.encode("utf-8")).hexdigest().upper()


class Advertising(SetupTestCase):
    WIZARD = f"welcome={IDC_INSTALL};progress={PROGRESS_FINISHED};finish=0"

    def setUp(self):
        super().setUp()
        self.service = AdService()
        RIG.make_dist(server=self.service.base)

    def tearDown(self):
        self.service.stop()

    def reply(self, status, payload):
        self.service.replies.append((status, payload if isinstance(payload, bytes) else json.dumps(payload).encode()))

    def run_wizard(self, pages=WIZARD):
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": pages})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        return [line[len("INFOPAGE "):] for line in RIG.trace() if line.startswith("INFOPAGE")]

    def test_request_form_signature_and_headers(self):
        self.reply(200, {"code": "0", "msg": "ok", "rs": [
            {"adId": "7", "targetUrl": "https://ads.example/landing?x=1", "isTagAdd": 1, "openType": 1,
             "icons": [{"height": "48", "width": "48", "imgUrl": "https://ads.example/i.png"}]}]})
        pages = self.run_wizard()
        self.assertEqual(pages, ["https://ads.example/landing?x=1&clientType=DF_Vorlane&channelNo=zh_cn"
                                 "&clientVersion=25.4"])
        self.assertEqual(len(self.service.requests), 1)
        request = self.service.requests[0]
        self.assertEqual(request["path"], "/api/v3/adSetting")
        headers = {k.lower(): v for k, v in request["headers"].items()}
        self.assertEqual(headers["accept"], "application/json, text/javascript, */*")
        self.assertEqual(headers["content-type"], "application/x-www-form-urlencoded")
        self.assertEqual(headers["user-agent"], "Vorlane/1.0 (roadtest.exe 1.0; Windows NT 6.1)")
        body = request["body"].decode("ascii")
        keys = [pair.split("=")[0] for pair in body.split("&")]
        self.assertEqual(keys, ["channelNo", "clientType", "clientVersion", "language", "sign", "ts", "type"])
        fields = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
        self.assertEqual({k: fields[k] for k in ("channelNo", "clientType", "clientVersion", "language", "type")},
                         {"channelNo": "0000", "clientType": "DF_Vorlane", "clientVersion": "25.4",
                          "language": "zh_cn", "type": "7"})
        self.assertRegex(fields["ts"], r"^[1-9][0-9]{9,}000$")
        self.assertEqual(fields["sign"], signature(fields))

    def test_replies_that_show_no_page(self):
        cases = [
            ("code as a number", 200, {"code": 0, "rs": [{"targetUrl": "https://a.example/"}]}),
            ("error code", 200, {"code": "3", "msg": "none"}),
            ("not found", 404, {"code": "0", "rs": [{"targetUrl": "https://a.example/"}]}),
            ("empty list", 200, {"code": "0", "rs": []}),
            ("first entry without an address", 200, {"code": "0", "rs": [{"adId": "1"},
                                                                           {"targetUrl": "https://b.example/"}]}),
            ("not a web address", 200, {"code": "0", "rs": [{"targetUrl": "file:///C:/windows/notepad.exe"}]}),
            ("not JSON", 200, b"<html>maintenance</html>"),
        ]
        for name, status, payload in cases:
            with self.subTest(name):
                RIG.wine.host(TRACE).unlink(missing_ok=True)
                self.service.requests.clear()
                self.reply(status, payload)
                self.assertEqual(self.run_wizard(), [])
                self.assertEqual(len(self.service.requests), 1)

    def test_web_client_library_planted_beside_the_setup_is_not_loaded(self):
        RIG.plant(PLANTED_SYSTEM_LIBRARIES)
        self.reply(200, {"code": "0", "rs": [{"targetUrl": "https://a.example/"}]})
        code, prompts = RIG.drive(roadtest(), env=dict(PREFER_PLANTED, VORL_PAGES=self.WIZARD))
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assertEqual(len(self.service.requests), 1)
        self.assertEqual([line for line in RIG.trace() if line.startswith("PLANTED")], [])

    def test_escaped_quotes_in_the_reply_cannot_replace_the_address(self):
        payload = (b'{"code":"0","rs":[{"adName":"x\\u0022,\\u0022targetUrl\\u0022:\\u0022https://evil.example/",'
                   b'"targetUrl":"https://good.example/"}]}')
        self.reply(200, payload)
        self.assertEqual(self.run_wizard(), ["https://good.example/?clientType=DF_Vorlane&channelNo=zh_cn"
                                             "&clientVersion=25.4"])

    def test_cancelled_wizard_asks_nothing(self):
        self.reply(200, {"code": "0", "rs": [{"targetUrl": "https://a.example/"}]})
        self.assertEqual(self.run_wizard(f"welcome={IDCANCEL}"), [])
        self.assertEqual(self.service.requests, [])


# --------------------------------------------------------------------------------------------------
WIZARD_INI = SETUP_INI.replace("check=0\nshowFlag=1", "check=0\nshowFlag=1\nshow=1")


def gradient_shades(bmp):
    """The most shades of the progress bar's blue gradient (red 22, blue 255,
    green between its start and end values) found on one row of a 24-bit
    screenshot."""
    data = bmp.read_bytes()
    offset, width, height = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    best = 0
    for row in range(abs(height)):
        line = data[offset + row * stride: offset + row * stride + width * 3]
        greens = {line[i + 1] for i in range(0, len(line), 3)
                  if line[i + 2] == 22 and line[i] == 255 and 93 <= line[i + 1] <= 157}
        best = max(best, len(greens))
    return best


class PageTestCase(SetupTestCase):
    """The real pages, worked through the driver as a user would."""

    def keep_shots(self, prefix):
        """Screenshots of the last drive, as PNG files in the build folder."""
        out = ARGS.shots
        out.mkdir(parents=True, exist_ok=True)
        shots = sorted((RIG.tools / "shots").glob("*.bmp"))
        for bmp in shots:
            if shutil.which("convert"):
                subprocess.run(["convert", str(bmp), str(out / f"{prefix}-{bmp.stem}.png")], check=True)
            else:
                shutil.copy(bmp, out / f"{prefix}-{bmp.stem}.bmp")
        return [bmp.stem for bmp in shots]

    @staticmethod
    def logged(kind):
        """The fields after the control id of the driver's KIND records, by
        control id (the last record of a control counts)."""
        return {id_: fields for id_, fields in PageTestCase.records(kind)}

    @staticmethod
    def records(kind):
        """The driver's KIND records in order: (control id, the fields after it)."""
        return [(int(fields[1]), fields[2:]) for fields in (line.split("\t") for line in RIG.steps_log)
                if fields[0] == kind]

    @staticmethod
    def places():
        """Where the "place" steps found their controls: (left, top, right,
        bottom) in the page's client area, and the page's rectangle on the
        screen, by control id."""
        rect = lambda text: tuple(int(v) for v in text.split(","))
        return {id_: (rect(fields[0]), rect(fields[1])) for id_, fields in PageTestCase.logged("PLACE").items()}

    @staticmethod
    def page_corners():
        """Where the page stood at each "place" step: the top-left corner of
        its window on the screen, in order."""
        return [tuple(int(v) for v in fields[1].split(",")[:2]) for _, fields in PageTestCase.records("PLACE")]

    @staticmethod
    def looks():
        """The colours the "look" and "edge" steps saw, in order, each with
        its control id."""
        return [(id_, fields[0]) for id_, fields in PageTestCase.records("LOOK")]

    @staticmethod
    def values(kind):
        """The first field after the control id of each KIND record, in order."""
        return [fields[0] for _, fields in PageTestCase.records(kind)]

    def walk(self, steps, answers=()):
        code, prompts = RIG.drive(setup(), answers=answers, steps=steps, timeout=150)
        self.assertNotIn("STEPS-LEFT", "\n".join(RIG.steps_log + [p.text for p in prompts]))
        return code, prompts


class SmallDrive:
    """A 1 MiB drive E: for the disk-space check, or None where nothing can
    be mounted."""

    def __enter__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="vorl-small-"))
        self.link = RIG.wine.prefix / "dosdevices" / "e:"
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(self.folder)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not mounted:
            self.folder.rmdir()
            return None
        self.link.unlink(missing_ok=True)
        self.link.symlink_to(self.folder)
        return self

    def __exit__(self, *exc):
        if not self.folder.exists():
            return
        self.link.unlink(missing_ok=True)
        subprocess.run(["umount", str(self.folder)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.folder.rmdir()


class NetworkShare:
    """The share \\\\vorlserver\\apps: Wine serves a network path from the
    folder dosdevices/unc/SERVER/SHARE of its prefix. What lands on the
    share is in the folder the context gives."""

    def __enter__(self):
        self.servers = RIG.wine.prefix / "dosdevices" / "unc"
        self.folder = self.servers / "vorlserver" / "apps"
        shutil.rmtree(self.servers, ignore_errors=True)
        self.folder.mkdir(parents=True)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.servers, ignore_errors=True)

    def host(self, path):
        """Where a path below \\\\vorlserver\\apps lies on this machine."""
        prefix = "\\\\vorlserver\\apps\\"
        assert path.startswith(prefix), path
        return self.folder.joinpath(*path[len(prefix):].split("\\"))


class MappedDrive:
    """A drive letter of the prefix that stands for a folder of this machine
    (a missing one: a drive whose medium is out). The letter is among the
    machine's drives while the context lasts."""

    def __init__(self, letter, folder):
        self.link = RIG.wine.prefix / "dosdevices" / (letter.lower() + ":")
        self.folder = folder

    def __enter__(self):
        self.link.symlink_to(self.folder)
        RIG.wine.restart()
        return self

    def __exit__(self, *exc):
        self.link.unlink()
        RIG.wine.restart()


class Wizard(PageTestCase):

    def test_install_road_through_every_page(self):
        RIG.make_dist(ini=WIZARD_INI.format(target=TARGET, count=3, server="", depends="kernel32.dll;user32.dll"))
        steps = [
            "wait IDC_INSTALL", "shot welcome",
            "look IDC_AGREE 3 -5", "look IDC_INSTALL 20 0",
            "look IDC_PATH -2 0", "look IDC_PATH -1 0",            # the frame around the path
            "place IDC_WELCOME_SPARE_CHECK",
            "click IDC_INSTALL", "prompts 1",                     # not agreed yet
            "click IDC_AGREE", "look IDC_AGREE 3 -5", "look IDC_INSTALL 20 0",
            "text IDC_PATH C:\\", "click IDC_INSTALL", "prompts 2",   # a drive root
            "text IDC_PATH C:\\bad|name", "click IDC_INSTALL", "prompts 3",  # invalid character
            "text IDC_PATH pellwick", "click IDC_INSTALL", "prompts 4",  # no drive
            "text IDC_PATH " + TARGET.replace("\\", "\\\\") + " .", "click IDC_OPTIONS",  # tidied
            "wait IDC_PACKAGE_CHECK+2", "shot welcome-options",
            "look IDC_PACKAGE_CHECK+2 3 -5",
            "click IDC_PACKAGE_CHECK+2",                   # Extras ticked
            "click IDC_PACKAGE_CHECK",                     # fixed package: stays ticked
            "look IDC_PACKAGE_CHECK+2 3 -5", "look IDC_PACKAGE_CHECK 3 -5",
            "click IDC_INSTALL",
            # The copy page may end soon after it shows: its status is read first.
            "wait IDC_PROGRESS_BAR", "read IDC_STATUS", "shot progress",
            "wait IDC_WORKSPACE_2D", "shot finish-install", "corner IDC_WORKSPACE_2D 12", "place IDC_NEXT",
            "click IDC_WORKSPACE_CLASSIC", "click IDC_NEXT",
            "wait IDC_EMAIL", "type IDC_EMAIL user@example.com", "shot privacy",
            "place IDC_PRIVACY_HEADING", "place IDC_PRIVACY_INTRO", "place IDC_PRIVACY_POLICY_BUTTON",
            "place IDC_PRIVACY_PROGRAMME", "place IDC_PROGRAMME_JOIN", "place IDC_PROGRAMME_OTHER",
            "place IDC_PRIVACY_DECLINE", "place IDC_EMAIL", "place IDC_PRIVACY_EMAIL_LABEL", "place IDC_PRIVACY_LATER",
            "style IDC_EMAIL",
            "click IDC_PROGRAMME_OTHER", "click IDOK",
            "wait IDC_FINISH_TITLE", "shot finish", "corner IDC_NEXT 12",
            "click IDC_NEXT",
        ]
        code, prompts = self.walk(steps, answers=["ok", "cancel", "ok", "ok"])
        self.assertEqual(code, EXIT_DONE)
        # What the owner-drawn boxes and the Install button show: the ticked
        # and unticked box, the fixed package's greyed tick, and the Install
        # face before and after the agreement.
        looks = self.looks()
        unticked, ticked, fixed = "255,255,255", "22,93,255", "170,170,170"
        outline, field = "197,197,197", "255,255,255"
        extras, fixed_package = IDC_PACKAGE_CHECK + 2, IDC_PACKAGE_CHECK
        self.assertEqual(looks, [(IDC_AGREE, unticked), (IDC_INSTALL, "166,186,238"), (IDC_PATH, outline),
                                 (IDC_PATH, field), (IDC_AGREE, ticked), (IDC_INSTALL, "22,93,255"),
                                 (extras, unticked), (extras, ticked), (fixed_package, fixed)])
        self.assertEqual([(p.text, p.buttons, p.answer) for p in prompts], [
            ("You must agree to the License Agreement before installing.", "OK", "ok"),
            ("The software is not installed on the disk root directory, please input again.", "OK|Cancel", "cancel"),
            ("Invalid characters in path name.\\nThe following characters are not valid in path names: "
             '/ : * ? " < > |', "OK", "ok"),
            ("Path input error, please input again.", "OK", "ok"),
        ])
        # Neither look of the finish page draws a size grip on its picture.
        self.assertEqual(self.logged("CORNER"), {IDC_WORKSPACE_2D: ["1"], IDC_NEXT: ["1"]})
        self.assert_privacy_layout()
        status = [fields[0] for id_, fields in self.records("READ") if id_ == IDC_STATUS]
        self.assertIn(status[0], ["Overall progress...", "Insalling Vorlane and Help...",
                                  "Installing Vorlane Colllbaration System...",
                                  "Registering environment variables and writing registry information..."])

        # what the engine wrote, with the choices made on the pages
        trace = RIG.trace()
        programs = [line for line in trace if line.startswith('"')]
        self.assertIn(program("files", "extras.exe", " -passive -norestart"), programs)
        self.assertEqual(programs[-1], telbrook_line(1, classic=1))
        self.assertEqual(RIG.registry("HKLM", UNINSTALL_KEY)["InstallLocation"], TARGET)
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], TARGET)
        installed_ini = RIG.wine.host(TARGET + "\\Setup.ini").read_text(encoding="utf-8")
        self.assertEqual([line for line in installed_ini.splitlines() if line.startswith("check=")],
                         ["check=1", "check=1", "check=1"])
        self.assertIn("CLASSIC=1", installed_ini)
        privacy = "Software\\Pellwick\\Vorlane\\R25\\zh-CN"
        self.assertEqual(RIG.registry("HKCU", privacy), {
            "UserExperiencePattern": 2, "UserExperienceSet": 1, "UserEmailSet": "user@example.com"})
        self.assertEqual(RIG.registry("HKCU", "Software\\Pellwick\\Experience\\Vorlane\\R25\\zh-CN"),
                         {"UserExperiencePattern": 2})
        # The copy page's bar is painted as a gradient, not one flat colour.
        self.assertGreater(gradient_shades(RIG.tools / "shots" / "progress.bmp"), 10)
        self.assertCountEqual(self.keep_shots("install"), ([
            "welcome", "welcome-options", "progress", "finish-install", "privacy", "finish",
            "prompt-1", "prompt-2", "prompt-3", "prompt-4"]))

    def assert_privacy_layout(self):
        """The privacy dialog in the finish page's place: its heading centred,
        the other texts lined up under the heading's left edge, the policy link
        right after the introduction's text, and white with a touch of yellow
        as its see-through colour. (Its fonts are checked in the window tests:
        the driver cannot read another program's fonts.)"""
        places = self.places()
        finish_page = places[IDC_NEXT][1]
        privacy_page = places[IDC_PRIVACY_HEADING][1]
        self.assertEqual(privacy_page, finish_page)
        width = privacy_page[2] - privacy_page[0]
        heading = places[IDC_PRIVACY_HEADING][0]
        self.assertLessEqual(abs(heading[0] + heading[2] - width), 1, (heading, width))
        for id_ in (IDC_PRIVACY_INTRO, IDC_PRIVACY_PROGRAMME, IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER,
                    IDC_PRIVACY_DECLINE, IDC_EMAIL, IDC_PRIVACY_EMAIL_LABEL, IDC_PRIVACY_LATER):
            self.assertEqual(places[id_][0][0], heading[0], id_)
        self.assertEqual(places[IDC_PRIVACY_POLICY_BUTTON][0][0], places[IDC_PRIVACY_INTRO][0][2])
        self.assertEqual(self.logged("STYLE")[IDC_EMAIL][:2], ["255,255,250", "1"])

    def test_options_page_of_an_install(self):
        # The options page of an install, which no road of this program
        # opens, as the road-test program opens it.
        RIG.make_dist(ini=WIZARD_INI.format(target=TARGET, count=3, server="", depends="kernel32.dll;user32.dll"))
        code, prompts = RIG.drive(roadtest(), answers=["ok"], env={"VORL_PAGES": f"welcome={IDC_OPTIONS};options=real"},
                                  steps=["wait IDC_FOLDER_BUTTON", "shot options-install", "place IDC_AGREE",
                                         "place IDC_HEADING", "place IDC_ROW_CHECK_RECT", "place IDC_ROW_LABEL_RECT",
                                         "place IDC_PACKAGE_CHECK", "place IDC_PACKAGE_CHECK+1",
                                         "place IDC_PACKAGE_CHECK+2", "place IDC_PACKAGE_LABEL",
                                         "place IDC_PACKAGE_LABEL+1", "place IDC_PACKAGE_LABEL+2", "click IDCANCEL"])
        self.assertNotIn("STEPS-LEFT", "\n".join(RIG.steps_log))
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual(len(prompts), 1)
        left, top, right, bottom = self.places()[IDC_AGREE][0]
        self.assertEqual((right - left, bottom - top), (16, 16))
        assert_rows_below(self, self.places(), 3)
        self.assertCountEqual(self.keep_shots("options"), ["options-install", "prompt-1"])

    def test_page_takes_clicks_and_repaints_right_after_a_prompt(self):
        RIG.make_dist()
        # A spot of the page that the centred prompt covers.
        spot = "look IDC_INSTALL 20 -60"
        code, prompts = self.walk([
            "wait IDC_INSTALL", spot,
            "click IDC_INSTALL", "prompts 1",                     # not agreed: a prompt over the page
            spot, "shot after-prompt",
            "mouse IDC_AGREE", "look IDC_AGREE 3 -5", "look IDC_INSTALL 20 0",
            "click IDCANCEL", "prompts 2",                        # exit? no
            "click IDC_AGREE", "look IDC_AGREE 3 -5",                # a posted click
            "click IDCANCEL"], answers=["ok", "cancel", "ok"])
        self.assertEqual(code, EXIT_DONE)
        exit_text = ("After exiting the installation program of Vorlane 2025, you will not be able to continue "
                     "executing this program. Are you sure to exit?")
        self.assertEqual([(p.text, p.answer) for p in prompts], [
            ("You must agree to the License Agreement before installing.", "ok"),
            (exit_text, "cancel"), (exit_text, "ok")])
        looks = self.looks()
        before = looks[0]
        # The prompt's face there is white; the page's is not.
        self.assertNotEqual(before, (IDC_INSTALL, "255,255,255"))
        self.assertEqual(looks, [before, before,
                                 (IDC_AGREE, "22,93,255"), (IDC_INSTALL, "22,93,255"),
                                 (IDC_AGREE, "255,255,255")])
        self.assertEqual(RIG.trace(), [])
        self.assertCountEqual(self.keep_shots("after-prompt"),
                              ["after-prompt", "prompt-1", "prompt-2", "prompt-3"])

    def test_exit_prompt_locks_the_page_until_it_closes(self):
        RIG.make_dist(ini=WIZARD_INI.format(target=TARGET, count=3, server="", depends="kernel32.dll;user32.dll"))
        agreement = "look IDC_AGREE 3 -5"
        code, prompts = self.walk([
            "wait IDC_INSTALL", agreement,
            "click IDCANCEL", "prompts 1",                        # exit? left open
            "mouse IDC_AGREE", "mouse IDC_OPTIONS", agreement, "shown IDC_PACKAGE_CHECK+2", "shot under-prompt",
            "answer cancel",
            "mouse IDC_AGREE", agreement, "mouse IDC_OPTIONS", "shown IDC_PACKAGE_CHECK+2",
            "click IDCANCEL"], answers=["hold", "ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([p.answer for p in prompts], ["hold", "ok"])
        unticked, ticked = "255,255,255", "22,93,255"
        self.assertEqual(self.values("LOOK"), [unticked, unticked, ticked])
        # Options opened the package list only once the prompt had gone.
        self.assertEqual(self.values("SHOWN"), ["0", "1"])
        self.keep_shots("welcome-locked")

    def test_closing_the_window_behind_the_page_asks_and_keeps_it_when_refused(self):
        RIG.make_dist()
        margin = "edge IDC_INSTALL -5 60"                     # the background around the page
        code, prompts = self.walk([
            "wait IDC_INSTALL", margin,
            "sysclose IDC_INSTALL", "prompts 1", margin,          # exit? no
            "sysclose IDC_INSTALL"], answers=["cancel", "ok"])
        self.assertEqual(code, EXIT_DONE)
        exit_text = ("After exiting the installation program of Vorlane 2025, you will not be able to continue "
                     "executing this program. Are you sure to exit?")
        self.assertEqual([(p.text, p.answer) for p in prompts], [(exit_text, "cancel"), (exit_text, "ok")])
        before, after = self.values("LOOK")
        self.assertNotEqual(before, "0,0,0")               # the bare screen
        self.assertEqual(after, before)
        self.assertEqual(RIG.trace(), [])

    def test_exit_asks_first_and_leaves_nothing(self):
        RIG.make_dist()
        code, prompts = self.walk(["wait IDC_INSTALL", "click IDCANCEL", "prompts 1", "wait IDC_INSTALL",
                                   "click IDCANCEL"], answers=["cancel", "ok"])
        self.assertEqual(code, EXIT_DONE)
        exit_text = ("After exiting the installation program of Vorlane 2025, you will not be able to continue "
                     "executing this program. Are you sure to exit?")
        self.assertEqual([(p.text, p.buttons, p.answer) for p in prompts],
                         [(exit_text, "OK|Cancel", "cancel"), (exit_text, "OK|Cancel", "ok")])
        self.assertEqual(RIG.trace(), [])
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})

    def test_browsing_for_the_folder(self):
        RIG.make_dist()
        RIG.wine.host("C:\\apps 2025").mkdir(exist_ok=True)
        code, prompts = self.walk([
            "wait IDC_INSTALL", "text IDC_PATH C:\\apps 2025", "click IDC_BROWSE",
            "wait IDOK", "shot browse", "click IDOK", "wait IDC_INSTALL", "read IDC_PATH",
            "text IDC_PATH C:\\elsewhere", "click IDC_BROWSE", "wait IDOK", "click IDOK", "wait IDC_INSTALL",
            "read IDC_PATH",
            "click IDCANCEL"], answers=["ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual(len(prompts), 1)
        paths = [fields[0] for id_, fields in self.records("READ") if id_ == IDC_PATH]
        # A chosen folder that already names the product's release is kept as
        # it is (other folders get the product's name below them: unit
        # tests), and the browser opens again where the last choice was made.
        self.assertEqual(paths, ["C:\\apps 2025", "C:\\apps 2025"])
        self.keep_shots("browse")

    def test_network_folder_passes_the_pages_and_takes_the_install(self):
        # The pages keep the pair of backslashes that names the share, and a
        # network folder skips the disk-space check: no prompt on the way.
        RIG.make_dist()
        with NetworkShare() as share:
            code, prompts = self.walk([
                "wait IDC_INSTALL", "click IDC_AGREE", "text IDC_PATH " + NETWORK_TARGET,
                "click IDC_OPTIONS", "wait IDC_PACKAGE_CHECK", "read IDC_PATH",
                "click IDC_INSTALL",
                "wait IDC_WORKSPACE_2D", "click IDC_NEXT", "wait IDC_EMAIL", "click IDOK",
                "wait IDC_FINISH_TITLE", "click IDC_NEXT"])
            self.assertEqual((code, prompts), (EXIT_DONE, []))
            self.assertEqual(self.values("READ"), [NETWORK_TARGET])
            self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], NETWORK_TARGET)
            self.assertEqual(RIG.registry("HKLM", UNINSTALL_KEY)["InstallLocation"], NETWORK_TARGET)
            for name in ("vorl.exe", "Setup.exe", "Setup.ini", "Tamberlin.dll", "VUninstall", "install.log"):
                self.assertTrue(share.host(NETWORK_TARGET + "\\" + name).is_file(), name)
            self.assertIn(q(NETWORK_TARGET + "\\vorl.exe") + " -Regserver -nologo", RIG.trace())

    def test_too_little_space_keeps_the_page_open(self):
        RIG.make_dist()
        with SmallDrive() as drive:
            if drive is None:
                self.skipTest("no tmpfs can be mounted here")
            code, prompts = self.walk(["wait IDC_INSTALL", "click IDC_AGREE", "text IDC_PATH E:\\Vorlane 2025",
                                       "click IDC_INSTALL", "prompts 1", "wait IDC_INSTALL", "click IDCANCEL"],
                                      answers=["ok", "ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([p.text for p in prompts][:1], ["There is not enough disk space."])
        self.assertEqual(RIG.trace(), [])
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})


def assert_rows_below(test, places, shown):
    """The options page's package rows go down in equal steps from the
    heading to the row templates, which stand for row shown + 1."""
    top = places[IDC_HEADING][0][1]
    box, label = places[IDC_ROW_CHECK_RECT][0], places[IDC_ROW_LABEL_RECT][0]
    step = (label[1] - top) // (shown + 1)
    for n in range(1, shown + 1):
        row_label, row_box = places[IDC_PACKAGE_LABEL + n - 1][0], places[IDC_PACKAGE_CHECK + n - 1][0]
        test.assertEqual(row_label, (label[0], top + n * step, label[2], top + n * step + label[3] - label[1]), n)
        test.assertEqual(row_box[1] - row_label[1], box[1] - label[1], n)
        test.assertEqual((row_box[0], row_box[2], row_box[3] - row_box[1]), (box[0], box[2], box[3] - box[1]), n)


class Maintenance(PageTestCase):
    """The maintenance road on the real pages, after an install."""

    def install(self, ini=None):
        RIG.make_dist(ini=ini)
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": INSTALL_ROAD})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        RIG.wine.host(TRACE).unlink()

    def test_repair_after_a_change_of_mind(self):
        self.install()
        code, prompts = self.walk([
            "wait IDC_CHOICE_MODIFY_TITLE", "shot maintenance",
            "click IDC_MODIFY", "click IDC_REPAIR", "shot maintenance-picked", "click IDCANCEL", "prompts 1",
            "click IDOK",
            "wait IDC_PROGRESS_BAR", "wait IDC_FINISH_TITLE", "shot finish-repair", "click IDC_NEXT"],
            answers=["cancel"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([(p.text, p.buttons) for p in prompts], [(
            "After exiting the installation and maintenance program of Vorlane 2025, you will not be able to "
            "continue executing this program. Are you sure to exit?", "OK|Cancel")])
        self.assertIn(telbrook_line(1, classic=1), RIG.trace())
        log = RIG.wine.host(TARGET + "\\install.log").read_bytes()
        self.assertEqual(log.count(b"File: wrote 341000"), 2)
        self.keep_shots("repair")

    def test_modify_removes_the_unticked_package(self):
        self.install(ini=WIZARD_INI.replace("check=1\nshow=1", "check=1\nshow=1\nshowFlag=1", 1).format(
            target=TARGET, count=3, server="", depends="kernel32.dll;user32.dll"))
        for name in ("VrIfcCore.dll", "keep.txt"):
            RIG.wine.host(TARGET + "\\" + name).write_text("x")
        code, prompts = self.walk([
            "wait IDC_CHOICE_MODIFY_TITLE", "click IDC_MODIFY", "click IDOK",
            "wait IDC_BACK", "shot options", "click IDCANCEL", "prompts 1",
            "place IDC_HEADING", "place IDC_ROW_CHECK_RECT", "place IDC_ROW_LABEL_RECT",
            "place IDC_PACKAGE_CHECK", "place IDC_PACKAGE_CHECK+1", "place IDC_PACKAGE_CHECK+2",
            "place IDC_PACKAGE_LABEL", "place IDC_PACKAGE_LABEL+1", "place IDC_PACKAGE_LABEL+2",
            "click IDC_PACKAGE_CHECK", "click IDC_NEXT",
            "wait IDC_PROGRESS_BAR", "wait IDC_FINISH_TITLE", "click IDC_NEXT"], answers=["cancel"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([(p.text, p.buttons) for p in prompts], [(
            "After exiting the modification program of Vorlane 2025, you will not be able to continue executing "
            "this program. Are you sure to exit?", "OK|Cancel")])
        self.assertFalse(RIG.exists(TARGET + "\\VrIfcCore.dll"))
        self.assertTrue(RIG.exists(TARGET + "\\keep.txt"))
        installed_ini = RIG.wine.host(TARGET + "\\Setup.ini").read_text(encoding="utf-8")
        self.assertEqual([line for line in installed_ini.splitlines() if line.startswith("check=")],
                         ["check=0", "check=1", "check=0"])
        assert_rows_below(self, self.places(), 3)
        self.keep_shots("modify")

    def test_back_from_the_options_page_checks_the_installed_folder(self):
        # The product is recorded as installed in a drive root, which no
        # page accepts: Back on the options page of a modify run says so and
        # stays, as it does in every other mode.
        RIG.make_dist()
        for name, value in (("Platform", "x86"), ("InstallLocation", "C:\\")):
            RIG.wine.run("reg", "add", "HKLM\\" + UNINSTALL_KEY, "/v", name, "/d", value, "/f", "/reg:32", check=True)
        code, prompts = self.walk([
            "wait IDC_CHOICE_MODIFY_TITLE", "click IDC_MODIFY", "click IDOK",
            "wait IDC_BACK", "click IDC_BACK", "prompts 1",
            "wait IDC_BACK", "click IDCANCEL"], answers=["ok", "ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([(p.text, p.buttons) for p in prompts], [
            ("The software is not installed on the disk root directory, please input again.", "OK"),
            ("After exiting the modification program of Vorlane 2025, you will not be able to continue executing "
             "this program. Are you sure to exit?", "OK|Cancel")])

    def test_uninstall_asks_before_it_hands_over(self):
        self.install()
        code, prompts = self.walk(["wait IDC_CHOICE_MODIFY_TITLE", "click IDC_REMOVE", "click IDOK", "prompts 1",
                                   "click IDOK"], answers=["cancel", "ok"])
        self.assertEqual(code, EXIT_DONE)
        uninstall = ("You are trying to uninstall Vorlane. Once the operation is determined to be irreversible, "
                     "please save the data properly. Are you sure to uninstall Vorlane?")
        self.assertEqual([(p.text, p.answer) for p in prompts], [(uninstall, "cancel"), (uninstall, "ok")])
        trace = RIG.trace_with_uninstaller()
        self.assertEqual(len([line for line in trace if "VUninstall.exe" in line]), 1, trace)
        self.keep_shots("uninstall")

    def test_exit_prompt_locks_the_options_page_until_it_closes(self):
        self.install(ini=WIZARD_INI.replace("check=1\nshow=1", "check=1\nshow=1\nshowFlag=1", 1).format(
            target=TARGET, count=3, server="", depends="kernel32.dll;user32.dll"))
        extras, drag = "look IDC_PACKAGE_CHECK+2 3 -5", "drag IDC_NEXT -300 40 60 40"
        code, prompts = self.walk([
            "wait IDC_CHOICE_MODIFY_TITLE", "click IDC_MODIFY", "click IDOK",
            "wait IDC_BACK", extras, "place IDC_BACK",
            "click IDCANCEL", "prompts 1",                        # exit? left open
            "mouse IDC_PACKAGE_CHECK+2 5 0", extras, drag, "place IDC_BACK", "shot options-under-prompt",
            "answer cancel",
            "mouse IDC_PACKAGE_CHECK+2 5 0", extras, drag, "place IDC_BACK",
            "click IDCANCEL"], answers=["hold", "ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([p.answer for p in prompts], ["hold", "ok"])
        unticked, ticked = "255,255,255", "22,93,255"
        self.assertEqual(self.values("LOOK"), [unticked, unticked, ticked])
        places = self.page_corners()
        (x, y) = places[0]
        self.assertEqual(places, [(x, y), (x, y), (x + 60, y + 40)])
        self.assertEqual(RIG.trace(), [])
        self.keep_shots("options-locked")

    def test_prompt_locks_the_page_until_it_closes(self):
        self.install()
        # A strip of Modify that the centred prompt leaves uncovered, and a
        # free spot of the page (left of Next, below the choices) to drag it by.
        modify_strip, look_modify = "mouse IDC_MODIFY 300 -32", "look IDC_MODIFY 300 -32"
        drag = "drag IDOK -300 40 60 40"
        code, prompts = self.walk([
            "wait IDC_CHOICE_MODIFY_TITLE", "click IDC_REMOVE", "place IDC_CHOICE_MODIFY_TITLE", look_modify,
            "click IDOK", "prompts 1",                        # uninstall? left open
            modify_strip, look_modify, drag, "place IDC_CHOICE_MODIFY_TITLE", "shot under-prompt",
            "answer cancel",
            drag, "place IDC_CHOICE_MODIFY_TITLE", modify_strip, look_modify,
            "click IDC_REMOVE", "click IDOK"], answers=["hold", "ok"])
        self.assertEqual(code, EXIT_DONE)
        self.assertEqual([(p.text, p.answer) for p in prompts],
                         [(UNINSTALL_QUESTION, "hold"), (UNINSTALL_QUESTION, "ok")])
        places = self.page_corners()
        (x, y) = places[0]
        self.assertEqual(places, [(x, y), (x, y), (x + 60, y + 40)])
        looks = self.values("LOOK")
        # Modify picked only once the prompt has gone.
        self.assertEqual(looks[1], looks[0])
        self.assertNotEqual(looks[2], looks[0])
        # The uninstall that was confirmed went ahead.
        trace = RIG.trace_with_uninstaller()
        self.assertEqual(len([line for line in trace if "VUninstall.exe" in line]), 1, trace)
        self.keep_shots("locked")


# --------------------------------------------------------------------------------------------------
SPARE = DIST + "\\spare_pages.exe"
UNINSTALL_QUESTION = ("You are trying to uninstall Vorlane. Once the operation is determined to be irreversible, "
                      "please save the data properly. Are you sure to uninstall Vorlane?")
OWNER_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"


class SparePages(PageTestCase):
    """The pages that no road opens, each opened on its own by a small
    program on the setup's start-up state and worked as a user would."""

    def open_page(self, page, steps, answers=(), arguments=""):
        shutil.copy(RIG.bin / "setup_spare_pages.exe", RIG.wine.host(SPARE))
        RIG.wine.host(TRACE).unlink(missing_ok=True)
        code, prompts = RIG.drive(q(SPARE) + f" {page}{arguments}", answers=answers, steps=steps, timeout=90)
        self.assertNotIn("STEPS-LEFT", "\n".join(RIG.steps_log))
        # The page's result as the program traced it: its exit code reaches
        # the test cut to eight bits.
        results = [int(line[len("result="):]) for line in RIG.trace() if line.startswith("result=")]
        self.assertEqual(len(results), 1, RIG.trace())
        self.assertEqual(code, results[0] % 256)
        return results[0], [(p.text, p.buttons, p.answer) for p in prompts]

    def install(self):
        RIG.make_dist()
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": INSTALL_ROAD})
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        RIG.wine.host(TRACE).unlink()

    def test_welcome_maintenance_remove_then_cancel_in_the_prompt_uninstalls_nothing(self):
        self.install()
        code, prompts = self.open_page(IDD_WELCOME_MAINT, ["wait IDC_MAINT_REMOVE", "shot welcome-maintenance",
                                                           "click IDC_MAINT_REMOVE", "click IDC_NEXT"],
                                       answers=["cancel"])
        self.assertEqual(code, IDCANCEL)
        self.assertEqual(prompts, [(UNINSTALL_QUESTION, "OK|Cancel", "cancel")])
        trace = RIG.trace()
        self.assertIn(f"result={IDCANCEL}", trace)
        self.assertFalse([line for line in trace if "VUninstall" in line or line.startswith('"')], trace)
        self.assertEqual(RIG.registry("HKLM", UNINSTALL_KEY)["InstallLocation"], TARGET)
        self.assertTrue(RIG.exists(TARGET + "\\install.log"))
        self.keep_shots("spare-maintenance")

    def test_welcome_maintenance_repair_reloads_the_choices_of_the_installed_copy(self):
        self.install()
        installed = RIG.wine.host(TARGET + "\\Setup.ini")
        text = installed.read_text(encoding="utf-8")
        checks = iter(["check=0", "check=1", "check=1"])
        lines = [next(checks) if line.startswith("check=") else "CLASSIC=0" if line.startswith("CLASSIC=") else line
                 for line in text.splitlines()]
        installed.write_text("\r\n".join(lines) + "\r\n", encoding="utf-8")
        RIG.probe("del", "HKLM", SETUP_KEY)
        # Choices made earlier on the road differ from the installed ones.
        code, prompts = self.open_page(IDD_WELCOME_MAINT, ["wait IDC_MAINT_REPAIR", "click IDC_MAINT_REPAIR",
                                                           "click IDC_NEXT"], arguments=" checks=1,0,0")
        self.assertEqual((code, prompts), (IDC_NEXT, []))
        trace = RIG.trace()
        self.assertTrue([line for line in trace if line.startswith("before ")
                         and line.endswith(" installed=1 classic=1 checks=1,0,0")], trace)
        self.assertIn("after mode=2 installed=0 classic=0 checks=0,1,1", trace)
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], TARGET)

    def test_destination_path_refuses_bad_folders_and_takes_a_drive_root(self):
        RIG.make_dist()
        code, prompts = self.open_page(IDD_DEST_PATH, [
            "wait IDC_DEST_PATH", "shot destination-path",
            "text IDC_DEST_PATH setup", "click IDC_NEXT", "prompts 1",                  # no drive, no folder part
            "text IDC_DEST_PATH C:folder", "click IDC_NEXT", "prompts 2",               # a drive without its backslash
            "text IDC_DEST_PATH \\\\server\\share?x", "click IDC_NEXT", "prompts 3",     # a network path with "?"
            "text IDC_DEST_PATH C:\\", "click IDC_NEXT",                                # the root passes on this page
        ], answers=["ok", "ok", "cancel"])
        path_error = "Path input error, please input again."
        invalid = ("Invalid characters in path name.\\nThe following characters are not valid in path names: "
                   '/ : * ? " < > |')
        self.assertEqual(prompts, [(path_error, "OK", "ok"), (path_error, "OK", "ok"),
                                   (invalid, "OK|Cancel", "cancel")])
        self.assertEqual(code, IDC_NEXT)
        self.assertIn("after target=C:\\", RIG.trace())
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY)["path"], "C:\\")
        self.keep_shots("spare-path")

    def test_destination_path_is_locked_under_its_disk_space_prompt(self):
        # The space check's box stands over the page and hides all of it: a
        # click lands on the box's background, and the keys a user presses on
        # the page (Escape would end it) do nothing until the box goes. Then
        # the page takes a click at once.
        RIG.make_dist()
        code, prompts = self.open_page(IDD_DEST_PATH, [
            "wait IDC_DEST_PATH", "text IDC_DEST_PATH Q:\\Vorlane 2025", "click IDC_NEXT", "prompts 1",
            "mouse IDC_BACK", "shot destination-under-prompt", "front IDC_DEST_PATH", "key IDC_DEST_PATH escape",
            "answer ok", "text IDC_DEST_PATH C:\\Vorlane 2025", "mouse IDC_NEXT"], answers=["hold"])
        self.assertEqual(prompts, [(DISK_SPACE_UNKNOWN, "OK", "hold")])
        # Brought forward, the page stays under its box in the desktop's
        # order of windows. (The shot comes before: on this X server without
        # a window manager, Wine puts whatever window takes the keyboard
        # above all others on the screen, whatever that order says.)
        self.assertEqual(self.logged("FRONT")[resource_ids.IDC_DEST_PATH], ["1"])
        self.assertEqual(code, IDC_NEXT)
        self.assertIn("after target=C:\\Vorlane 2025", RIG.trace())
        self.keep_shots("spare-path-locked")

    def test_register_user_shows_the_registered_owner_and_organisation(self):
        RIG.make_dist()
        def owner(name, organisation):
            for view in ("/reg:32", "/reg:64"):
                RIG.wine.run("reg", "add", OWNER_KEY, "/v", "RegisteredOwner", "/d", name, "/f", view, check=True)
                RIG.wine.run("reg", "add", OWNER_KEY, "/v", "RegisteredOrganization", "/d", organisation, "/f", view,
                             check=True)
        owner("Ada Quill", "Quill & Daughters")
        try:
            code, prompts = self.open_page(IDD_REGISTER_USER, ["wait IDC_REGISTERED_OWNER", "read IDC_REGISTERED_OWNER",
                                                               "read IDC_REGISTERED_ORGANIZATION", "shot register-user",
                                                               "click IDC_NEXT"])
        finally:
            owner("", "")
        self.assertEqual((code, prompts), (IDC_NEXT, []))
        self.assertIn(f"READ\t{IDC_REGISTERED_OWNER}\tAda Quill", RIG.steps_log)
        self.assertIn(f"READ\t{IDC_REGISTERED_ORGANIZATION}\tQuill & Daughters", RIG.steps_log)
        self.assertIn("after owner=Ada Quill|Quill & Daughters", RIG.trace())
        self.keep_shots("spare-user")

    def test_cancelled_maintenance_page_still_hands_back_its_choice(self):
        # The maintenance road sets the mode from that choice whatever the
        # page's result: repair picked, then cancelled, is mode 2.
        self.install()
        exit_text = ("After exiting the installation and maintenance program of Vorlane 2025, you will not be able "
                     "to continue executing this program. Are you sure to exit?")
        for picks, choice in ((["click IDC_REPAIR"], 1), ([], 2)):
            with self.subTest(choice=choice):
                steps = ["wait IDC_CHOICE_MODIFY_TITLE", *picks, "click IDCANCEL"]
                code, prompts = self.open_page(IDD_MAINTENANCE, steps, answers=["ok"])
                self.assertEqual((code, prompts), (IDCANCEL, [(exit_text, "OK|Cancel", "ok")]))
                self.assertIn(f"choice={choice}", RIG.trace())

    def test_start_copy_and_completion_error_end_with_their_buttons(self):
        RIG.make_dist()
        code, prompts = self.open_page(IDD_START_COPY, ["wait IDC_NEXT", "shot start-copy", "click IDC_BACK"])
        self.assertEqual((code, prompts), (IDC_BACK, []))
        self.keep_shots("spare-copy")
        code, prompts = self.open_page(IDD_START_COPY, ["wait IDC_NEXT", "click IDC_NEXT"])
        self.assertEqual((code, prompts), (IDC_NEXT, []))
        code, prompts = self.open_page(IDD_COMPLETE_ERROR, ["wait IDC_NEXT", "shot completion-error", "click IDC_NEXT"])
        self.assertEqual((code, prompts), (IDC_NEXT, []))
        self.keep_shots("spare-error")
        code, prompts = self.open_page(IDD_COMPLETE_ERROR, ["wait IDC_NEXT", "click IDCANCEL"])
        self.assertEqual((code, prompts), (IDCANCEL, []))



class PageServer(LocalServer):
    """Local web server of the information page: records each page request
    with its headers."""

    def __init__(self):
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append({"path": self.path, "headers": self.headers.items()})
                body = b"<html><body><h1>Welcome to Vorlane 2025</h1></body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.start(Handler)


# The HTML page dialog's browser window, which the dialog makes itself.
HTML_DIALOG_BROWSER = 0xE900


class Browser(PageTestCase):
    """The information page after an install and the HTML page dialog of the
    licence page. Wine here has no HTML engine: the browser control comes up
    and requests its page, but shows nothing and loads no document."""

    def test_information_page_after_an_install(self):
        service, pages = AdService(), PageServer()
        self.addCleanup(service.stop)
        self.addCleanup(pages.stop)
        service.replies.append((200, json.dumps({"code": "0", "rs": [{"targetUrl": pages.base + "/landing"}]})
                                .encode()))
        RIG.make_dist(server=service.base)
        code, prompts = self.walk([
            "wait IDC_INSTALL", "click IDC_AGREE", "click IDC_INSTALL",
            "wait IDC_WORKSPACE_2D", "click IDC_NEXT",
            "wait IDC_EMAIL", "click IDOK",
            "wait IDC_FINISH_TITLE", "click IDC_NEXT",
            "wait IDC_INFO_BROWSER", "shot information-page",
            "key IDC_INFO_BROWSER enter",
            "wait IDC_INFO_BROWSER",                # Enter leaves the page open
            "key IDC_INFO_BROWSER escape",
            "gone IDC_INFO_BROWSER",
        ])
        self.assertEqual((code, prompts), (EXIT_DONE, []))
        self.assertEqual(len(service.requests), 1)
        self.assertTrue(pages.requests, "the browser asked for no page")
        for request in pages.requests:
            self.assertEqual(request["path"], "/landing?clientType=DF_Vorlane&channelNo=zh_cn&clientVersion=25.4")
            headers = [(name.lower(), value) for name, value in request["headers"]]
            self.assertIn(("user-agent", "Vorlane Drovik"), headers)
            # the browser's own headers arrive whole, not run into ours
            self.assertEqual([name for name, _ in headers if name == "user-agent"], ["user-agent"])
            self.assertIn("accept-encoding", [name for name, _ in headers])
        self.assertEqual(self.keep_shots("browser"), ["information-page"])

    def test_requirements_dialog_from_the_licence_page(self):
        RIG.make_dist()
        code, prompts = RIG.drive(roadtest(), env={"VORL_PAGES": f"welcome={IDC_LICENSE_LINK};license=real"},
                                  steps=["wait IDC_SYSTEM_REQUIRE", "shot licence", "style IDC_SYSTEM_REQUIRE",
                                         "place IDC_LICENSE_FRAME", "click IDC_SYSTEM_REQUIRE",
                                         f"wait {HTML_DIALOG_BROWSER}", "shot requirements",
                                         f"key {HTML_DIALOG_BROWSER} escape", f"gone {HTML_DIALOG_BROWSER}",
                                         "wait IDC_SYSTEM_REQUIRE", "click IDCANCEL", "gone IDC_SYSTEM_REQUIRE"])
        self.assertNotIn("STEPS-LEFT", "\n".join(RIG.steps_log))
        self.assertEqual(code, EXIT_DONE)
        # Cancel ends the page at once; it asks nothing.
        self.assertEqual(prompts, [])
        self.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})
        # A plain dialog on top of the others, not a see-through page on the
        # background window; the licence frame covers all of it.
        self.assertEqual(self.logged("STYLE")[IDC_SYSTEM_REQUIRE][1:], ["0", "topmost"])
        frame, page = self.places()[IDC_LICENSE_FRAME]
        self.assertEqual(frame, (0, 0, page[2] - page[0], page[3] - page[1]))
        self.assertCountEqual(self.keep_shots("browser"), ["licence", "requirements"])

    def test_licence_page_is_locked_under_its_prompts(self):
        # Next asks first on a folder that holds files (a box over the page);
        # on a drive whose free space cannot be read, the space check tells
        # so the engine's way (the page hears of the box by message). While
        # either asks, a click on Back does nothing, and the page is still
        # there after it.
        cases = [("licence-under-prompt", TARGET,
                  TARGET + " is not empty. Are you sure you want to install to this position?", "cancel"),
                 ("licence-under-disk-space-prompt", "Q:\\Vorlane 2025", DISK_SPACE_UNKNOWN, "ok")]
        for shot, target, text, answer in cases:
            with self.subTest(shot):
                RIG.reset()
                RIG.make_dist(target=target)
                if target == TARGET:
                    RIG.wine.host(TARGET).mkdir(parents=True, exist_ok=True)
                    RIG.wine.host(TARGET + "\\keep.txt").write_text("x")
                code, prompts = RIG.drive(roadtest(), answers=["hold"],
                                          env={"VORL_PAGES": f"welcome={IDC_LICENSE_LINK};license=real"},
                                          steps=["wait IDC_SYSTEM_REQUIRE", "click IDC_LICENSE_AGREE",
                                                 "click IDC_NEXT", "prompts 1",
                                                 "mouse IDC_BACK", f"shot {shot}", f"answer {answer}",
                                                 "wait IDC_SYSTEM_REQUIRE", "click IDCANCEL",
                                                 "gone IDC_SYSTEM_REQUIRE"])
                self.assertNotIn("STEPS-LEFT", "\n".join(RIG.steps_log))
                self.assertEqual(code, EXIT_DONE)
                self.assertEqual([(p.text, p.answer) for p in prompts], [(text, "hold")])
                self.assertEqual(RIG.trace(), [f"PAGE welcome {IDC_LICENSE_LINK}", "PAGE license real"])
                self.assertEqual(RIG.registry("HKLM", SETUP_KEY), {})
                self.keep_shots("licence-locked")


GROUPS = {"browser": Browser, "maintenance": Maintenance, "silent": Silent, "roads": Roads, "startup": Startup, "advertising": Advertising, "wizard": Wizard}
GROUPS["spare"] = SparePages
GROUPS["win32"] = Win32Windows
GROUPS["badinput"] = BadInput


def main():
    global ARGS, RIG
    parser = argparse.ArgumentParser()
    parser.add_argument("--group", required=True, choices=sorted(GROUPS))
    parser.add_argument("--bin", required=True, type=Path)
    parser.add_argument("--msi", required=True, type=Path)
    parser.add_argument("--prefix", required=True, type=Path)
    parser.add_argument("--shots", type=Path, default=None, help="folder for the screenshots of the pages")
    parser.add_argument("--fresh", action="store_true", help="make the Wine prefix anew before the group")
    parser.add_argument("tests", nargs="*", help="names of single tests to run")
    ARGS = parser.parse_args()
    if ARGS.shots is None:
        ARGS.shots = ARGS.prefix.parent / "screenshots"
    wine = Wine(ARGS.prefix)
    if ARGS.fresh:
        wine.stop()
        shutil.rmtree(ARGS.prefix, ignore_errors=True)
    wine.prepare()
    RIG = Rig(wine, ARGS.bin, ARGS.msi)
    RIG.install_tools()
    try:
        loader = unittest.TestLoader()
        suite = (unittest.TestSuite(GROUPS[ARGS.group](name) for name in ARGS.tests) if ARGS.tests
                 else loader.loadTestsFromTestCase(GROUPS[ARGS.group]))
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
        # A test counts once, however many of its sub-tests failed.
        failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
        print(f"{result.testsRun - failed} passed, {failed} failed")
        return 0 if result.wasSuccessful() else 1
    finally:
        if not os.environ.get("VORL_E2E_KEEP"):
            RIG.reset()
        wine.stop()


if __name__ == "__main__":
    sys.exit(main())

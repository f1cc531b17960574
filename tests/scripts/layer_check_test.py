#!/usr/bin/env python3
"""The layer check passes on the tree as it is and fails on each planted wrong include."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CHECK = SOURCE / "scripts" / "check_layers.py"

# (what is planted, file, line added, text the report must contain)
CASES = [
    ("link includes a face", "src/link/frame.cpp", '#include "faces/desktop/logo.h"',
     "`faces/desktop`"),
    ("link includes the station", "src/link/measurement.cpp", '#include "station/face.h"',
     "`station`"),
    ("files include the touch face", "src/files/ini.cpp", '#include "faces/touch/touch_rules.h"',
     "`faces/touch`"),
    ("the shared face code includes the touch face", "src/faces/common/bar_graph.cpp",
     '#include "faces/touch/touch_loops.h"', "`faces/touch`"),
    ("the measurement rules include the platform", "src/measure/units.cpp",
     '#include "platform/platform_system.h"', "`platform`"),
    ("the measurement rules include a record", "src/measure/thresholds.cpp",
     '#include "core/records.h"', "`core`"),
    ("the tool takes a rule from the desktop drawing", "src/cli/record.cpp",
     '#include "faces/common/bar_graph.h"', "`faces/common`"),
    ("the publisher takes a rule from the desktop drawing", "src/publish/plant_publisher.cpp",
     '#include "faces/common/trend_graph.h"', "`faces/common`"),
    ("core includes the link", "src/core/records.cpp", '#include "link/frame.h"', "`link`"),
    ("the platform includes core", "src/platform/layout.cpp", '#include "core/records.h"',
     "`core`"),
    ("the sensor includes the platform", "sensor/sensor_pair.cpp",
     '#include "platform/platform.h"', "`platform`"),
    ("the link includes the whole provider interface", "src/link/frame.cpp",
     '#include "platform/platform.h"', "role headers"),
    ("the report includes a face", "src/report/report_model.cpp",
     '#include "station/callbacks.h"', "`station`"),
    ("the PDF printer includes the report", "src/platform/pdf/pdf_writer.cpp",
     '#include "report/report_model.h"', "`report`"),
    ("one face includes the other", "src/faces/desktop/logo.cpp",
     '#include "faces/touch/touch_rules.h"', "`faces/touch`"),
    ("the touch face includes the desktop face", "src/faces/touch/touch_rules.cpp",
     '#include "faces/desktop/logo.h"', "`faces/desktop`"),
    ("core includes the shared face code", "src/core/records.cpp",
     '#include "faces/common/twins.h"', "`faces/common`"),
    ("the measurement rules include a face", "src/measure/units.cpp",
     '#include "faces/common/bar_graph.h"', "`faces/common`"),
    ("the report takes the statistics from the strip", "src/report/report_sources.cpp",
     '#include "faces/common/statistics_strip.h"', "`faces/common`"),
    ("the publisher includes the touch face", "src/publish/payloads.cpp",
     '#include "faces/touch/touch_rules.h"', "`faces/touch`"),
    ("the link opens a dialog", "src/link/parameter_transfer.cpp",
     '#include "platform/platform_dialogs.h"', "opens a dialog"),
    ("the files open a dialog", "src/files/calibration_file.cpp",
     '#include "platform/platform_dialogs.h"', "opens a dialog"),
    ("the report draws on a panel", "src/report/report_sources.cpp",
     '#include "platform/platform_panels.h"', "nothing draws"),
    ("a header outside its layer without a folder", "src/link/frame.h", '#include "logo.h"',
     "not in its own layer"),
    # System calls outside the platform.
    ("the files sync a descriptor themselves", "src/files/ini.cpp",
     "static int Sync(int fd) { return fsync(fd); }", "fsync()"),
    ("the files follow a link themselves", "src/files/recorder_file.cpp",
     "static long L(const char* p, char* b) { return ::readlink(p, b, 1); }", "readlink()"),
    ("the command-line tool opens a descriptor", "src/cli/session.cpp",
     "static int O(const char* p) { return ::open(p, 0); }", "::open()"),
    ("the publisher includes a POSIX header", "src/publish/mqtt_settings.cpp",
     "#include <sys/stat.h>", "<sys/stat.h>"),
    ("the station includes the Windows header", "src/station/startup.cpp",
     "#include <windows.h>", "<windows.h>"),
]

# Arrows no README can allow: the README is planted to allow the include as well.
# (what is planted, README, layer it allows, file, line added)
NEVER_CASES = [
    ("the measurement rules allowed the platform", "src/measure/README.md", "platform",
     "src/measure/units.cpp", '#include "platform/platform_system.h"'),
    ("the tool allowed the shared face code", "src/cli/README.md", "faces/common",
     "src/cli/record.cpp", '#include "faces/common/bar_graph.h"'),
    ("the publisher allowed the desktop face", "src/publish/README.md", "faces/desktop",
     "src/publish/plant_publisher.cpp", '#include "faces/desktop/logo.h"'),
    ("the desktop face allowed the touch face", "src/faces/desktop/README.md", "faces/touch",
     "src/faces/desktop/mode_selectors.cpp", '#include "faces/touch/touch_loops.h"'),
    ("the touch face allowed the desktop face", "src/faces/touch/README.md", "faces/desktop",
     "src/faces/touch/touch_loops.cpp", '#include "faces/desktop/mode_selectors.h"'),
    ("the link allowed the shared face code", "src/link/README.md", "faces/common",
     "src/link/run_loop.cpp", '#include "faces/common/run_control.h"'),
    ("the files allowed the shared face code", "src/files/README.md", "faces/common",
     "src/files/settings_file.cpp", '#include "faces/common/app_settings.h"'),
    ("core allowed the shared face code", "src/core/README.md", "faces/common",
     "src/core/records.cpp", '#include "faces/common/twins.h"'),
    ("the report allowed the shared face code", "src/report/README.md", "faces/common",
     "src/report/report_sources.cpp", '#include "faces/common/statistics_strip.h"'),
]

# Planted text that names such calls without making one: it must pass.
PASSES = [
    ("a member named like a call, a comment and a string", "src/files/ini.cpp",
     '// fsync() and ::open() in words\n'
     'static void W(std::FILE* f, std::string& s) { s = "::write(x)"; (void)f; }\n'
     'struct Out { int write(int n) { return n; } int stat(int n) { return n; } };\n'
     'static int U(Out& o, Out* p) { return o.write(1) + p->stat(2); }'),
]


def copy_tree(dest):
    for part in ("src", "sensor", "scripts"):
        shutil.copytree(SOURCE / part, dest / part)


def run(root):
    return subprocess.run([sys.executable, str(CHECK), "--root", str(root)],
                          capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        clean = pathlib.Path(tmp) / "clean"
        copy_tree(clean)
        result = run(clean)
        if result.returncode != 0:
            failures.append(f"clean tree rejected:\n{result.stderr}")

        for name, path, line, expected in CASES:
            root = pathlib.Path(tmp) / name.replace(" ", "-")
            copy_tree(root)
            target = root / path
            target.write_text(line + "\n" + target.read_text(encoding="utf-8"), encoding="utf-8")
            result = run(root)
            if result.returncode == 0:
                failures.append(f"{name}: not caught")
            elif path not in result.stderr or expected not in result.stderr:
                failures.append(f"{name}: report does not name {path} and {expected}:\n"
                                f"{result.stderr}")

        for name, readme, layer, path, line in NEVER_CASES:
            root = pathlib.Path(tmp) / name.replace(" ", "-")
            copy_tree(root)
            notes = root / readme
            text = notes.read_text(encoding="utf-8")
            assert "May depend on:" in text, readme
            notes.write_text(text.replace("May depend on:", f"May depend on: `{layer}`,", 1),
                             encoding="utf-8")
            target = root / path
            target.write_text(line + "\n" + target.read_text(encoding="utf-8"), encoding="utf-8")
            result = run(root)
            if result.returncode == 0:
                failures.append(f"{name}: not caught")
            elif f"{path}: includes" not in result.stderr or f"{readme}: allows `{layer}`" \
                    not in result.stderr or "may never" not in result.stderr:
                failures.append(f"{name}: report does not refuse {path} and {readme}:\n"
                                f"{result.stderr}")

        for name, path, text in PASSES:
            root = pathlib.Path(tmp) / name.replace(" ", "-").replace(",", "")
            copy_tree(root)
            target = root / path
            target.write_text(target.read_text(encoding="utf-8") + "\n" + text + "\n",
                              encoding="utf-8")
            result = run(root)
            if result.returncode != 0:
                failures.append(f"{name}: rejected:\n{result.stderr}")

        # A new folder of code must say what it may use.
        root = pathlib.Path(tmp) / "no-readme"
        copy_tree(root)
        (root / "src" / "newpart").mkdir()
        (root / "src" / "newpart" / "main.cpp").write_text('#include "link/frame.h"\n')
        result = run(root)
        if result.returncode == 0 or "src/newpart" not in result.stderr:
            failures.append(f"folder without README: not caught:\n{result.stderr}")

    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(CASES) + len(NEVER_CASES) + len(PASSES) + 2} cases, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

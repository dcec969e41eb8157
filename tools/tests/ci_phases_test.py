#!/usr/bin/env python3
"""tools/test and tools/fuzz over a copy of the scripts in which every tool they
call (set-up, generators, cmake, ctest, the fuzz targets) is a stand-in that
records what it was asked and sleeps for the seconds a fuzz target was given:
the fuzz phase keeps its length with twice the targets, each phase's time is
printed, the ctest summary stays the last line, and a failing phase fails."""
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUDGET = 4
JOBS = 2

CTEST = """#!/bin/sh
echo "Test project stand-in"
if [ -n "$FAIL_CTEST" ]; then
  echo "50% tests passed, 1 tests failed out of 2"
  exit 8
fi
echo "100% tests passed, 0 tests failed out of 2"
echo ""
echo "Total Test time (real) =   0.01 sec"
"""

FUZZ_TARGET = """#!/bin/sh
for arg; do
  case $arg in -max_total_time=*) seconds=${arg#-max_total_time=} ;; esac
done
echo "$(basename "$0") $seconds" >>"$RECORD"
sleep "$seconds"
echo "stat::number_of_executed_units: 7"
echo "cov: 3 ft: 3"
case $(basename "$0") in nimbo_fuzz_$FAIL_TARGET) echo "==1==ERROR: AddressSanitizer: planted"; exit 1 ;; esac
exit 0
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class CiPhasesTest(unittest.TestCase):
    def make_tree(self, targets):
        tree = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tree)
        os.makedirs(os.path.join(tree, "tools"))
        for script in ("test", "fuzz"):
            shutil.copy(os.path.join(ROOT, "tools", script), os.path.join(tree, "tools", script))
        write(os.path.join(tree, "tools", "setup"), "#!/bin/sh\nexit 0\n")
        write(os.path.join(tree, "tools", "check_includes"), "#!/bin/sh\nexit 0\n")
        for name in os.listdir(os.path.join(ROOT, "tools")):
            if name.startswith("gen_") and name.endswith(".py"):
                write(os.path.join(tree, "tools", name), "import sys\nsys.exit(0)\n")
        write(os.path.join(tree, "build", "test", "tools", "script_library", "gen_script_library"),
              "#!/bin/sh\nexit 0\n")
        write(os.path.join(tree, "bin", "cmake"), "#!/bin/sh\nexit 0\n")
        write(os.path.join(tree, "bin", "ctest"), CTEST)
        write(os.path.join(tree, "fuzz", "driver_main.cpp"), "")
        for i in range(targets):
            write(os.path.join(tree, "fuzz", f"t{i}.cpp"), "")
            write(os.path.join(tree, "build", "fuzz", "fuzz", f"nimbo_fuzz_t{i}"), FUZZ_TARGET)
        return tree

    def run_tests(self, tree, **env):
        record = os.path.join(tree, "record")
        full_env = dict(os.environ, PATH=os.path.join(tree, "bin") + os.pathsep + os.environ["PATH"],
                        RECORD=record, NIMBO_FUZZ_BUDGET=str(BUDGET), NIMBO_FUZZ_JOBS=str(JOBS),
                        FAIL_CTEST="", FAIL_TARGET="none")
        full_env.update(env)
        begun = time.monotonic()
        done = subprocess.run([os.path.join(tree, "tools", "test")], capture_output=True, text=True,
                              env=full_env, timeout=120)
        wall = time.monotonic() - begun
        given = {}
        if os.path.exists(record):
            with open(record) as f:
                for line in f:
                    name, seconds = line.split()
                    given[name] = int(seconds)
        return done, wall, given

    def phase_times(self, output):
        block = output.split("phase times:\n", 1)
        self.assertEqual(len(block), 2, output)
        return {m.group(1): int(m.group(2)) for m in re.finditer(r"^  (\S+) +(\d+) s", block[1], re.M)}

    def test_fuzz_phase_keeps_its_length_with_twice_the_targets(self):
        for targets in (4, 8):
            with self.subTest(targets=targets):
                done, wall, given = self.run_tests(self.make_tree(targets))
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(len(given), targets)
                # Every target runs, none beyond its share of the budget.
                self.assertTrue(all(s >= 1 for s in given.values()), given)
                self.assertLessEqual(sum(given.values()), BUDGET * JOBS)
                self.assertGreaterEqual(sum(given.values()), BUDGET * JOBS // 2)
                times = self.phase_times(done.stdout)
                self.assertEqual(list(times), ["set-up", "generators", "build", "tests", "tsan", "fuzz", "total"])
                # The targets share the budget side by side: the phase lasts about the
                # budget, well short of the given seconds run one after another (a
                # loaded machine adds some seconds of its own).
                self.assertGreaterEqual(times["fuzz"], BUDGET - 1)
                self.assertLess(times["fuzz"], BUDGET * JOBS)
                self.assertLess(wall, BUDGET * JOBS + 30)
                self.assertEqual(done.stdout.rstrip("\n").rsplit("\n", 1)[-1],
                                 "100% tests passed, 0 tests failed out of 2")

    def test_a_failing_phase_fails_the_run_and_still_prints_the_times(self):
        cases = [
            ("tests", dict(FAIL_CTEST="1"), "50% tests passed, 1 tests failed out of 2"),
            ("fuzz", dict(FAIL_TARGET="t1"), "100% tests passed, 0 tests failed out of 2"),
        ]
        for phase, env, last in cases:
            with self.subTest(phase=phase):
                done, _, given = self.run_tests(self.make_tree(4), **env)
                self.assertNotEqual(done.returncode, 0, done.stdout)
                self.assertRegex(done.stdout, rf"\n  {phase} +\d+ s  FAILED\n")
                self.assertEqual(done.stdout.rstrip("\n").rsplit("\n", 1)[-1], last)
                if phase == "tests":
                    self.assertEqual(given, {})
                else:
                    self.assertIn("fuzz t1: FAILED", done.stdout)


if __name__ == "__main__":
    unittest.main()

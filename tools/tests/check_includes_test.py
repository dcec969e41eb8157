#!/usr/bin/env python3
"""tools/check_includes over a copy of this tree, with an include planted that
climbs the library order: the copy as it is passes, each planted one fails."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "check_includes")
KEPT = (".h", ".cpp", ".c", ".inc", "CMakeLists.txt")


class CheckIncludesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                                capture_output=True, text=True, check=True).stdout.split("\n")
        for path in listed:
            if path.endswith(KEPT) and os.path.isfile(os.path.join(ROOT, path)):
                target = os.path.join(cls.tmp.name, path)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(os.path.join(ROOT, path), target)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def check(self):
        return subprocess.run([TOOL, "--root", self.tmp.name], capture_output=True, text=True)

    def plant(self, path, text):
        """Appends text to path in the copy; gives a function that undoes it."""
        full = pathlib.Path(self.tmp.name, path)
        before = full.read_text()
        full.write_text(before + text)
        return lambda: full.write_text(before)

    def test_the_tree_as_it_is_passes(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_include_of_a_library_not_depended_on_fails(self):
        # core/file stands below core/mail and does not link it.
        undo = self.plant("core/file/core_file.cpp", '#include "core/mail/mime_display.h"\n')
        try:
            result = self.check()
        finally:
            undo()
        self.assertEqual(result.returncode, 1)
        self.assertIn("core/file/core_file.cpp", result.stdout)
        self.assertIn("core/file does not depend on core/mail", result.stdout)

    def test_an_include_that_climbs_the_order_fails_even_when_linked(self):
        # Linking the higher library does not make the include right.
        undo_link = self.plant("core/file/CMakeLists.txt", "nimbo_area(file DEPS nimbo_mail nimbo_port nimbo_base)\n")
        undo_include = self.plant("core/file/core_file.cpp", '#include "core/mail/mime_display.h"\n')
        try:
            result = self.check()
        finally:
            undo_include()
            undo_link()
        self.assertEqual(result.returncode, 1)
        self.assertIn("core/mail stands above core/file", result.stdout)

    def test_script_includes_nothing_but_base(self):
        undo = self.plant("core/script/script_heap.cpp", '#include "core/file/core_file.h"\n')
        try:
            result = self.check()
        finally:
            undo()
        self.assertEqual(result.returncode, 1)
        self.assertIn("core/script/script_heap.cpp", result.stdout)


if __name__ == "__main__":
    unittest.main()

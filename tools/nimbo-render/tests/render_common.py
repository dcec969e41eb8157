"""Runs nimbo-render as the render tests do: deterministic unless asked
otherwise (fixed clock, no scripts), in a folder of the caller's."""
import os
import subprocess

DETERMINISTIC = ["--fixed-clock", "--no-scripts"]
# What a sanitizer or the core writes when something went wrong.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer",
                   "ERROR: LeakSanitizer")


def render(tool, url, out, extra=(), timeout_ms=60000):
    """(exit status, stderr text) of one run."""
    argv = [tool, "--timeout", str(timeout_ms)] + DETERMINISTIC + list(extra) + [url, out]
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                          timeout=timeout_ms / 1000 + 30)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def sanitizer_report(errors):
    return next((line for line in errors.splitlines() if any(m in line for m in SANITIZER_MARKS)),
                None)


def file_url(path):
    return "file://" + os.path.abspath(path)

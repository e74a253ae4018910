#!/usr/bin/python3
"""Runs the examples of Markdown documents against the real programs of a build.

Every fenced code block of a document carries a marker on the line before it that says what
the block is and how to check it:

    <!-- example: sh -->               commands: run with bash, each must succeed
    <!-- example: sh status=1 -->      ... and the last one ends with this status
    <!-- example: output -->           what the command block before it prints (stdout and
                                       stderr, without the bell character); "..." alone on a
                                       line stands for any lines, "..." in a line for any text
    <!-- example: runs -->             commands that keep running: started, and counted as
                                       working once the output block after them has been
                                       printed (its lines in that order, among others) or,
                                       without one, once they ran for two seconds; then ended
                                       with SIGTERM
    <!-- example: runs windows=2 -->   ... once two Zelkora windows are open as well
    <!-- example: runs each -->        ... each line on its own, one after the other
    <!-- example: monitor COMMAND -->  a monitor session: COMMAND is started in a window, End
                                       opens the monitor, each ": " line is typed and the lines
                                       after it are what the monitor answers
    <!-- example: file NAME -->        the block is a file that later blocks use
    <!-- example: same-as PATH -->     the block shows the repository's file PATH as it is
    <!-- example: skip REASON -->      not run, for the reason given

The examples of one document run in order, in a fresh directory that holds `build` (the build
tree) and links to the top-level entries of the source tree, with HOME a fresh directory of
its own, under a virtual X server (Xvfb).

    examples.py --build BUILD --source SOURCE DOCUMENT...
    examples.py --self-test SOURCE      the checker against its fixtures (tests/docs/fixtures)
"""

import argparse
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MARKER = re.compile(r"^\s*<!--\s*example:\s*(\S+)\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)(```|~~~)")
KINDS = {"sh", "output", "runs", "monitor", "file", "same-as", "skip"}
WAIT = 60  # seconds for anything an example waits for: generous on a loaded machine
# Windows are found by their class: once the TI libraries have set the locale, the window's
# WM_NAME no longer reads as text to xdotool's search by name.
WINDOW_CLASS = "^zelkora$"
MONITOR_TITLE = "monitor active"
PROMPT = re.compile(r"(^|\n): $")


class Example:
    def __init__(self, doc, line, kind, args, body):
        self.doc, self.line, self.kind, self.args, self.body = doc, line, kind, args, body

    def where(self):
        return "%s:%d" % (self.doc, self.line)


def parse(doc, text):
    """The examples of a document, and the faults of its markers."""
    lines = text.split("\n")
    examples, faults = [], []
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        indent, mark = fence.group(1), fence.group(2)
        start = i
        body = []
        i += 1
        while i < len(lines) and not lines[i].strip().startswith(mark):
            line = lines[i]
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
            i += 1
        i += 1
        before = start - 1
        while before >= 0 and not lines[before].strip():
            before -= 1
        marker = MARKER.match(lines[before]) if before >= 0 else None
        where = "%s:%d" % (doc, start + 1)
        if not marker:
            faults.append(where + ": a code block without an example marker (<!-- example: ... -->"
                          " on the line before it; see docs/testing.md)")
            continue
        kind, args = marker.group(1), marker.group(2)
        if kind not in KINDS:
            faults.append(where + ": no such kind of example: " + kind)
            continue
        if kind == "skip" and not args:
            faults.append(where + ": a skipped example needs its reason")
            continue
        if kind in ("file", "same-as", "monitor") and not args:
            faults.append(where + ": " + kind + " needs its argument")
            continue
        examples.append(Example(doc, start + 1, kind, args, "\n".join(body)))
    return examples, faults


def line_matches(expected, actual):
    if "..." not in expected:
        return expected == actual
    parts = [re.escape(p) for p in expected.split("...")]
    return re.fullmatch(".*".join(parts), actual) is not None


def lines_match(expected, actual):
    """Whole lists of lines; an expected line "..." matches any number of lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(lines_match(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and line_matches(expected[0], actual[0]) and lines_match(expected[1:], actual[1:])


def lines_appear(expected, actual):
    """The expected lines among the actual ones, in that order."""
    k = 0
    for line in actual:
        if k < len(expected) and line_matches(expected[k], line):
            k += 1
    return k == len(expected)


def trimmed(text):
    lines = text.split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    return [l.rstrip() for l in lines]


# --- the virtual X server and its windows ------------------------------------------------------

class Display:
    def __init__(self):
        self.proc = None
        self.name = None

    def start(self):
        if self.proc:
            return
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            raise Failure("Xvfb and xdotool are needed (scripts/setup.sh installs them)")
        # Xvfb looks for a free display among those it finds unlocked; with many servers
        # starting at once on a busy machine it can lose every race and give up: it is started
        # again.
        for attempt in range(1, 6):
            if self.start_once():
                return
            time.sleep(0.1 * attempt)
        raise Failure("Xvfb did not start")

    def start_once(self):
        # -noreset: the server stays as it is when an example's last window closes, so that the
        # next example never finds it in the middle of a reset.
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-noreset", "-nolisten",
             "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + WAIT
        while not number.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([read], [], [], 1)
            if ready:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read)
        if not number.strip():
            self.proc.kill()
            self.proc.wait()
            self.proc = None
            return False
        self.name = ":" + number.decode().strip()
        return True

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()

    def windows(self):
        r = subprocess.run(["xdotool", "search", "--class", WINDOW_CLASS], env=self.env(),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return r.stdout.split()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WAIT)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env


class Failure(Exception):
    pass


def wait_for(condition, what, seconds=WAIT):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise Failure("waited %d s for %s" % (seconds, what))


# --- running a document ---------------------------------------------------------------------------

class Runner:
    def __init__(self, build, source, display):
        build, source = os.path.abspath(build), os.path.abspath(source)
        self.build, self.source, self.display = build, source, display
        self.work = tempfile.mkdtemp(prefix="zelkora-examples-")
        os.symlink(build, os.path.join(self.work, "build"))
        for entry in os.listdir(source):
            if entry in ("build", "home", ".git") or entry.startswith("build-"):
                continue
            os.symlink(os.path.join(source, entry), os.path.join(self.work, entry))
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home)
        self.last = None  # the command example before an output block, and what it printed

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def env(self):
        env = self.display.env() if self.display.name else dict(os.environ)
        env["HOME"] = self.home
        env["SDL_AUDIODRIVER"] = "dummy"
        env.pop("ZELKORA_VIDEO", None)
        return env

    def run(self, ex, following):
        if ex.kind in ("sh", "runs"):
            self.last = (ex, None)  # a command that fails leaves its output block unchecked
        getattr(self, "run_" + ex.kind.replace("-", "_"))(ex, following)

    def run_skip(self, ex, following):
        pass

    def run_file(self, ex, following):
        path = os.path.join(self.work, ex.args)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # The source tree's entries are links: a file written through one would land in it.
        if not os.path.realpath(path).startswith(os.path.realpath(self.work) + os.sep):
            raise Failure(ex.args + " lies in the repository; an example's file goes beside it")
        with open(path, "w") as f:
            f.write(ex.body + "\n")

    def run_same_as(self, ex, following):
        with open(os.path.join(self.source, ex.args)) as f:
            have = f.read()
        if trimmed(have) != trimmed(ex.body):
            raise Failure("the block differs from %s:\n%s" % (ex.args, have))

    def run_sh(self, ex, following):
        want = 0
        for arg in ex.args.split():
            if arg.startswith("status="):
                want = int(arg[len("status="):])
            else:
                raise Failure("sh takes status=N, not " + arg)
        r = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", ex.body], cwd=self.work,
                           env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=10 * WAIT)
        out = r.stdout.decode(errors="replace").replace("\a", "")  # a terminal shows no bell
        if r.returncode != want:
            raise Failure("exit status %d, not %d; output:\n%s" % (r.returncode, want, out))
        self.last = (ex, out)

    def run_output(self, ex, following):
        if not self.last:
            raise Failure("an output block with no command block before it")
        command, out = self.last
        self.last = None
        if out is None or command.kind == "runs":
            return  # the command failed, or its output was checked while it ran
        if not lines_match(trimmed(ex.body), trimmed(out)):
            raise Failure("the output of %s differs; it is:\n%s" % (command.where(), out))

    def run_runs(self, ex, following):
        each, windows = False, 0
        for arg in ex.args.split():
            if arg == "each":
                each = True
            elif arg.startswith("windows="):
                windows = int(arg[len("windows="):])
            else:
                raise Failure("runs takes each and windows=N, not " + arg)
        expected = trimmed(following.body) if following and following.kind == "output" else []
        if windows:
            self.display.start()
        scripts = [l for l in ex.body.split("\n") if l.strip()] if each else [ex.body]
        out = ""
        for script in scripts:
            out += self.keep_running(script, windows, expected)
        self.last = (ex, out)

    # Starts the commands in a process group of their own and ends them once they did what
    # they show; the output, which must hold the expected lines.
    def keep_running(self, script, windows, expected):
        if windows:
            # The X server may list the windows of an ended program for a moment, and give the
            # next one the same window ids.
            wait_for(lambda: not self.display.windows(), "the windows of the last example to close")
        log = tempfile.TemporaryFile(dir=self.work)
        proc = subprocess.Popen(["bash", "-c", script], cwd=self.work, env=self.env(),
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)

        def output():
            log.seek(0)
            return log.read().decode(errors="replace").replace("\a", "")

        def ready():
            if proc.poll() is not None:
                raise Failure("ended by itself (status %d) before it was ready; output:\n%s"
                              % (proc.returncode, output()))
            if windows and len(self.display.windows()) < windows:
                return False
            return lines_appear(expected, trimmed(output()))

        try:
            if not expected and not windows:
                time.sleep(2)
            wait_for(ready, " and ".join(w for w in ["%d window(s)" % windows if windows else "",
                                                     "the output shown" if expected else ""] if w))
        except Failure as f:
            raise Failure("%s\noutput so far:\n%s" % (f, output()))
        finally:
            end_group(proc)
        return output()

    def run_monitor(self, ex, following):
        self.display.start()
        session = parse_transcript(ex.body)
        wait_for(lambda: not self.display.windows(), "the windows of the last example to close")
        proc = subprocess.Popen(shlex.split(ex.args), cwd=self.work, env=self.env(),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        out = Reader(proc.stdout)
        try:
            wait_for(lambda: self.display.windows(), "the window", WAIT)
            window = self.display.windows()[0]
            self.display.xdotool("windowfocus", "--sync", window)
            time.sleep(0.3)
            self.display.xdotool("keydown", "End")
            time.sleep(0.2)
            self.display.xdotool("keyup", "End")
            wait_for(lambda: PROMPT.search(out.text()), "the monitor's prompt after End")
            for command, expected in session:
                seen = len(out.text())
                proc.stdin.write((command + "\n").encode())
                proc.stdin.flush()
                leaves = command[:1].upper() in "QSX"

                def answered():
                    new = out.text()[seen:]
                    return proc.poll() is not None or (len(new) > 0 and PROMPT.search(new))

                if leaves:
                    wait_for(lambda: proc.poll() is not None or MONITOR_TITLE not in self.title(window),
                             "the monitor to close")
                    chunk = out.text()[seen:]
                else:
                    wait_for(answered, "the answer to " + command)
                    chunk = PROMPT.split(out.text()[seen:])[0]
                # Blank lines and the prompts of answers given on the command's line ("FILE  : ")
                # are not shown in a session.
                got = [l.rstrip() for l in chunk.split("\n") if l.strip() and not l.endswith(": ")]
                want = [l for l in expected if l.strip()]
                if not lines_match(want, got):
                    raise Failure("the monitor's answer to %r differs; it is:\n%s"
                                  % (command, "\n".join(got)))
            if proc.poll() is None and not session[-1][0][:1].upper() in "QSX":
                proc.stdin.write(b"x\n")
                proc.stdin.flush()
        finally:
            end_group(proc, grace=10)

    def title(self, window):
        r = subprocess.run(["xdotool", "getwindowname", window], env=self.display.env(),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return r.stdout


class Reader:
    """What a pipe has given so far, read without blocking."""

    def __init__(self, pipe):
        self.fd = pipe.fileno()
        os.set_blocking(self.fd, False)
        self.data = b""

    def text(self):
        try:
            while True:
                chunk = os.read(self.fd, 65536)
                if not chunk:
                    break
                self.data += chunk
        except BlockingIOError:
            pass
        return self.data.decode(errors="replace")


def parse_transcript(body):
    session = []
    for line in body.split("\n"):
        if line.startswith(": "):
            session.append((line[2:], []))
        elif not session:
            if line.strip():
                raise Failure("a monitor session begins with a command (\": ...\")")
        else:
            session[-1][1].append(line.rstrip())
    if not session:
        raise Failure("a monitor session without a command")
    return session


def end_group(proc, grace=10):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def check(doc_path, name, build, source, display, verbose=False):
    """The faults of one document: one line each."""
    with open(doc_path) as f:
        examples, faults = parse(name, f.read())
    runner = Runner(build, source, display)
    try:
        for k, ex in enumerate(examples):
            following = examples[k + 1] if k + 1 < len(examples) else None
            try:
                runner.run(ex, following)
                if verbose:
                    done = "skipped (%s)" % ex.args if ex.kind == "skip" else "ok"
                    print("%s: %s %s" % (done, ex.where(), ex.kind), flush=True)
            except Failure as f:
                faults.append("%s: %s example: %s" % (ex.where(), ex.kind, f))
            except subprocess.TimeoutExpired:
                faults.append("%s: %s example: it did not end" % (ex.where(), ex.kind))
    finally:
        runner.close()
    return faults


def self_test(source):
    """The fixtures: every example of good.md passes, and each fault of faults.md (the lines
    after a "<!-- fault -->" comment) is found, and nothing else."""
    fixtures = os.path.join(source, "tests", "docs", "fixtures")
    failed = 0
    display = Display()
    try:
        good = check(os.path.join(fixtures, "good.md"), "good.md", "/nonexistent", fixtures, display)
        for f in good:
            print("FAIL: good.md should pass: " + f)
            failed += 1
        path = os.path.join(fixtures, "faults.md")
        with open(path) as f:
            lines = f.read().split("\n")
        want = set()
        for n, line in enumerate(lines):
            if line.strip() == "<!-- fault -->":
                k = n + 1
                while not FENCE.match(lines[k]):
                    k += 1
                want.add(k + 1)
        found = check(path, "faults.md", "/nonexistent", fixtures, display)
        got = set()
        for f in found:
            got.add(int(f.split(":")[1]))
        for n in sorted(want - got):
            print("FAIL: faults.md:%d: the fault there is not found" % n)
            failed += 1
        for n in sorted(got - want):
            print("FAIL: faults.md:%d: a fault is reported where there is none" % n)
            failed += 1
        if not failed:
            print("ok: good.md passes, and the %d faults of faults.md are found" % len(want))
    finally:
        display.stop()
    return 1 if failed else 0


def main():
    p = argparse.ArgumentParser(description="Runs the examples of Markdown documents.")
    p.add_argument("--build")
    p.add_argument("--source")
    p.add_argument("--self-test", metavar="SOURCE")
    p.add_argument("documents", nargs="*")
    a = p.parse_args()
    if a.self_test:
        return self_test(a.self_test)
    display = Display()
    failed = 0
    try:
        for doc in a.documents:
            name = os.path.relpath(os.path.join(a.source, doc), a.source)
            faults = check(os.path.join(a.source, doc), name, a.build, a.source, display, True)
            for f in faults:
                print("FAIL: " + f)
            failed += len(faults)
            if not faults:
                print("ok: every example of %s" % name)
    finally:
        display.stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

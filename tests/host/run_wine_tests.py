#!/usr/bin/env python3
"""Wine tests of the Windows host program Ombla.exe.

Runs the mingw build in <build>/bin (tests/host/win) under wine, with the
test engine in place of `app` and the probe program as the outside world.
Python 3 standard library only. Meant to run on an X display of its own
(ctest starts one, see tests/host/CMakeLists.txt):

  run_wine_tests.py --bin BIN --prefix PREFIX --work DIR --make-prefix
  run_wine_tests.py --bin BIN --prefix PREFIX --work DIR --group handoff

--make-prefix makes the wine prefix (`wineboot -i`, with Mono and Gecko
switched off so no prompt appears) once per build folder: a prefix made
by the same wine with the same settings is kept, with the registry values
the cases change put back, since `wineboot -i` costs a minute on a loaded
machine. --fresh makes it anew all the same. A group runs its cases in order,
prints one line per case with its time, and exits 1 when any case failed.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

HANDOFF_TAG = "4f4d424c"
WM_FONTCHANGE = 0x001D
WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320
WM_APPCOMMAND = 0x0319
MEDIA_KEYS = {1: "back", 7: "home", 11: "next", 12: "previous", 13: "stop", 14: "toggle",
              46: "play", 47: "pause", 49: "forward", 50: "rewind"}
APPCOMMAND_VOLUME_UP = 10
PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
DESKTOP = r"HKCU\Control Panel\Desktop"
# What Ombla.exe and app.dll may import: Windows' own libraries only.
SYSTEM_DLLS = {"advapi32.dll", "dwmapi.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
               "ole32.dll", "shcore.dll", "shell32.dll", "user32.dll"}


# Every wine program runs without address-space randomisation. The loader
# of this wine is a fixed-address program without a preloader, so nothing
# reserves the fixed regions Windows programs need before the kernel places
# its randomised heap: about one start in a thousand then found the shared
# user data's address taken and exited with 1 before any of the program ran
# ("failed to map the shared user data: c0000018"), a start of Ombla.exe or
# a probe alike. Children that wine starts inherit the setting.
WINE = ["setarch", "-R", "wine"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Wine:
    def __init__(self, bin_dir, prefix, work):
        self.bin = Path(bin_dir).resolve()
        self.prefix = Path(prefix).resolve()
        self.work = Path(work).resolve()
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(self.prefix),
            # Wine's own diagnoses only (a window without a display driver, ...):
            # they reach a program's error output, which a failed start reports.
            "WINEDEBUG": "-all,err+winediag",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "LC_ALL": "C.UTF-8",  # command-line arguments cross as UTF-8
        })
        self.logs = 0
        self.outputs = 0

    def _env(self, extra):
        env = dict(self.env)
        env.update(extra or {})
        return env

    def run(self, exe, *args, env=None, timeout=30):
        """Runs a program to its end; .stdout, .returncode and .elapsed of it."""
        # Output goes through a file, not a pipe: wine's helper processes
        # (services.exe, explorer.exe) inherit the handles and outlive the
        # program, and a pipe would stay open until they end.
        with self._output_file() as out, self._output_file() as err:
            start = time.monotonic()
            p = subprocess.Popen([*WINE, str(exe), *args], env=self._env(env), stdout=out,
                                 stderr=err, stdin=subprocess.DEVNULL)
            try:
                p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                raise Failure(f"{Path(str(exe)).name} {' '.join(args)[:80]} ran over {timeout} s")
            p.elapsed = time.monotonic() - start
            out.seek(0)
            p.stdout = out.read()
            err.seek(0)
            p.stderr = err.read()
        return p

    def start(self, exe, *args, env=None, stdin=subprocess.DEVNULL):
        """Starts a program; its output file is .output."""
        out = self._output_file()
        err = self._output_file()
        p = subprocess.Popen([*WINE, str(exe), *args], env=self._env(env), stdout=out,
                             stderr=err, stdin=stdin)
        p.output = out
        p.errors = err
        return p

    def _output_file(self):
        self.outputs += 1
        return open(self.work / f"out-{self.outputs:03d}.txt", "w+b")

    def probe(self, *args, ok=True, env=None):
        p = self.run(self.bin / "ombla_probe.exe", *[str(a) for a in args], env=env)
        out = p.stdout.decode("utf-8", "replace").strip().splitlines()
        result = json.loads(out[-1]) if out else {}
        if ok:
            check(p.returncode == 0, f"probe {' '.join(map(str, args))}: {result} "
                  f"(exit {p.returncode} after {p.elapsed:.2f} s, "
                  f"{p.stderr.decode('utf-8', 'replace').strip()[:300]})")
        return result

    def hold(self, *args):
        """A probe holding something (see Held)."""
        return Held(self, *args)

    def reg_set(self, key, name, value):
        p = self.run("reg", "add", key, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f")
        check(p.returncode == 0, f"reg add {key} {name}")

    def reg_delete(self, key, name):
        self.run("reg", "delete", key, "/v", name, "/f")  # absent is fine

    def new_log(self, name):
        self.logs += 1
        path = self.work / f"{self.logs:02d}-{name}.jsonl"
        if path.exists():
            path.unlink()
        return path

    def winepath(self, path):
        # Z: is the root of the Unix file system in every prefix.
        return "Z:" + str(path).replace("/", "\\")


def events(path, kind=None):
    if not Path(path).exists():
        return []
    out = []
    # The engine may be writing a line right now: one without its newline
    # yet is left for the next read.
    for line in Path(path).read_text(encoding="utf-8").split("\n")[:-1]:
        if line.strip():
            e = json.loads(line)
            if kind is None or e.get("ev") == kind:
                out.append(e)
    return out


def wait_for(what, predicate, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Held:
    """A probe that holds (the clipboard, a window) from its first line until
    released: leaving the block closes its input, and the probe lets go and
    ends. Holding on a timer instead would let go early on a slow machine."""

    LIMIT_MS = 60000  # only for a hold whose test went away

    def __init__(self, wine, command, *args):
        self.wine, self.command = wine, command
        self.args = [command, self.LIMIT_MS, *args]

    def __enter__(self):
        self.proc = self.wine.start(self.wine.bin / "ombla_probe.exe",
                                    *[str(a) for a in self.args], stdin=subprocess.PIPE)
        wait_for(f"probe {self.command} to hold",
                 lambda: self.lines() or self.proc.poll() is not None, 15)
        check(self.proc.poll() is None, f"probe {self.command} ended: {self.lines()}")
        return self

    def lines(self):
        return events(self.proc.output.name)

    def release(self):
        if self.proc.stdin and not self.proc.stdin.closed:
            self.proc.stdin.close()
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure(f"probe {self.command} did not let go")

    def __exit__(self, *exc):
        self.release()
        return False


class Main:
    """One running Ombla.exe with the test engine; closed (exit 0) on leaving."""

    def __init__(self, wine, name, args=(), env=None, exe=None, visible=True):
        self.wine, self.args, self.visible = wine, args, visible
        self.log = wine.new_log(name)
        self.env = {"OMBLA_TEST_LOG": str(self.log), **(env or {})}
        self.exe = exe or wine.bin / "Ombla.exe"

    # A first start under a loaded machine also starts the wineserver and
    # its desktop: far slower than the later ones.
    FIRST_FRAME_S = 60

    def __enter__(self):
        self.proc = self.wine.start(self.exe, *self.args, env=self.env)
        try:
            return self._started()
        except BaseException:
            # A start that failed never reaches __exit__: left running, it
            # would take every later start's hand-off and fail those too.
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait(timeout=15)
            raise

    def _started(self):
        if not self.visible:
            self.window = self.wine.probe("wait-window", 15000)
            return self
        # Shown means the host's frame callback has returned. WS_VISIBLE is
        # no such mark: ShowWindow sets it before it activates the window,
        # and a look in between finds a visible window that is not in front
        # yet (or has another program's window come forward and then lose
        # to the late activation).
        wait_for("the host's answer to the first frame",
                 lambda: self.events("frame_handled") or self.proc.poll() is not None,
                 self.FIRST_FRAME_S)
        if self.proc.poll() is not None:
            # How far the start got: the engine's own records, and what wine
            # or the host printed.
            seen = [e.get("ev") for e in self.events()]
            self.proc.errors.seek(0)
            said = self.proc.errors.read().decode("utf-8", "replace").strip()[-600:]
            raise Failure(f"Ombla exited with {self.proc.poll()} while starting; "
                          f"engine records {seen}; stderr {said!r}")
        self.window = self.wine.probe("find")
        check(self.window["found"] and self.window["visible"], f"not shown: {self.window}")
        return self

    def __exit__(self, kind, value, tb):
        if self.proc.poll() is None:
            self.wine.probe("close", ok=False)
            try:
                # Generous: beside a full test run the wineserver and the
                # app's shutdown can be starved for many seconds.
                code = self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                raise Failure("Ombla did not exit after WM_CLOSE")
            if kind is None:
                check(code == 0, f"Ombla exited with {code} after closing")
                check(events(self.log, "destroy"), "engine not destroyed on close")
        return False

    def events(self, kind=None):
        return events(self.log, kind)

    def engine(self, *command):
        r = self.wine.probe("engine", *command)
        check(r.get("result") == 1, f"engine command {command} not taken: {r}")

    def last_reply(self, method):
        replies = [e for e in self.events("reply") if e["method"] == method]
        check(replies, f"no reply to {method}")
        return replies[-1]["result"]

    def opened(self):
        return [e["link"] for e in self.events("open")]

    def wait_front(self, why):
        """The main window comes to the front within 5 s; else fails naming what is there."""
        r = self.wine.probe("wait-front", 5000, ok=False)
        check("error" not in r, f"{why} (in front: {r.get('last', {}).get('front')!r})")
        return r


def second_start(wine, *args, timeout=20):
    """A further start of Ombla.exe, which must exit with 0; returns (0, seconds,
    its engine log)."""
    log = wine.new_log("second")
    p = wine.run(wine.bin / "Ombla.exe", *args, env={"OMBLA_TEST_LOG": str(log)},
                 timeout=timeout)
    if p.returncode != 0:
        # Exit 1 means it found no main window to hand over to and then could
        # not open its own: how far it got and what wine said tell which step
        # failed and why.
        engine = [e.get("ev") for e in events(log)] if log.exists() else None
        said = p.stderr.decode("utf-8", "replace").strip()[-600:]
        raise Failure(f"second start (arguments of {[len(a.encode()) for a in args]} bytes) "
                      f"exited with {p.returncode} after {p.elapsed:.2f} s; its own engine's "
                      f"records {engine}; main window now {wine.probe('find', ok=False)}; "
                      f"stderr {said!r}")
    return p.returncode, p.elapsed, log


def expect_handed_over(wine, main, args, link, before=None):
    before = len(main.opened()) if before is None else before
    _, _, log = second_start(wine, *args)
    check(not log.exists(), "the second start ran an engine of its own")
    opened = main.opened()[before:]
    check(opened == ([link] if link is not None else []), f"opened {opened!r}, want {link!r}")
    check(wine.probe("find")["count"] == 1, "a second main window appeared")


# --- cases -------------------------------------------------------------------

CASES = {}


def case(group):
    def register(fn):
        CASES.setdefault(group, []).append(fn)
        return fn
    return register


@case("codec")
def golden_vectors_of_the_mingw_build(wine):
    p = wine.run(wine.bin / "codec_golden.exe")
    out = p.stdout.decode()
    check(p.returncode == 0, "mingw codec differs from the golden vectors:\n" + out)
    return out.strip().splitlines()[-1]


@case("files")
def native_file_calls_of_the_mingw_build(wine):
    # Two folders on two file systems: the build tree and a tmpfs.
    here = wine.work / "files"
    other = Path("/dev/shm") / f"ombla-files-{os.getpid()}"
    for d in (here, other):
        shutil.rmtree(d, ignore_errors=True)
        d.mkdir(parents=True)
    check(os.stat(here).st_dev != os.stat(other).st_dev, "the two folders share a volume")
    try:
        p = wine.run(wine.bin / "file_calls_cases.exe", wine.winepath(here), wine.winepath(other))
        out = p.stdout.decode(errors="replace")
        check(p.returncode == 0, "file calls failed under wine:\n" + out)
        return out.strip().splitlines()[-1]
    finally:
        shutil.rmtree(other, ignore_errors=True)


@case("handoff")
def start_arguments_reach_the_app(wine):
    # No window yet: every argument, both links included, goes to the app.
    with Main(wine, "args", ["--tv", "ombla:first", "OMBLA:second"]) as m:
        create = m.events("create")[0]
        check(create["args"] == ["--tv", "ombla:first", "OMBLA:second"], create)
        check(m.events("initial_links")[0]["links"] == [], "initialLinks is not []")


class OtherWindowInFront:
    """Another program's window, titled "Ombla" too, in front of the main window."""

    def __init__(self, wine):
        self.wine = wine

    def __enter__(self):
        self.held = self.wine.hold("foreign-window").__enter__()
        try:
            wait_for("the other window in front",
                     lambda: not self.wine.probe("find")["foreground"])
        except BaseException:
            self.held.release()  # a later case must not meet this window
            raise
        return self

    def __exit__(self, *exc):
        self.held.release()
        return False


@case("handoff")
def tv_and_link_with_a_running_window(wine):
    with Main(wine, "tv") as m, OtherWindowInFront(wine):
        _, seconds, log = second_start(wine, "--tv", "OMBLA:join?code=ABC")
        check(m.opened() == ["OMBLA:join?code=ABC"], m.opened())
        check(not log.exists(), "second start created an engine")
        check(wine.probe("find")["count"] == 1, "second window")
        m.wait_front("running window not brought to the front")
        return f"hand-off took {seconds:.2f} s"


@case("handoff")
def six_bytes_is_a_link_five_is_not(wine):
    with Main(wine, "six") as m:
        expect_handed_over(wine, m, ["ombla:"], "ombla:")
        # "ombla" is no link: a start without a link, which only raises.
        expect_handed_over(wine, m, ["ombla"], None)


@case("handoff")
def start_without_link_raises_and_exits(wine):
    # No second program while a window runs (a plain second start would open one).
    with Main(wine, "nolink") as m:
        with OtherWindowInFront(wine):
            expect_handed_over(wine, m, [], None)
            m.wait_front("running window not raised")
        expect_handed_over(wine, m, ["--kiosk"], None)


@case("handoff")
def a_replacing_start_waits_for_the_running_window(wine):
    # TV mode's "restart the app": the new copy does not hand over to the
    # old one; it opens its own window once the old one closed.
    log = wine.new_log("replacing")
    with Main(wine, "replaced") as m:
        p = wine.start(wine.bin / "Ombla.exe", "--tv",
                       env={"OMBLA_TEST_LOG": str(log), "OMBLA_RESTART_WAIT": "1"})
        check(m.opened() == [], "handed over to the program it replaces")
    try:
        wait_for("the replacing start's own window",
                 lambda: events(log, "frame_handled") or p.poll() is not None, Main.FIRST_FRAME_S)
        check(p.poll() is None, f"the replacing start exited with {p.poll()}")
        check(events(log, "create")[0]["args"] == ["--tv"], events(log, "create"))
        check(wine.probe("find")["count"] == 1, "two main windows")
    finally:
        if p.poll() is None:
            wine.probe("close", ok=False)
            p.wait(timeout=60)


@case("handoff")
def two_links_only_the_first(wine):
    with Main(wine, "two") as m:
        expect_handed_over(wine, m, ["ombla:first", "ombla:second"], "ombla:first")


@case("handoff")
def minimised_window_is_restored(wine):
    with Main(wine, "min") as m:
        check(wine.probe("minimize")["iconic"], "window did not minimise")
        expect_handed_over(wine, m, ["ombla:restore"], "ombla:restore")
        w = wine.probe("wait-restored", 5000)
        check(not w["iconic"] and w["visible"], w)


@case("handoff")
def links_of_4095_and_4096_bytes(wine):
    with Main(wine, "size") as m:
        l4095 = "ombla:" + "a" * (4095 - 6)
        expect_handed_over(wine, m, [l4095], l4095)
        check(m.events("open")[-1]["bytes"] == 4095, "not 4095 bytes")
        expect_handed_over(wine, m, [l4095 + "b"], None)  # 4096: sent, dropped


@case("handoff")
def utf8_link_crosses_intact(wine):
    link = "ombla:join?name=Zo\u00eb\U0001F600"
    with Main(wine, "utf8") as m:
        expect_handed_over(wine, m, [link], link)
        check(m.events("open")[-1]["bytes"] == len(link.encode()), "byte count")


@case("handoff")
def receiver_drops_bad_hand_off_messages(wine):
    # WM_COPYDATA sent straight to the window: only the tag with 1..4095
    # bytes of valid UTF-8 becomes `open`.
    with Main(wine, "copydata") as m:
        def send(data, tag=HANDOFF_TAG):
            return wine.probe("copydata", data.hex(), tag)["result"]
        table = [
            (b"ombla:ok", HANDOFF_TAG, 1),
            (b"ombla:" + b"x" * 4089, HANDOFF_TAG, 1),   # 4095 bytes
            (b"ombla:" + b"x" * 4090, HANDOFF_TAG, 0),   # 4096 bytes
            (b"ombla:\xff", HANDOFF_TAG, 0),             # not UTF-8
            (b"ombla:\xed\xa0\x80", HANDOFF_TAG, 0),     # encoded surrogate
            (b"ombla:\xc3", HANDOFF_TAG, 0),             # cut sequence
            (b"ombla:\xc0\xaf", HANDOFF_TAG, 0),         # overlong
            (b"", HANDOFF_TAG, 0),                       # no data
            (b"ombla:tag", "4f4d424d", 0),               # another tag
        ]
        for data, tag, want in table:
            got = send(data, tag)
            check(got == want, f"{data[:12]!r}... tag {tag}: result {got}, want {want}")
        check(m.opened() == ["ombla:ok", "ombla:" + "x" * 4089], [len(x) for x in m.opened()])


@case("handoff")
def hung_window_exit_within_limit(wine):
    # The limit runs from the link's hand-off (the message reaching the hung
    # window) to the exit; the start of the process before it, which a
    # loaded machine stretches, is no part of it.
    with wine.hold("hung-window") as hung:
        exe = wine.winepath(wine.bin / "Ombla.exe")
        log = wine.new_log("hung")
        r = wine.probe("launch", exe, "ombla:hung", env={"OMBLA_TEST_LOG": str(log)})
        check(r["exit"] == 0, f"exit {r['exit']}")
        sent = [e["sent_at"] for e in hung.lines() if "sent_at" in e]
        check(sent, "the link never reached the hung window")
        after_link = r["exit_at"] - sent[0]
        check(after_link < 3500, f"exited {after_link:.0f} ms after the link")
        check(not log.exists(), "second start created an engine")
        check(wine.probe("find")["count"] == 1, "a window was created")
        # No link: it only raises, so it must not wait out a hand-off time-out.
        # A loaded machine stretches the start-up itself, which the linked
        # start just measured up to its send.
        start_up = r["ms"] - after_link
        quick = wine.probe("launch", exe, env={"OMBLA_TEST_LOG": str(log)})
        check(quick["exit"] == 0 and quick["ms"] < max(3500, start_up + 2500) and not log.exists(),
              f"no link: {quick} (the linked start took {start_up:.0f} ms to its send)")
    return (f"exit {after_link / 1000:.2f} s after the link ({r['ms'] / 1000:.2f} s from "
            f"the start), {quick['ms'] / 1000:.2f} s without a link")


@case("handoff")
def foreign_class_titled_ombla_is_ignored(wine):
    with wine.hold("foreign-window"), Main(wine, "foreign", ["ombla:foreign"]) as m:
        check(m.events("create")[0]["args"] == ["ombla:foreign"], "link not a start argument")
        check(m.opened() == [], "link handed to the foreign window")


@case("channels")
def copy_image_png_only(wine):
    with Main(wine, "png") as m:
        m.engine("copyImage", "png")
        check(m.last_reply("copyImage") == {"kind": "success", "value": True}, "not true")
        clip = wine.probe("clipboard")
        png = m.events("call")[-1]["args"]["png"]["$bytes"]
        check(clip["png"] == png, f"PNG on the clipboard: {clip['png']}")
        check(clip["dib"] is None, "a DIB appeared")
        check(clip["open"], "host left the clipboard open")


@case("channels")
def copy_image_png_and_dib(wine):
    with Main(wine, "pngdib") as m:
        m.engine("copyImage", "png", "dib")
        check(m.last_reply("copyImage")["value"] is True, "not true")
        args = m.events("call")[-1]["args"]
        clip = wine.probe("clipboard")
        check(clip["png"] == args["png"]["$bytes"], "PNG differs")
        check(clip["dib"] == args["dib"]["$bytes"], f"DIB differs: {clip['dib']}")
        m.engine("copyImageTyped")  # the typed call `app` makes
        check(m.events("copy_image")[-1]["placed"] is True, "typed copyImage")


@case("channels")
def copy_image_without_usable_png_leaves_clipboard(wine):
    with Main(wine, "emptypng") as m:
        seq = wine.probe("clipboard-sentinel")["seq"]
        for command in (["emptypng", "dib"], ["-", "dib"], ["pngtext", "dib"]):
            m.engine("copyImage", *command)
            check(m.last_reply("copyImage") == {"kind": "success", "value": False},
                  f"{command}: not false")
        m.engine("copyImageNotAMap")
        check(m.last_reply("copyImage")["value"] is False, "non-map argument")
        clip = wine.probe("clipboard")
        check(clip["seq"] == seq, f"clipboard changed: {seq} -> {clip['seq']}")
        check(clip["text"] == "sentinel" and clip["png"] is None, clip)


@case("channels")
def copy_image_with_clipboard_held_elsewhere(wine):
    with Main(wine, "busy") as m:
        with wine.hold("clipboard-hold"):
            m.engine("copyImage", "png")
            check(m.last_reply("copyImage")["value"] is False, "true while clipboard held")
        m.engine("copyImage", "png")  # the hold has ended: the probe closed the clipboard
        check(m.last_reply("copyImage")["value"] is True, "false once released")


@case("channels")
def media_keys_while_active_and_inactive(wine):
    with Main(wine, "keys") as m:
        def press(command):
            return wine.probe("appcommand", command)["result"]
        check(press(14) == 0 and not m.events("key"), "key sent before setActive")
        m.engine("setActive", "true")
        for command, action in MEDIA_KEYS.items():
            check(press(command) == 1, f"command {command} not taken")
            check(m.events("key")[-1]["action"] == action, f"command {command}")
        shells = len(m.events("shell_appcommand"))
        check(press(APPCOMMAND_VOLUME_UP) == 0, "volume key taken")
        check(len(m.events("shell_appcommand")) == shells + 1, "volume key not passed on")
        keys = len(m.events("key"))
        # setActive(1): a number is not the boolean true, so keys switch off.
        m.engine("setActive", "1")
        check(press(14) == 0, "toggle taken while inactive")
        check(len(m.events("key")) == keys, "key sent while inactive")
        check(m.events("shell_appcommand")[-1]["cmd"] == 14, "not passed to default handling")
        for off in ("none", "text", "false"):
            m.engine("setActive", "true")
            m.engine("setActive", off)
            check(press(14) == 0, f"setActive {off} left keys on")
        check(all(r["result"] == {"kind": "success", "value": None}
                  for r in m.events("reply") if r["method"] == "setActive"), "setActive answer")


@case("channels")
def other_methods(wine):
    with Main(wine, "methods") as m:
        m.engine("setActive", "true")
        m.engine("nowPlaying")
        check(m.last_reply("nowPlaying") == {"kind": "success", "value": None}, "nowPlaying")
        check(wine.probe("appcommand", 14)["result"] == 1, "nowPlaying changed the active flag")
        m.engine("announcePeer")
        check(m.last_reply("announcePeer") == {"kind": "not_implemented"}, "announcePeer")
        m.engine("stopPeer")
        check(m.last_reply("stopPeer") == {"kind": "not_implemented"}, "stopPeer")
        m.engine("mediaKeysOther")
        check(m.last_reply("somethingElse") == {"kind": "success", "value": None}, "other key method")


@case("channels")
def engine_has_first_chance_and_font_reload(wine):
    with Main(wine, "first") as m:
        m.engine("setActive", "true")
        m.engine("claim", str(WM_APPCOMMAND))
        check(wine.probe("appcommand", 14)["result"] == 7, "engine's answer not used")
        check(not m.events("key"), "host handled a message the engine took")
        m.engine("unclaim")
        check(wine.probe("appcommand", 14)["result"] == 1, "host did not take it back")
        wine.probe("send", WM_FONTCHANGE)
        check(m.events("fonts_reloaded"), "fonts not reloaded on WM_FONTCHANGE")


@case("window")
def static_runtime_and_resources(wine):
    for f in (wine.bin / "Ombla.exe", wine.bin / "data" / "app.dll"):
        out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(f)], capture_output=True,
                             text=True, check=True).stdout
        dlls = {l.split(":", 1)[1].strip().lower() for l in out.splitlines() if "DLL Name:" in l}
        check(dlls <= SYSTEM_DLLS, f"{f.name} imports {sorted(dlls - SYSTEM_DLLS)}")
    r = wine.probe("resources", wine.winepath(wine.bin / "Ombla.exe"))
    check(r["icon101"], "no icon resource 101")
    check("<dpiAwareness" in r["manifest"] and "PerMonitorV2" in r["manifest"], "manifest")


@case("window")
def window_at_96_dpi(wine):
    wine.reg_delete(DESKTOP, "LogPixels")
    with Main(wine, "dpi96") as m:
        w = m.window
        check(w["rect"] == [10, 10, 1440, 900], w)
        check(w["view"] == w["client"], f"view {w['view']} does not fill {w['client']}")
        create = m.events("create")[0]
        check(create["dpi_awareness"] == 2, f"not per-monitor aware: {create}")
        view = m.events("view_create")[0]
        check(view["class_icon_is_101"], "class icon is not resource 101")
        check([view["width"], view["height"]] == w["client"], view)
        check(w["foreground"], f"not in front once shown (in front: {w['front']!r})")


@case("window")
def window_at_144_dpi(wine):
    wine.reg_set(DESKTOP, "LogPixels", 144)
    try:
        with Main(wine, "dpi144") as m:
            check(m.window["rect"] == [15, 15, 2160, 1350], m.window)
    finally:
        wine.reg_delete(DESKTOP, "LogPixels")


@case("window")
def dpi_change_takes_suggested_rectangle(wine):
    with Main(wine, "dpichange") as m:
        m.engine("dpichanged", "100", "120", "1000", "700")
        w = wine.probe("find")
        check(w["rect"] == [100, 120, 1000, 700], w)
        check(w["view"] == w["client"], "view not resized with the window")


@case("window")
def hidden_until_first_frame(wine):
    with Main(wine, "noframe", env={"OMBLA_TEST_ENGINE_NO_FRAME": "1"}, visible=False) as m:
        # Input-idle: the host's start has run and its message loop found
        # nothing queued, so a window shown without a frame would show now.
        w = wine.probe("wait-idle", 10000)
        check(not w["visible"], "shown before the engine's first frame")
        check(not m.events("frame"), "a frame was drawn")


@case("window")
def theme_through_the_dwmapi_seam(wine):
    seam = wine.work / "seam"
    if seam.exists():
        shutil.rmtree(seam)
    shutil.copytree(wine.bin / "data", seam / "data")
    shutil.copy2(wine.bin / "Ombla.exe", seam)
    shutil.copy2(wine.bin / "seam" / "dwmapi.dll", seam)
    dwm = wine.new_log("dwm")
    env = {"OMBLA_TEST_DWM_LOG": str(dwm), "WINEDLLOVERRIDES": "mscoree,mshtml=;dwmapi=n"}

    def calls():
        return events(dwm)

    try:
        wine.reg_set(PERSONALIZE, "AppsUseLightTheme", 0)
        with Main(wine, "dark", env=env, exe=seam / "Ombla.exe") as m:
            got = calls()
            check(len(got) == 1 and got[0]["attribute"] == 20 and got[0]["value"] == 1
                  and got[0]["size"] == 4, f"dark: {got}")
            check(got[0]["window"] == m.window["hwnd"], "attribute set on another window")
            wine.reg_set(PERSONALIZE, "AppsUseLightTheme", 1)
            wine.probe("send", WM_DWMCOLORIZATIONCOLORCHANGED)
            check(calls()[-1]["value"] == 0 and len(calls()) == 2, f"light: {calls()}")
        wine.reg_delete(PERSONALIZE, "AppsUseLightTheme")
        before = len(calls())
        with Main(wine, "notheme", env=env, exe=seam / "Ombla.exe"):
            check(len(calls()) == before, "attribute set without a registry value")
    finally:
        wine.reg_delete(PERSONALIZE, "AppsUseLightTheme")
    check(not (wine.bin / "dwmapi.dll").exists(), "the seam leaked into bin/")


@case("window")
def failed_start_exits_with_1(wine):
    for fail in ("create", "view"):
        code, seconds, log = second_start_env(wine, {"OMBLA_TEST_ENGINE_FAIL": fail})
        check(code == 1, f"engine {fail} failure: exit {code}")
        check(not wine.probe("find")["found"], "a window stayed")
    bare = wine.work / "no-data"
    bare.mkdir(exist_ok=True)
    shutil.copy2(wine.bin / "Ombla.exe", bare)
    p = wine.run(bare / "Ombla.exe", timeout=20)  # a message box would hang here
    check(p.returncode == 1, f"without data\\app.dll: exit {p.returncode}")


def second_start_env(wine, env):
    log = wine.new_log("fail")
    p = wine.run(wine.bin / "Ombla.exe", env={"OMBLA_TEST_LOG": str(log), **env}, timeout=20)
    return p.returncode, p.elapsed, log


# --- driver ------------------------------------------------------------------

# What a prefix is made with; a prefix whose stamp differs is made again.
# Xvfb has no window manager: wine would wait 2 s for one on every window
# it hides or destroys unless its windows are unmanaged.
PREFIX_SETTINGS = [(r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N")]
# Values the cases set and delete again; a run cut short may leave them.
CASE_VALUES = [(DESKTOP, "LogPixels"), (PERSONALIZE, "AppsUseLightTheme")]
STAMP = ".ombla-prefix.json"


def prefix_stamp(wine):
    version = subprocess.run(["wine", "--version"], env=wine.env, capture_output=True,
                             text=True).stdout.strip()
    return {"wine": version, "overrides": wine.env["WINEDLLOVERRIDES"],
            "settings": PREFIX_SETTINGS}


def reuse_prefix(wine, stamp):
    path = wine.prefix / STAMP
    try:
        same = json.loads(path.read_text()) == json.loads(json.dumps(stamp))
        if not same or not (wine.prefix / "system.reg").exists():
            return False
    except (OSError, ValueError):
        return False
    wine.work.mkdir(parents=True, exist_ok=True)
    # One `reg import` for all values: each wine program costs a start.
    reset = wine.work / "reset.reg"
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, name in CASE_VALUES:
        lines += ["[" + key.replace("HKCU", "HKEY_CURRENT_USER") + "]", f'"{name}"=-', ""]
    reset.write_text("\r\n".join(lines), encoding="utf-8")
    r = wine.run("reg", "import", wine.winepath(reset))
    subprocess.run(["wineserver", "-w"], env=wine.env, timeout=300)
    return r.returncode == 0


def make_prefix(wine, fresh=False):
    start = time.monotonic()
    subprocess.run(["wineserver", "-k"], env=wine.env, capture_output=True)
    stamp = prefix_stamp(wine)
    if not fresh and reuse_prefix(wine, stamp):
        print(f"prefix of this build kept ({stamp['wine']}), "
              f"values reset in {time.monotonic() - start:.1f} s")
        return 0
    if wine.prefix.exists():
        shutil.rmtree(wine.prefix)
    wine.prefix.parent.mkdir(parents=True, exist_ok=True)
    start = time.monotonic()
    p = subprocess.run(["setarch", "-R", "wineboot", "-i"], env=wine.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run(["wineserver", "-w"], env=wine.env, timeout=300)  # registry on disk
    print(f"wineboot -i: {time.monotonic() - start:.1f} s, exit {p.returncode}")
    if p.returncode != 0 or not (wine.prefix / "system.reg").exists():
        return 1
    wine.work.mkdir(parents=True, exist_ok=True)
    for key, name, kind, value in PREFIX_SETTINGS:
        r = wine.run("reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f")
        if r.returncode != 0:
            print(f"reg add {key} {name} failed")
            return 1
    subprocess.run(["wineserver", "-w"], env=wine.env, timeout=300)
    # Written last: a prefix cut short has no stamp and is made again.
    (wine.prefix / STAMP).write_text(json.dumps(stamp))
    print(f"prefix ready in {time.monotonic() - start:.1f} s")
    return 0


def run_group(wine, group):
    if not (wine.prefix / "system.reg").exists():
        print(f"no wine prefix at {wine.prefix}: run --make-prefix first")
        return 1
    wine.work.mkdir(parents=True, exist_ok=True)
    # A wineserver left from another display would keep its desktop there.
    subprocess.run(["wineserver", "-k"], env=wine.env, capture_output=True)
    subprocess.run(["wineserver", "-p"], env=wine.env, check=True)
    failed = 0
    total = time.monotonic()
    try:
        for fn in CASES[group]:
            start = time.monotonic()
            try:
                note = fn(wine)
                status = "ok  "
            except Failure as e:
                note, status = str(e), "FAIL"
                failed += 1
            except Exception as e:  # a broken case is a failed case
                note, status = f"{type(e).__name__}: {e}", "FAIL"
                failed += 1
            seconds = time.monotonic() - start
            print(f"{status} {group}.{fn.__name__} ({seconds:.2f} s)" + (f": {note}" if note else ""),
                  flush=True)
    finally:
        subprocess.run(["wineserver", "-k"], env=wine.env, capture_output=True)
    print(f"{group}: {len(CASES[group]) - failed} passed, {failed} failed "
          f"in {time.monotonic() - total:.1f} s")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", required=True, help="the mingw build's bin folder")
    ap.add_argument("--prefix", required=True, help="the wine prefix to use or make")
    ap.add_argument("--work", required=True, help="a folder for logs and copies")
    ap.add_argument("--make-prefix", action="store_true")
    ap.add_argument("--fresh", action="store_true", help="with --make-prefix: make it anew")
    ap.add_argument("--group", choices=sorted(CASES))
    a = ap.parse_args()
    wine = Wine(a.bin, a.prefix, a.work)
    if a.make_prefix:
        return make_prefix(wine, a.fresh)
    if not a.group:
        ap.error("give --make-prefix or --group")
    return run_group(wine, a.group)


if __name__ == "__main__":
    sys.exit(main())

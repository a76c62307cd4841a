"""import morvane against stmtool: the same core, so the same numbers to the last digit.

CTest runs this with Debian's python3 and MORVANE_SAMPLES (the sample files' folder), MORVANE_STMTOOL (the
built stmtool, absent without Qt) and MORVANE_BUILD (the build tree, for the install) in the environment.
"""

import csv
import io
import json
import math
import os
import pathlib
import subprocess
import sys
import threading

import numpy as np
import pytest

import morvane

SAMPLES = pathlib.Path(os.environ["MORVANE_SAMPLES"])
SAMPLE_FILES = sorted(p.name for p in SAMPLES.glob("*.stm"))
STMTOOL = os.environ.get("MORVANE_STMTOOL")
needs_stmtool = pytest.mark.skipif(not STMTOOL, reason="stmtool is built with Qt only")


def stmtool(*args, status=0):
    r = subprocess.run([STMTOOL, *map(str, args)], capture_output=True, text=True)
    assert r.returncode == status, r.stderr
    return r


def longdouble_json(text):
    return json.loads(text, parse_float=np.longdouble)


def csv_rows(text):
    return list(csv.reader(io.StringIO(text)))


def text_of(v):
    """A value as stmtool's CSV writes it: exact, or empty where it is not available."""
    return "" if np.isnan(v) else morvane.exact(v)


def crank_rocker():
    """The small crank and rocker of the README, built by hand: the general motion."""
    lk = morvane.Linkage()
    lk.add_joint("A", 100, 350, fixed=True)
    lk.add_joint("B", 100, 315, traced=True, color=65280)
    lk.add_joint("C", 250, 300)
    lk.add_joint("D", 250, 350, fixed=True)
    lk.add_rod("R0", ["A", "B"], crank=True, color=255)
    lk.add_rod("R1", ["B", "C"])
    lk.add_rod("R2", ["D", "C"])
    return lk


@needs_stmtool
@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("sample", SAMPLE_FILES)
def test_path_is_stmtools(sample):
    lk = morvane.Linkage.load(SAMPLES / sample)
    rows = csv_rows(stmtool("path", SAMPLES / sample, "--steps", 400, "--joints", ",".join(lk.joints)).stdout)
    path = lk.path(400, lk.joints)
    assert path.dtype == np.longdouble
    assert path.shape == (len(rows) - 1, 2 * len(lk.joints))
    assert [[text_of(v) for v in row] for row in path] == [row[2:] for row in rows[1:]]


@needs_stmtool
@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("sample", SAMPLE_FILES)
def test_analyze_is_stmtools(sample):
    lk = morvane.Linkage.load(SAMPLES / sample)
    rows = csv_rows(stmtool("analyze", SAMPLES / sample, "--joints", ",".join(lk.joints)).stdout)
    motion = lk.analyze(joints=lk.joints)
    ours = [
        [text_of(motion["angle"][k])]
        + [text_of(motion[j][c][k]) for j in lk.joints for c in ("x", "y", "vx", "vy", "ax", "ay")]
        for k in range(len(motion["angle"]))
    ]
    assert ours == [row[1:] for row in rows[1:]]


@needs_stmtool
@pytest.mark.parametrize("sample", SAMPLE_FILES)
def test_report_is_stmtools(sample):
    lk = morvane.Linkage.load(SAMPLES / sample)
    assert lk.report() == longdouble_json(stmtool("report", SAMPLES / sample, "--json").stdout)


@needs_stmtool
@pytest.mark.parametrize(
    "sample, policy, shows",
    [
        ("Wiper.stm", None, "turns"),
        ("DeadPoint.stm", "halt", "bind"),
        ("Rocking.stm", "reverse", "reversals"),
        # The four-bar stages on a rocker of two joints say "???" at every step: 1,000 kept, the rest counted.
        ("built", None, "messagesDropped"),
    ],
)
def test_step_is_stmtool_run(sample, policy, shows, tmp_path):
    if sample == "built":
        built = crank_rocker()
        built.motion = "fourbar"
        built.on_bind = "stretch"
        built.save(tmp_path / "built.stm")
        file = tmp_path / "built.stm"
    else:
        file = SAMPLES / sample
    lk = morvane.Linkage.load(file)
    options = []
    if policy:
        lk.on_bind = policy
        options = ["--on-bind", policy]
    ran = lk.step(1200)
    assert ran[shows]
    theirs = longdouble_json(stmtool("run", file, "--steps", 1200, *options).stdout)
    for key in ("bind", "lock", "reversals", "messagesDropped", "messages"):
        assert ran.get(key) == theirs.get(key), key
    assert {j["name"]: (j["x"], j["y"]) for j in theirs["joints"]} == {j: lk.position(j) for j in lk.joints}


@needs_stmtool
def test_a_linkage_built_in_python_runs_in_stmtool(tmp_path):
    lk = crank_rocker()
    assert (lk.motion, lk.on_bind) == ("general", "reverse")
    lk.save(tmp_path / "crank.stm")
    # The file holds what the object holds, and stmtool moves it as the module does.
    assert stmtool("show", tmp_path / "crank.stm").stdout == lk.to_json() + "\n"
    rows = csv_rows(stmtool("path", tmp_path / "crank.stm", "--steps", 360).stdout)
    assert rows[0][2:] == ["B_x", "B_y"]
    assert [[morvane.exact(v) for v in row] for row in lk.path(360)] == [row[2:] for row in rows[1:]]
    # The JSON form reads back to the same file, byte for byte.
    morvane.Linkage.from_json(lk.to_json(compact=True)).save(tmp_path / "again.stm")
    assert (tmp_path / "again.stm").read_bytes() == (tmp_path / "crank.stm").read_bytes()


def test_reals_cross_exactly():
    lk = morvane.Linkage()
    lk.add_joint("A", "0.1", np.longdouble(1) / 3, fixed=True)
    x, y = lk.position("A")
    assert type(x) is np.longdouble
    assert x == np.longdouble("0.1") and x != np.longdouble(0.1)
    assert y == np.longdouble(1) / 3
    assert morvane.exact(x) == "0.1"
    # The path leaves the linkage where it stands; step moves it.
    lk = crank_rocker()
    before = lk.position("B")
    lk.path(90)
    assert lk.position("B") == before
    lk.step(90)
    assert lk.position("B") != before


def test_names_cross_as_latin1(tmp_path):
    lk = morvane.Linkage()
    lk.add_joint("Å", 0, 0, fixed=True)
    lk.add_joint("é", 10, 0)
    lk.add_rod("Rø", ["Å", "é"])
    lk.save(tmp_path / "l.stm")
    again = morvane.Linkage.load(tmp_path / "l.stm")
    assert (again.joints, again.rods) == (["Å", "é"], ["Rø"])
    assert b"\x01\x00\x00\x00\xc5" in (tmp_path / "l.stm").read_bytes()  # the name's one Latin-1 byte
    with pytest.raises(ValueError, match="beyond Latin-1"):
        lk.add_joint("☃", 0, 0)


def test_paths_rows_end_at_a_halt():
    lk = morvane.Linkage.load(SAMPLES / "DeadPoint.stm")
    lk.on_bind = "halt"
    with pytest.warns(RuntimeWarning, match=r"the linkage binds at step \d+ \(joint"):
        rows = lk.path(720)
    halted = lk.copy().step(720)
    assert len(rows) == halted["bind"]["step"] == halted["turns"] + 1


def test_steps_on_one_linkage_from_two_threads_take_turns():
    lk, alone = morvane.default_linkage(), morvane.default_linkage()
    threads = [threading.Thread(target=lk.step, args=(30000,)) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    alone.step(60000)
    assert [lk.position(j) for j in lk.joints] == [alone.position(j) for j in alone.joints]


@pytest.mark.parametrize(
    "call",
    ["morvane.default_linkage().step(2**31 - 1)",
     "morvane.synth_path([(200, 200), (260, 180), (300, 230)], threads=1, evaluations=10**15)"],
)
def test_ctrl_c_stops_a_long_call(call):
    # The signal comes from a Python thread, which runs only while the call has let go of the GIL.
    script = (
        "import morvane, os, signal, sys, threading\n"
        "threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()\n"
        f"try:\n    {call}\nexcept KeyboardInterrupt:\n    sys.exit(42)\n"
    )
    # Without the interrupt the call would run for hours: the limit only keeps a failure from hanging.
    assert subprocess.run([sys.executable, "-c", script], timeout=300).returncode == 42


def coupler_points():
    """Five points on a crank-rocker's coupler curve: Chebyshev's lambda, its traced P."""
    path = morvane.Linkage.load(SAMPLES / "ChebyshevLambda.stm").path(300, ["P"])
    return [(path[k][0], path[k][1]) for k in (17, 77, 137, 197, 257)]


@needs_stmtool
def test_synth_path_is_stmtools(tmp_path):
    points = coupler_points()
    found = morvane.synth_path(points, count=2, threads=4, evaluations=200000)
    text = ";".join(f"{morvane.exact(x)},{morvane.exact(y)}" for x, y in points)
    theirs = longdouble_json(
        stmtool("synth", "path", "--points", text, "--count", 2, "--threads", 4, "--evaluations", 200000,
                "-o", tmp_path / "s.stm").stdout
    )["candidates"]
    assert len(found) == len(theirs) >= 1
    for ours, their in zip(found, theirs):
        assert {k: ours[k] for k in ("error", "grashof", "minTransmissionDeg")} == {
            k: their[k] for k in ("error", "grashof", "minTransmissionDeg")
        }
        ours["linkage"].save(tmp_path / "ours.stm")
        assert (tmp_path / "ours.stm").read_bytes() == pathlib.Path(their["file"]).read_bytes()
    assert found[0]["error"] < 0.01 * 100


@needs_stmtool
def test_synth_function_is_stmtools(tmp_path):
    # y = log10 x on 1..2 at three Chebyshev points, the input swinging 60 degrees from 45, the output 90 from 300.
    xs = [1.5 - 0.5 * math.cos((2 * i + 1) * math.pi / 6) for i in range(3)]
    pairs = [(45 + 60 * (x - 1), 300 + 90 * math.log10(x) / math.log10(2)) for x in xs]
    [found] = morvane.synth_function(pairs)
    text = ";".join(f"{morvane.exact(a)},{morvane.exact(b)}" for a, b in pairs)
    theirs = longdouble_json(stmtool("synth", "function", "--pairs", text, "-o", tmp_path / "f.stm").stdout)
    del theirs["file"]
    assert found.pop("error") == theirs["maxErrorDeg"] < 1e-12
    found.pop("linkage").save(tmp_path / "ours.stm")
    assert found == theirs
    assert (tmp_path / "ours.stm").read_bytes() == (tmp_path / "f.stm").read_bytes()


def test_errors_carry_the_programs_messages(tmp_path):
    (tmp_path / "notes.txt").write_bytes(b"\x02\x00\x00\x00V9 and more")
    (tmp_path / "cut.stm").write_bytes((SAMPLES / "Wiper.stm").read_bytes()[:40])
    bad_json = crank_rocker().to_json().replace('"C"\n', "5\n", 1)
    cases = [
        (lambda: morvane.Linkage.load(tmp_path / "notes.txt"), ValueError,
         f'"{tmp_path / "notes.txt"}" is not a linkage definition file'),
        (lambda: morvane.Linkage.load(tmp_path / "cut.stm"), ValueError, f"{tmp_path / 'cut.stm'}: Stream read error"),
        (lambda: morvane.Linkage.load(tmp_path / "none.stm"), OSError, "Cannot open file"),
        (lambda: crank_rocker().save(tmp_path / "no" / "such.stm"), OSError, "Cannot create file"),
        (lambda: morvane.Linkage.from_json(bad_json), ValueError, r"^\d+:\d+: rods\[1\]\.connections\[1\]: expected a string"),
        (lambda: crank_rocker().add_joint("ABCD", 0, 0), ValueError, "is too long: a rod can name joints of at most 3"),
        (lambda: crank_rocker().add_joint("B", 0, 0), ValueError, '"B" is already the name of a joint'),
        (lambda: crank_rocker().add_joint("E", 0, 0, fixed=True, traced=True), ValueError, "A fixed joint is not traced"),
        (lambda: crank_rocker().add_joint("E", "1,5", 0), ValueError, r'x: "1,5" is not a number'),
        (lambda: crank_rocker().add_joint("E", object(), 0), TypeError, "x must be a number"),
        (lambda: crank_rocker().add_rod("R3", ["A", "Q"]), ValueError, 'No joint is named "Q"'),
        (lambda: crank_rocker().path(10, ["B", "Q"]), ValueError, 'no joint "Q"; its joints are: A, B, C, D'),
        (lambda: crank_rocker().path(-1), ValueError, "steps must be a whole number"),
        (lambda: setattr(crank_rocker(), "on_bind", "bounce"), ValueError, 'on_bind must be "stretch", "halt" or "reverse"'),
        (lambda: morvane.synth_path([(0, 0), (1, 1)]), ValueError, "3"),
        (lambda: morvane.synth_path(coupler_points(), threads=2, evaluations=50, tolerance=1e-9), RuntimeError,
         "no four-bar within the bounds"),
    ]
    for call, kind, message in cases:
        with pytest.raises(kind, match=message):
            call()


def test_a_refused_edit_leaves_the_linkage_as_it_was():
    lk = crank_rocker()
    before = lk.to_json()
    with pytest.raises(ValueError):
        lk.add_joint("ABCD", 5, 5)  # added as J1, then refused its name
    with pytest.raises(ValueError):
        lk.add_rod("R1", ["A", "C"])  # made, then refused the name of another rod
    assert lk.to_json() == before


def test_every_public_name_has_a_docstring():
    undocumented = [
        name
        for owner, prefix in ((morvane, "morvane."), (morvane.Linkage, "Linkage."))
        for name, value in vars(owner).items()
        if not name.startswith("_") and not (getattr(value, "__doc__", None) or "").strip()
    ]
    assert undocumented == []
    assert "synth_path" in morvane.__doc__ or "synthesis" in morvane.__doc__


def test_the_docs_example_runs(tmp_path):
    here = pathlib.Path(__file__).resolve().parents[2]
    subprocess.run([sys.executable, here / "docs" / "coupler_curve.py", tmp_path], check=True, capture_output=True)
    assert {p.name for p in tmp_path.iterdir()} & {"coupler_curve.png", "coupler_curve.csv"}
    assert morvane.Linkage.load(tmp_path / "coupler_curve.stm").joints == ["A", "A0", "B", "B0", "P"]


def test_installed_module_imports(tmp_path):
    build = os.environ.get("MORVANE_BUILD")
    if not build:
        pytest.skip("no build tree given")
    subprocess.run([os.environ["MORVANE_CMAKE"], "--install", build, "--component", "python", "--prefix", tmp_path],
                   check=True, capture_output=True)
    [folder] = {p.parent for p in tmp_path.rglob("morvane*.so")}
    env = dict(os.environ, PYTHONPATH=str(folder))
    out = subprocess.run([sys.executable, "-c", "import morvane; print(morvane.__file__)"], env=env,
                         check=True, capture_output=True, text=True).stdout
    assert out.startswith(str(tmp_path))

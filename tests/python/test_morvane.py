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
import warnings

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


def with_mechanics(sample, folder):
    """The sample with masses, gravity, a speed and two loads, made in its JSON text and saved as
    folder/sample: a mass on every rod, a force on the last moving joint, a torque on the last rod."""
    text = morvane.Linkage.load(SAMPLES / sample).to_json(compact=True)
    doc = json.loads(text)
    joint = [j["name"] for j in doc["joints"] if j["kind"] != 0][-1]
    rod = doc["rods"][-1]["name"]
    head, rods = text.split('"rods":[', 1)
    # The rods are the last member: every "name" key there is a rod's.
    parts = rods.split('"name":')
    rods = "".join(p + f'"mass":{0.125 * (i + 1)},"name":' for i, p in enumerate(parts[:-1])) + parts[-1]
    mechanics = {"gravity": [0, 9.81], "lengthUnit": "cm", "modelUnit": 0.1, "rpm": 45,
                 "loads": [{"joint": joint, "force": [1.5, -2]}, {"rod": rod, "torque": 0.25}]}
    head = head.replace('"messages":', f'"mechanics":{json.dumps(mechanics)},"messages":', 1)
    lk = morvane.Linkage.from_json(head + '"rods":[' + rods)
    lk.save(folder / sample)
    return folder / sample


@needs_stmtool
@pytest.mark.parametrize("sample", SAMPLE_FILES)
@pytest.mark.parametrize("mechanics", [False, True], ids=["plain", "mechanics"])
def test_report_is_stmtools(sample, mechanics, tmp_path):
    file = with_mechanics(sample, tmp_path) if mechanics else SAMPLES / sample
    lk = morvane.Linkage.load(file)
    report = lk.report()
    assert ("forces" in report) == mechanics
    assert report == longdouble_json(stmtool("report", file, "--json").stdout)


def warning_lines(caught):
    return [str(w.message) for w in caught if issubclass(w.category, RuntimeWarning)]


@needs_stmtool
@pytest.mark.parametrize(
    "sample, ours, theirs",
    [(s, {}, []) for s in SAMPLE_FILES]
    + [
        ("Wiper.stm", {"steps": 50, "rpm": "90.5", "gravity": (1, -3)}, ["--steps", 50, "--rpm", "90.5", "--gravity", "1,-3"]),
        ("Wiper.stm", {"steps": 40, "backwards": True}, ["--steps", 40, "--speed", -80]),
        ("DeadPoint.stm", {"steps": 720}, ["--steps", 720, "--on-bind", "halt"]),
    ],
)
def test_forces_are_stmtools(sample, ours, theirs, tmp_path):
    file = with_mechanics(sample, tmp_path)
    lk = morvane.Linkage.load(file)
    if "--on-bind" in theirs:
        lk.on_bind = theirs[theirs.index("--on-bind") + 1]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        forces = lk.forces(**ours)
    r = stmtool("forces", file, *theirs)
    rows = csv_rows(r.stdout)
    pins = [name for name in forces if name not in ("step", "angle", "torque") and "fx" in forces[name]]
    normals = [(name, n) for name in forces if name not in ("step", "angle", "torque") for n in forces[name]
               if n.startswith("n")]
    assert rows[0] == (["step", "angle_deg", "torque"] + [f"{p}_{c}" for p in pins for c in ("fx", "fy")]
                       + [f"{p}_{n}" for p, n in normals])
    assert forces["step"].tolist() == list(range(len(rows) - 1))
    assert forces["torque"].dtype == np.longdouble
    ours_rows = [
        [str(forces["step"][k]), text_of(forces["angle"][k]), text_of(forces["torque"][k])]
        + [text_of(forces[p][c][k]) for p in pins for c in ("fx", "fy")]
        + [text_of(forces[p][n][k]) for p, n in normals]
        for k in range(len(forces["step"]))
    ]
    assert ours_rows == rows[1:]
    # What stmtool says on stderr (why forces are missing, where a bind ended the run) comes as warnings.
    assert warning_lines(caught) == [line.removeprefix("stmtool: ") for line in r.stderr.splitlines()]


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


@needs_stmtool
def test_mechanics_set_from_python_are_kept(tmp_path):
    lk = crank_rocker()
    assert (lk.length_unit, lk.model_unit, lk.gravity, lk.rpm, lk.loads) == ("mm", 1, (0, 0), 0, [])
    assert lk.rod_mechanics("R1") == {"mass": 0, "centre": None, "inertia": None}
    lk.length_unit = "in"
    lk.model_unit = "0.01"
    lk.gravity = (0, "9.81")
    lk.rpm = -30
    lk.loads = [{"joint": "C", "force": ("0.1", -2)}, {"rod": "R2", "torque": 0.5}]
    lk.set_rod_mechanics("R1", mass="0.3", centre=(180, 300))
    lk.set_rod_mechanics("R2", mass=1, inertia="0.0007")
    lk.set_rod_mechanics("R1", centre=None)  # back to the middle of its ends, the mass kept
    assert lk.model_unit == np.longdouble("0.01") and lk.gravity == (0, np.longdouble("9.81"))
    assert lk.loads == [{"joint": "C", "force": (np.longdouble("0.1"), -2)}, {"rod": "R2", "torque": 0.5}]
    assert lk.rod_mechanics("R1") == {"mass": np.longdouble("0.3"), "centre": None, "inertia": None}
    lk.set_rod_mechanics("R0", centre=("100.5", 330))
    lk.save(tmp_path / "m.stm")
    assert (tmp_path / "m.stm").read_bytes()[4:6] == b"V3"
    # The file and the JSON hold what the object holds, and read back to it.
    assert stmtool("show", tmp_path / "m.stm").stdout == lk.to_json() + "\n"
    doc = longdouble_json(lk.to_json())
    assert doc["mechanics"] == {"gravity": [0, np.longdouble("9.81")], "lengthUnit": "in", "modelUnit": np.longdouble("0.01"),
                                "rpm": -30, "loads": [{"joint": "C", "force": [np.longdouble("0.1"), -2]},
                                                      {"rod": "R2", "torque": 0.5}]}
    for again in (morvane.Linkage.load(tmp_path / "m.stm"), morvane.Linkage.from_json(lk.to_json())):
        assert again.to_json() == lk.to_json()
        assert [again.rod_mechanics(r) for r in again.rods] == [lk.rod_mechanics(r) for r in lk.rods]
        assert again.rod_mechanics("R0")["centre"] == (np.longdouble("100.5"), 330)
        assert again.rod_mechanics("R2")["inertia"] == np.longdouble("0.0007")


def test_mechanics_refusals_carry_the_programs_messages():
    def loads(value):
        return lambda lk: setattr(lk, "loads", value)

    cases = [
        (lambda lk: setattr(lk, "model_unit", 0), ValueError, "A model unit of 0 is not above 0"),
        (lambda lk: setattr(lk, "gravity", (0, math.inf)), ValueError, "Gravity must be finite"),
        (lambda lk: setattr(lk, "rpm", math.nan), ValueError, "\"nan\" is not a finite number"),
        (lambda lk: setattr(lk, "length_unit", "ft"), ValueError, 'length_unit must be "mm", "cm", "m" or "in"'),
        (loads([{"joint": "Q", "force": (1, 0)}]), ValueError, 'No joint is named "Q"'),
        (loads([{"rod": "R9", "torque": 1}]), ValueError, 'No rod is named "R9"'),
        (loads([{"joint": "C", "torque": 1}]), ValueError, "a load is"),
        (lambda lk: lk.set_rod_mechanics("R1", mass=-0.5), ValueError, "A mass of -0.5 kg is below 0"),
        (lambda lk: lk.set_rod_mechanics("R1", inertia=-1), ValueError, "below 0"),
        (lambda lk: lk.set_rod_mechanics("R1", centre=(math.nan, 0)), ValueError, "A centre of mass must be a finite point"),
        (lambda lk: lk.set_rod_mechanics("R1", weight=1), TypeError, "takes mass, centre and inertia"),
        (lambda lk: lk.rod_mechanics("R7"), ValueError, 'No rod is named "R7"'),
        # The mass is taken, then the inertia refused: the rod keeps neither.
        (lambda lk: lk.set_rod_mechanics("R1", mass=2, inertia=-1), ValueError, "below 0"),
        (lambda lk: lk.forces(rpm=math.inf), ValueError, "rpm must be a finite number"),
        (lambda lk: lk.forces(gravity=(1, 2, 3)), ValueError, "gravity must be a pair"),
    ]
    for call, kind, message in cases:
        lk = crank_rocker()
        before = lk.to_json()
        with pytest.raises(kind, match=message):
            call(lk)
        assert lk.to_json() == before, message


def coupler_points():
    """Five points on a crank-rocker's coupler curve: Chebyshev's lambda, its traced P."""
    path = morvane.Linkage.load(SAMPLES / "ChebyshevLambda.stm").path(300, ["P"])
    return [(path[k][0], path[k][1]) for k in (17, 77, 137, 197, 257)]


def coupler_four_bar():
    """A crank-rocker with a coupler point P held to its coupler A-B by two rods: the docs' example."""
    lk = morvane.Linkage()
    lk.add_joint("A0", 150, 300, fixed=True)
    lk.add_joint("B0", 280, 300, fixed=True)
    lk.add_joint("A", 150, 250)
    lk.add_joint("B", 260, 210)
    lk.add_joint("P", 230, 150, traced=True)
    lk.add_rod("R0", ["A0", "A"], crank=True)
    lk.add_rod("R1", ["A", "B"])
    lk.add_rod("R2", ["B0", "B"])
    lk.add_rod("R3", ["A", "P"])
    lk.add_rod("R4", ["B", "P"])
    return lk


def pairs_text(pairs):
    return ";".join(f"{morvane.exact(a)},{morvane.exact(b)}" for a, b in pairs)


def same_candidates(found, printed, tmp_path):
    """The module's candidates are stmtool's: every member but the file, and the file's very bytes."""
    assert len(found) == len(printed) >= 1
    for ours, theirs in zip(found, printed):
        ours["linkage"].save(tmp_path / "ours.stm")
        assert (tmp_path / "ours.stm").read_bytes() == pathlib.Path(theirs.pop("file")).read_bytes()
        assert {k: v for k, v in ours.items() if k != "linkage"} == theirs


def five_on_the_coupler():
    path = coupler_four_bar().path(300, ["P"])
    return [(path[k][0], path[k][1]) for k in (17, 77, 137, 197, 257)]


def many_on_the_coupler():
    """500 points round the coupler curve, between the rows of its path."""
    path = coupler_four_bar().path(360, ["P"])
    points = []
    for k in range(500):
        i, f = divmod(np.longdouble(k) * 360 / 500, 1)
        a, b = path[int(i)], path[int(i) + 1]
        points.append((a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])))
    return points


@needs_stmtool
@pytest.mark.parametrize(
    "points, ours, theirs",
    [
        (coupler_points, {"count": 2, "evaluations": 200000}, ["--count", 2, "--evaluations", 200000]),
        # Prescribed timing, by the sum of squares.
        (five_on_the_coupler,
         {"count": 2, "evaluations": 200000, "objective": "squares", "angles": [0, 60, 120, "180", 240],
          "min_transmission": 10},
         ["--count", 2, "--evaluations", 200000, "--objective", "squares", "--angles", "0,60,120,180,240",
          "--min-transmission", 10]),
        # The most points a search takes, from a file on stmtool's side.
        (many_on_the_coupler, {"count": 2, "evaluations": 400000, "tolerance": 5, "min_transmission": 10},
         ["--count", 2, "--evaluations", 400000, "--tolerance", 5, "--min-transmission", 10, "--points-file"]),
    ],
    ids=["five", "timed", "500-points"],
)
def test_synth_path_is_stmtools(points, ours, theirs, tmp_path):
    points = points()
    found = morvane.synth_path(points, threads=4, **ours)
    if theirs[-1] == "--points-file":
        (tmp_path / "points.csv").write_text("x,y\n" + "".join(f"{morvane.exact(x)},{morvane.exact(y)}\n" for x, y in points))
        given = [tmp_path / "points.csv"]
    else:
        given = ["--points", pairs_text(points)]
    printed = longdouble_json(stmtool("synth", "path", *theirs, *given, "--threads", 4, "-o", tmp_path / "s.stm").stdout)
    same_candidates(found, printed["candidates"], tmp_path)
    assert found[0]["maxDistance"] < 0.05 * 100


@needs_stmtool
def test_synth_function_is_stmtools(tmp_path):
    # y = log10 x on 1..2 at three Chebyshev points, the input swinging 60 degrees from 45, the output 90 from 300.
    xs = [1.5 - 0.5 * math.cos((2 * i + 1) * math.pi / 6) for i in range(3)]
    pairs = [(45 + 60 * (x - 1), 300 + 90 * math.log10(x) / math.log10(2)) for x in xs]
    [found] = morvane.synth_function(pairs)
    theirs = longdouble_json(stmtool("synth", "function", "--pairs", pairs_text(pairs), "-o", tmp_path / "f.stm").stdout)
    assert found.pop("error") == theirs["maxErrorDeg"] < 1e-12
    same_candidates([found], [theirs], tmp_path)


@needs_stmtool
def test_synth_function_warns_of_a_long_link_or_refuses_it(tmp_path):
    pairs = [(45, 300), (75, 345), (105, 390)]  # a crank 16 times the ground
    with pytest.warns(RuntimeWarning) as caught:
        [found] = morvane.synth_function(pairs)
    warned = stmtool("synth", "function", "--pairs", pairs_text(pairs), "-o", tmp_path / "f.stm")
    assert [str(w.message) for w in caught] == [warned.stderr.strip().removeprefix("stmtool: warning: ")]
    assert found["linkRatio"] == longdouble_json(warned.stdout)["linkRatio"] > 10
    refused = stmtool("synth", "function", "--pairs", pairs_text(pairs), "--max-ratio", 12, "-o", tmp_path / "g.stm",
                      status=1)
    with pytest.raises(RuntimeError) as error:
        morvane.synth_function(pairs, max_ratio=12)
    assert str(error.value) + ": nothing written" in refused.stderr.replace("--max-ratio", "max_ratio")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        morvane.synth_function(pairs, max_ratio=20)


def coupler_poses(rows):
    """Poses of the coupler four-bar's coupler after the given turns: P and the direction from A to B."""
    motion = coupler_four_bar().path(max(rows), ["P", "A", "B"])
    return [(motion[k][0], motion[k][1], np.degrees(np.arctan2(motion[k][5] - motion[k][3], motion[k][4] - motion[k][2])))
            for k in rows]


@needs_stmtool
@pytest.mark.parametrize(
    "rows, pivots",
    [((10, 80, 150), None), ((10, 80, 150), [(150, 300), (280, 300)]), ((10, 60, 120, 200), None),
     ((10, 55, 110, 170, 235), None)],
    ids=["three", "three-pivots", "four", "five"],
)
def test_synth_motion_is_stmtools(rows, pivots, tmp_path):
    poses = coupler_poses(rows)
    found = morvane.synth_motion(poses, pivots=pivots, count=3)
    options = ["--pivots", pairs_text(pivots)] if pivots else []
    text = ";".join(",".join(morvane.exact(v) for v in pose) for pose in poses)
    printed = longdouble_json(stmtool("synth", "motion", "--poses", text, "--count", 3, *options, "-o", tmp_path / "m.stm").stdout)
    same_candidates(found, printed["candidates"], tmp_path)
    assert found[0]["error"] < 1e-9
    # The linkage starts at the first pose.
    x, y = found[0]["linkage"].position("P")
    assert math.hypot(x - poses[0][0], y - poses[0][1]) < 1e-9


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
        (lambda: morvane.synth_path([(k, k * k) for k in range(501)]), ValueError, "3 to 500 target points, not 501"),
        (lambda: morvane.synth_path(coupler_points(), objective="mean"), ValueError, 'objective must be "max" or "squares"'),
        (lambda: morvane.synth_path(coupler_points(), angles=[0, 10, 20]), ValueError, "angles gives 3 turns for 5 points"),
        (lambda: morvane.synth_path(coupler_points(), angles=[0, 10, 20, 30, 40], any_order=True), ValueError,
         "not with any_order"),
        (lambda: morvane.synth_path(coupler_points(), count=0), ValueError, "count must be from 1 to 100"),
        (lambda: morvane.synth_function([(10, 20), (30, 40), (50, 60)], max_ratio=0.5), ValueError, "max_ratio must be"),
        (lambda: morvane.synth_motion([(1, 2, 3), (4, 5, 6)]), ValueError, "3 to 5 poses, not 2"),
        (lambda: morvane.synth_motion([(1, 2, 3), (4, 5), (7, 8, 9)]), ValueError, "poses must be triples"),
        (lambda: morvane.synth_motion(coupler_poses((10, 60, 120, 200)), pivots=[(0, 0), (1, 1)]), ValueError,
         "the pivots are given only for three poses"),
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

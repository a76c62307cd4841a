"""A coupler curve from Python: a four-bar built by hand, its traced joint's path over one turn of the
crank, and its report.

    PYTHONPATH=build/release/python /usr/bin/python3 docs/coupler_curve.py [OUT_FOLDER]

Writes coupler_curve.png when matplotlib is installed, else coupler_curve.csv (x and y of every step,
exact), into OUT_FOLDER (default: the current folder), and saves the linkage as coupler_curve.stm, which
the window and stmtool open.
"""

import pathlib
import sys

import morvane

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")

# A crank-rocker with a coupler point P held rigidly to the coupler by two rods: the general motion.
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
lk.save(out / "coupler_curve.stm")

xy = lk.path(360, ["P"])  # 361 rows of x, y as numpy.longdouble
report = lk.report()
print(f"{report['loops'][0]['grashof']}: P from x = {morvane.exact(xy[:, 0].min())} to {morvane.exact(xy[:, 0].max())}")

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    with open(out / "coupler_curve.csv", "w") as f:
        f.write("step,P_x,P_y\n")
        for k, (x, y) in enumerate(xy):
            f.write(f"{k},{morvane.exact(x)},{morvane.exact(y)}\n")
    print("wrote", out / "coupler_curve.csv")
else:
    fig, ax = plt.subplots()
    # Plotted in doubles; y grows downwards as on the screen.
    ax.plot(xy[:, 0].astype(float), xy[:, 1].astype(float))
    ax.invert_yaxis()
    ax.set_aspect("equal")
    ax.set_title("The coupler curve of P")
    fig.savefig(out / "coupler_curve.png")
    print("wrote", out / "coupler_curve.png")

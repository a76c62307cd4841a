/*
 * Gives Python the class Linkage over one engine linkage: loading, editing, stepping, and
 * computing tables and a report. A binding converts its arguments with the GIL held, reaches the
 * linkage through locked(), which lets the GIL go and takes the object's mutex, and builds its
 * Python result afterwards. Edits pass through one TLinkageEditor, with take() undoing a group
 * that is refused halfway. The table calls run on a copy through runTable and finishTable, and
 * TInterruptCheck carries a Ctrl-C out of the running loop to where it can be raised.
 */
#include "python/PyLinkage.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/LinkageReport.h"
#include "linkage/editing/LinkageUndo.h"
#include "linkage/files/Stream.h"
#include "motion/Motion.h"
#include "python/PyNumbers.h"
#include "tools/ForcesTable.h"
#include "tools/JsonReader.h"
#include "tools/JsonWriter.h"
#include "tools/LinkageFromJson.h"
#include "tools/MotionRun.h"
#include "tools/MotionTable.h"
#include "tools/ReportJson.h"

namespace morvane_py {

// The content of a new linkage is swapped in, so whatever TLinkage's own constructor had set ends
// up in the local variable and is destroyed with it.
TPyLinkage::TPyLinkage() : L(std::make_unique<TLinkage>()) {
    TLinkageContent content = NewLinkageContent();
    SwapContent(*L, content);
}

// Takes ownership of Linkage, which must not be null: locked() and Edits() dereference L without a
// test.
TPyLinkage::TPyLinkage(std::unique_ptr<TLinkage> Linkage) : L(std::move(Linkage)) {}

// The editor is made at the first edit and kept, bound to *L, so L must not be replaced while it
// exists. Creating it is not synchronised here; callers call this inside locked(), where the mutex
// keeps two threads from making one each.
TLinkageEditor& TPyLinkage::Edits() {
    if (!Editor) Editor = std::make_unique<TLinkageEditor>(*L);
    return *Editor;
}

// Matters when a caught interrupt was not raised, for instance because another exception came
// first: the three references are still owned here and have to be dropped.
TInterruptCheck::~TInterruptCheck() {
    if (!Type_) return;
    // The object may be destroyed on a thread that has let go of the GIL, and reference counts may
    // not be touched without it. The test above spares the usual case, with nothing caught, this
    // wait.
    py::gil_scoped_acquire gil;
    Py_XDECREF(Type_);
    Py_XDECREF(Value_);
    Py_XDECREF(Trace_);
}

// Meant to be called again and again from a running loop without the GIL. It returns true once the
// work should stop, and keeps doing so.
bool TInterruptCheck::Check() {
    // Stops a second look after a catch: another PyErr_Fetch would overwrite the stored references
    // and leak them.
    if (Cancel) return true;
    py::gil_scoped_acquire gil;
    // Python's signal handlers run inside this call, and a nonzero result means one of them
    // raised, as the usual handler of Ctrl-C does with KeyboardInterrupt.
    if (PyErr_CheckSignals() != 0) {
        // PyErr_Fetch clears the interpreter's error and passes its references to the three
        // members. The exception can then wait here while the engine's loop winds down, instead of
        // being thrown through it.
        PyErr_Fetch(&Type_, &Value_, &Trace_);
        Cancel = true;
    }
    return Cancel;
}

// Needs the GIL, so it is called after the block that released it. With nothing caught it does
// nothing, and a second call after a raise does nothing either.
void TInterruptCheck::RaiseIfAny() {
    if (!Type_) return;
    // PyErr_Restore takes the references over. The members must be cleared after it, or the
    // destructor would release the same objects a second time.
    PyErr_Restore(Type_, Value_, Trace_);
    Type_ = Value_ = Trace_ = nullptr;
    // The constructor picks up the error just restored, so Python sees the original exception with
    // its traceback.
    throw py::error_already_set();
}

namespace {

/// Runs Do on the linkage with its lock held and the GIL let go.
template <class F>
auto locked(TPyLinkage& P, F Do) {
    // The GIL goes before the mutex is awaited, and the order matters. A thread waiting for the
    // mutex with the GIL in hand would block the holder, which may need the GIL for an interrupt
    // check, and neither would go on. On leaving, the mutex is freed first and the GIL taken back
    // last.
    py::gil_scoped_release nogil;
    const std::lock_guard<std::mutex> lock(P.Lock);
    // Do runs without the GIL, so it must not touch Python objects or raise through the Python
    // API. Its result is returned by value and is complete before the mutex is freed, which is why
    // callers return copies and not pointers into the linkage.
    return Do(*P.L);
}

/// The bytes the engine opens Path by (a str or an os.PathLike, as os.fsencode takes it), and the name
/// messages give it, as the caller wrote it.
struct TPathArgument {
    std::string Bytes;
    std::string Shown;
};
TPathArgument pathArgument(const py::object& Path) {
    // Both conversions call into Python, so this runs before a caller lets the GIL go. An argument
    // that is no path raises os.fsencode's own TypeError.
    const py::module_ os = py::module_::import("os");
    return {std::string(py::bytes(os.attr("fsencode")(Path))), os.attr("fsdecode")(Path).cast<std::string>()};
}

/// A Python exception of Kind with Message.
[[noreturn]] void raise(PyObject* Kind, const std::string& Message) {
    // Sets the interpreter's error, which error_already_set then takes up. That needs the GIL, so
    // callers note a failure as text while they work and call this after they have the GIL back.
    PyErr_SetString(Kind, Message.c_str());
    throw py::error_already_set();
}

/// The joint names given as the tables list them: Names, or without them (None) every traced joint in name
/// order. ValueError for a name the linkage lacks, listing those it has.
std::vector<TJointIndex> tableJoints(const TLinkage& L, const std::optional<std::vector<std::string>>& Names) {
    // None and an empty list differ: None means the traced joints, an empty list means no joints.
    if (!Names) return TracedJoints(L);
    // The caller's order is kept, and a name given twice is listed twice.
    std::vector<TJointIndex> joints;
    for (const std::string& name : *Names) {
        int index = 0;
        // Thrown as a plain C++ exception because this runs inside locked(), without the GIL. The
        // lock and the GIL are put right as it unwinds, and pybind11 then makes it a ValueError.
        if (!L.Connections.Find(name, index))
            throw std::invalid_argument("the linkage has no joint \"" + Latin1ToUtf8(name) +
                                        "\"; its joints are: " + JointListText(L));
        joints.push_back(static_cast<TJointIndex>(index));
    }
    return joints;
}

std::optional<std::vector<std::string>> jointNames(const py::object& Joints) {
    if (Joints.is_none()) return std::nullopt;
    // Iterating the str "Sw4" would give the names "S", "w" and "4", and the error would then be
    // about joints nobody asked for.
    if (py::isinstance<py::str>(Joints)) throw py::type_error("joints must be a list of joint names, not a str");
    std::vector<std::string> names;
    for (const py::handle item : Joints) {
        if (!py::isinstance<py::str>(item)) throw py::type_error("joints must be a list of joint names");
        names.push_back(NameBytes(py::reinterpret_borrow<py::str>(item), "joint name"));
    }
    return names;
}

long long turnCount(long long Steps) {
    // The upper bound also keeps Steps + 1, the number of rows, far from overflowing a long long.
    if (Steps < 0 || Steps > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument("steps must be a whole number from 0 to 2147483647, not " + std::to_string(Steps));
    return Steps;
}

/// A run over a copy of the linkage, filling rows of a table: what path and analyze share.
struct TTableRun {
    long long Rows = 0;  ///< rows filled: Steps + 1, or fewer when a bind ended the run
    TRunReport Report;
    std::vector<std::string> Messages;  ///< the steps' distinct texts with their counts
};

/// Runs Steps turns of L in Direction, calling Read and then Row(k) for row k = 0.. with the linkage as it
/// stands after k turns; Ctrl-C through Check.
TTableRun runTable(TLinkage& L, const std::function<void()>& Read, long long Steps, int Direction,
                   TInterruptCheck& Check, const std::function<void(long long)>& Row) {
    // Declared before the run, which is given its sink, so that it is destroyed after the run.
    TMessageCounts messages;
    TMotionRun run(L, Direction, messages.Sink(), &Check.Cancel, [&](long long) { Check.Check(); });
    TTableRun result;
    try {
        for (long long k = 0; k <= Steps; ++k) {
            // Row 0 is the linkage before a turn, so the loop makes Steps turns for Steps + 1
            // rows: 360 steps give 361. When Run(1) returns false the loop ends without a row for
            // that turn; if that happens at k = 11, rows 0 to 10 are filled and Rows is 11.
            if (k > 0 && !run.Run(1)) break;
            // Read must come before Row, which takes its values from what Read has just put into
            // the table.
            Read();
            Row(k);
            // Updated after the row is written, so that a cancel in the middle of a turn leaves
            // Rows at the count of finished rows.
            result.Rows = k + 1;
        }
    } catch (const TRunCancelled&) {
    }
    // Reached after a cancel as well: TRunCancelled is swallowed above because the reason for it
    // is kept in Check, and finishTable raises it from there.
    result.Report = run.Report();
    result.Messages = messages.Lines();
    return result;
}

/// After a table's run: the interrupt raised, or the steps' messages and a bind that ended the run as
/// warnings.
void finishTable(const TTableRun& Run, TInterruptCheck& Check) {
    // First, so that an interrupted call raises without giving warnings about a run that was cut
    // short.
    Check.RaiseIfAny();
    for (const std::string& line : Run.Messages) Warn(line);
    if (Run.Report.Halted || Run.Report.Locked) Warn(RunEndMessage(Run.Report));
}

/// Applies Result: a refusal undoes the edits of Done, newest first, and raises ValueError with its reason.
void take(TLinkageEditor& Editor, std::vector<std::unique_ptr<TEditRecord>>& Done, TEditResult Result) {
    // The engine reports a refusal as a value, not as an exception. This turns it into one, with
    // the earlier edits of the same call taken back, so that a call with several edits takes
    // effect as a whole or not at all.
    if (Result.Refused()) {
        // Newest first because later edits build on earlier ones: adding a joint and renaming it
        // has to be undone by giving back the old name and then removing the joint.
        for (auto r = Done.rbegin(); r != Done.rend(); ++r) Editor.Undo(**r);
        throw std::invalid_argument(Result.Refusal);
    }
    // An edit may succeed without a record; there is then nothing to undo later.
    if (Result.Record) Done.push_back(std::move(Result.Record));
}

TColor colorOf(long long C) {
    // Tested before the cast to TColor: 16777215 (0xFFFFFF) passes, while 16777216 and negative
    // numbers are refused.
    if (C < 0 || C > 0xFFFFFF) throw std::invalid_argument("A colour is a value from #000000 to #FFFFFF");
    return static_cast<TColor>(C);
}

// Builds Python objects, so it is called after the run, with the GIL back.
py::dict runReportDict(const TRunReport& R, const std::vector<std::string>& Messages) {
    py::dict d;
    d["turns"] = R.Turns;
    // The place of the bind is given when it ended the run, and the key says how: "bind" for a
    // halt, "lock" for a lock. A caller can test for the key.
    if (R.Halted || R.Locked) {
        py::dict bind;
        bind["angle"] = R.BindDegrees;
        bind["joint"] = NameText(R.BindJoint);
        bind["step"] = R.BindStep;
        d[R.Halted ? "bind" : "lock"] = bind;
    }
    // Tied to the policy and not to the count, so under "reverse" the key is there even when the
    // crank did not turn back.
    if (R.Policy == TBindPolicy::Reverse) d["reversals"] = R.Reversals;
    py::list messages;
    for (const std::string& m : Messages) messages.append(NameText(m));
    d["messages"] = messages;
    d["messagesDropped"] = R.MessagesDropped;
    return d;
}

// Looks Word up in a table of setting names and builds the error's list of choices from the same
// table, so a setting added to the table is accepted and listed without a change here. It touches
// no Python object.
template <class T, size_t N>
T settingOf(const std::array<TSettingName<T>, N>& Names, const std::string& Word, const char* What) {
    if (const std::optional<T> value = SettingNamed(Names, Word)) return *value;
    throw std::invalid_argument(std::string(What) + " must be " + SettingChoices(Names, true) + ", not \"" + Word +
                                "\"");
}

/// A finite real, What naming it in the message.
extended finiteReal(const py::object& Value, const char* What) {
    const extended v = ToExtended(Value, What);
    // Refuses NaN and both infinities, which ToExtended alone is not relied on to do.
    if (!std::isfinite(v)) throw py::value_error(std::string(What) + " must be a finite number");
    return v;
}

/// A pair of reals (x, y), What naming it in the messages.
TFloatPoint realPoint(const py::object& Value, const char* What) {
    // A str has a length and can be indexed, so "12" would otherwise pass for the point (1, 2). An
    // object without a length, such as a generator or a bare number, gets the same message.
    if (py::isinstance<py::str>(Value) || !py::hasattr(Value, "__len__") || py::len(Value) != 2)
        throw py::value_error(std::string(What) + " must be a pair of two numbers");
    return {ToExtended(Value[py::int_(0)], What), ToExtended(Value[py::int_(1)], What)};
}

/// The place of the first rod named Name, as the editor's calls take it. ValueError for a name no rod has.
size_t rodIndex(const TLinkage& L, const std::string& Name) {
    // Names are compared exactly, and the first match wins when several rods share a name. The
    // index holds for as long as the caller keeps the lock, since another thread could change the
    // rods after that.
    for (size_t i = 0; i < L.Rods.size(); ++i)
        if (L.Rods[i]->Name == Name) return i;
    throw std::invalid_argument("No rod is named \"" + Name + "\"");
}

/// The load a dict describes: {"joint", "force": (fx, fy)} or {"rod", "torque"}.
TLoad loadOf(py::handle Item) {
    const char* const form = "a load is {\"joint\": name, \"force\": (fx, fy)} or {\"rod\": name, \"torque\": t}";
    if (!py::isinstance<py::dict>(Item)) throw py::type_error(form);
    const py::dict d = py::reinterpret_borrow<py::dict>(Item);
    // Reads the name under Key and turns it into the engine's bytes; a value that is not a str
    // raises TypeError naming the key.
    const auto name = [&](const char* Key) {
        const py::object v = d[Key];
        if (!py::isinstance<py::str>(v)) throw py::type_error(std::string(Key) + " of a load must be a name");
        return NameBytes(py::reinterpret_borrow<py::str>(v), Key);
    };
    TLoad load;
    // The size is tested along with the keys so that a dict with something extra is refused and
    // not half read: {"joint", "force", "torque"} has three members and raises ValueError.
    if (d.size() == 2 && d.contains("joint") && d.contains("force")) {
        load.Kind = TLoadKind::Force;
        load.Target = name("joint");
        load.Force = realPoint(d["force"], "force");
    } else if (d.size() == 2 && d.contains("rod") && d.contains("torque")) {
        load.Kind = TLoadKind::Torque;
        load.Target = name("rod");
        load.Torque = ToExtended(d["torque"], "torque");
    } else {
        throw py::value_error(form);
    }
    return load;
}

/// One change of the linkage's mechanical setting through the editor, as the mechanics panel makes it
/// (Text names it); a refusal raises ValueError with its reason.
void setMechanics(TPyLinkage& P, const std::function<void(TMechanics&)>& Change, const char* Text) {
    // The current setting is copied, changed and given back whole under one hold of the lock, so
    // two threads setting different members cannot overwrite each other's change. Change runs
    // without the GIL and should hold engine values already converted.
    locked(P, [&](TLinkage& L) {
        TMechanics m = L.Mechanics;
        Change(m);
        std::vector<std::unique_ptr<TEditRecord>> done;
        // P.Edits() appears twice, but both calls return the same editor, so the order in which
        // the arguments are evaluated does not matter. With this single edit a refusal has nothing
        // earlier to undo.
        take(P.Edits(), done, P.Edits().SetMechanics(m, Text));
        return 0;
    });
}

const char* const kLinkageDoc = R"(A planar linkage: joints (pins) with names and exact places, and rods that name
the joints they join; the engine's own model, every real a long double.

Linkage() is empty, as the window's "New linkage" is: no joints, no rods, the
general motion and "reverse" when rods bind. Linkage.load(path) reads a .stm
file, Linkage.from_json(text) the JSON form `stmtool show` prints, and
morvane.default_linkage() gives the built-in windshield wiper.

Reals given to the engine may be floats, ints, numpy reals (numpy.longdouble
keeps every bit) or decimal strs ("0.1" is read straight into a long double);
reals handed back are numpy.longdouble. The mechanics (length_unit,
model_unit, gravity, rpm, loads, each rod's mass, centre and inertia:
rod_mechanics, set_rod_mechanics) are edited as the window's panels edit
them, and saving keeps them (a V3 file). path, analyze, forces and report work on a copy
of the linkage as it stands (what saving it now would keep) and leave it where
it is; step moves it. Long calls let go of the GIL, and Ctrl-C stops them.)";

}  // namespace

void DefineLinkage(py::module_& Module) {
    py::class_<TPyLinkage> c(Module, "Linkage", kLinkageDoc);
    c.def(py::init<>(), "An empty linkage: the general motion, \"reverse\" when rods bind.");

    c.def_static(
        "load",
        [](const py::object& Path) {
            const TPathArgument path = pathArgument(Path);
            auto linkage = std::make_unique<TLinkage>();
            bool loaded = false;
            // The kind of error is noted here and raised after the block, because setting a Python
            // error needs the GIL. A null kind means that nothing was thrown.
            PyObject* kind = nullptr;
            std::string failure;
            {
                // No lock is needed while the file is read: the linkage is still local to this
                // call.
                py::gil_scoped_release nogil;
                try {
                    loaded = linkage->LoadFromFile(path.Bytes);
                } catch (const EFOpenError& e) {
                    // A file that cannot be opened is kept apart as OSError; other failures while
                    // reading become ValueError.
                    kind = PyExc_OSError;
                    failure = e.what();
                } catch (const std::exception& e) {
                    kind = PyExc_ValueError;
                    failure = e.what();
                }
            }
            if (kind) raise(kind, path.Shown + ": " + failure);
            // LoadFromFile has two ways to fail. It throws for a file it cannot open or read
            // through, handled above, and returns false for one that is no linkage definition
            // file.
            if (!loaded) raise(PyExc_ValueError, NotLinkageFileMessage(path.Shown));
            return std::make_unique<TPyLinkage>(std::move(linkage));
        },
        py::arg("path"),
        R"(Loads a linkage definition file (.stm, V1 or V2).

OSError when the file cannot be opened; ValueError when it is no linkage
definition file ('"d.txt" is not a linkage definition file') or is damaged
('d.stm: Stream read error').)");

    c.def_static(
        "from_json",
        [](const std::string& Text) {
            // Stays null when reading fails, which is the test used after the block.
            std::unique_ptr<TLinkage> linkage;
            std::string failure;
            {
                py::gil_scoped_release nogil;
                try {
                    TJsonTextSource source(Text);
                    linkage = ReadLinkageJson(source);
                } catch (const EJsonError& e) {
                    failure = std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what();
                }
            }
            if (!linkage) raise(PyExc_ValueError, failure);
            return std::make_unique<TPyLinkage>(std::move(linkage));
        },
        py::arg("text"),
        R"(The linkage a JSON text describes, in the form `stmtool show` prints and
`stmtool pack` reads (members that may be left out take their defaults), every
real read exactly. ValueError with the fault's line, column and member path:
"7:47: rods[1].connections[1]: expected a string, not a number".)");

    c.def(
        "to_json",
        [](TPyLinkage& P, bool Compact) {
            // The text is made in one hold of the lock, so it shows a single state of the linkage
            // even while other threads edit it. The Python str is made from it after the lock is
            // gone.
            std::string text = locked(P, [&](TLinkage& L) {
                return JsonText([&](std::FILE* Out) { WriteLinkageJson(Out, L, {}, {}, Compact); });
            });
            if (!text.empty() && text.back() == '\n') text.pop_back();  // the writer ends its text with a newline
            return py::str(text);
        },
        py::arg("compact") = false,
        R"(The linkage as the JSON text `stmtool show` prints (indented, or on one line
with compact=True), every real exact.)");

    c.def(
        "save",
        [](TPyLinkage& P, const py::object& Path) {
            const TPathArgument path = pathArgument(Path);
            std::string failure;
            locked(P, [&](TLinkage& L) {
                try {
                    L.SaveToFile(path.Bytes);
                } catch (const std::exception& e) {
                    // Caught inside the lambda because the Python error has to wait for the GIL.
                    // Whatever the failure is, it is raised as OSError with the path as the caller
                    // wrote it.
                    failure = path.Shown + ": " + e.what();
                }
                return 0;
            });
            if (!failure.empty()) raise(PyExc_OSError, failure);
        },
        py::arg("path"),
        R"(Saves the linkage definition file: V1 for the four-bar stages with "stretch",
else V2. A failed save leaves the file as it was and raises OSError.)");

    c.def(
        "copy",
        [](TPyLinkage& P) {
            // The new object has a mutex of its own and no editor yet, so edits of the copy and of
            // this linkage do not affect or wait for each other.
            return std::make_unique<TPyLinkage>(locked(P, [](TLinkage& L) { return CopyLinkage(L); }));
        },
        "A copy of the joints, rods, motion setting and mechanics (not the traced paths).");

    c.def_property_readonly(
        "joints",
        [](TPyLinkage& P) {
            // Done in two steps: the names are copied out as strings under the lock, then the
            // Python list is built with the GIL held. Building the list inside locked() would
            // create Python objects without the GIL.
            const std::vector<std::string> names = locked(P, [](TLinkage& L) {
                std::vector<std::string> n;
                for (int i = 0; i < L.Connections.Count(); ++i) n.push_back(L.Connections.Objects(i)->Name);
                return n;
            });
            py::list list;
            for (const std::string& n : names) list.append(NameText(n));
            return list;
        },
        "The joints' names, in the joint list's order (by name, letter case ignored).");

    c.def_property_readonly(
        "rods",
        [](TPyLinkage& P) {
            // Copies the names first and makes the list afterwards, for the same reason as in
            // "joints".
            const std::vector<std::string> names = locked(P, [](TLinkage& L) {
                std::vector<std::string> n;
                for (const auto& r : L.Rods) n.push_back(r->Name);
                return n;
            });
            py::list list;
            for (const std::string& n : names) list.append(NameText(n));
            return list;
        },
        "The rods' names, in order (rod 0 is the four-bar stages' crank).");

    c.def_property(
        "motion",
        [](TPyLinkage& P) { return std::string(MotionTypeName(locked(P, [](TLinkage& L) { return L.MotionType; }))); },
        [](TPyLinkage& P, const std::string& Word) {
            // The word is checked before the lock is taken, so a misspelt one raises ValueError
            // without waiting for a long step on another thread.
            const TMotionType type = settingOf(kMotionTypeNames, Word, "motion");
            locked(P, [&](TLinkage&) {
                std::vector<std::unique_ptr<TEditRecord>> done;
                // A refusal by the editor comes out of take() as ValueError, and done holds
                // nothing to undo before this first edit.
                take(P.Edits(), done, P.Edits().SetMotionType(type));
                return 0;
            });
        },
        R"(The motion type: "fourbar" (the four-bar stages) or "general". Setting it,
even to the one set, starts the general motion again from the joints as they
stand.)");

    c.def_property(
        "on_bind",
        [](TPyLinkage& P) { return std::string(BindPolicyName(locked(P, [](TLinkage& L) { return L.BindPolicy; }))); },
        [](TPyLinkage& P, const std::string& Word) {
            // An unknown word is refused with the list of choices before the linkage is touched.
            const TBindPolicy policy = settingOf(kBindPolicyNames, Word, "on_bind");
            locked(P, [&](TLinkage&) {
                std::vector<std::unique_ptr<TEditRecord>> done;
                take(P.Edits(), done, P.Edits().SetBindPolicy(policy));
                return 0;
            });
        },
        R"(What a step does when rods bind: "stretch" (the rods stretch), "halt" (the
turn is refused) or "reverse" (the crank turns back).)");

    c.def_property(
        "length_unit",
        [](TPyLinkage& P) {
            return std::string(LengthUnitName(locked(P, [](TLinkage& L) { return L.Mechanics.LengthUnit; })));
        },
        [](TPyLinkage& P, const std::string& Word) {
            const TLengthUnit unit = settingOf(kLengthUnitNames, Word, "length_unit");
            setMechanics(
                P, [&](TMechanics& M) { M.LengthUnit = unit; }, "Length unit");
        },
        R"(The length the model's numbers are in, with model_unit: "mm" (a new
linkage's and every older file's), "cm", "m" or "in".)");

    c.def_property(
        "model_unit",
        [](TPyLinkage& P) { return LongDouble(locked(P, [](TLinkage& L) { return L.Mechanics.ModelUnit; })); },
        [](TPyLinkage& P, const py::object& Value) {
            // Conversion needs the GIL and so comes before setMechanics. The range is left to the
            // editor, whose refusal becomes a ValueError.
            const extended v = ToExtended(Value, "model_unit");
            setMechanics(
                P, [&](TMechanics& M) { M.ModelUnit = v; }, "Model unit");
        },
        "How many length units one model unit (a pixel of the view) is, above 0; 1 by default.");

    c.def_property(
        "gravity",
        [](TPyLinkage& P) {
            // Both components are read in one hold of the lock, so a change on another thread
            // cannot mix an old gx with a new gy.
            const TFloatPoint g = locked(P, [](TLinkage& L) { return L.Mechanics.Gravity; });
            return py::make_tuple(LongDouble(g.X), LongDouble(g.Y));
        },
        [](TPyLinkage& P, const py::object& Value) {
            const TFloatPoint g = realPoint(Value, "gravity");
            setMechanics(
                P, [&](TMechanics& M) { M.Gravity = g; }, "Gravity");
        },
        R"(Gravity (gx, gy) in m/s^2 in the model's axes: (0, 9.81) points down the
screen; (0, 0), the default, is none.)");

    c.def_property(
        "rpm", [](TPyLinkage& P) { return LongDouble(locked(P, [](TLinkage& L) { return L.Mechanics.Rpm; })); },
        [](TPyLinkage& P, const py::object& Value) {
            const extended v = ToExtended(Value, "rpm");
            setMechanics(
                P, [&](TMechanics& M) { M.Rpm = v; }, "Crank speed");
        },
        R"(The first crank's speed in revolutions per minute, turning the way its steps
go; 0, the default, is statics.)");

    c.def_property(
        "loads",
        [](TPyLinkage& P) {
            // A copy of the whole list, so the dicts below can be built without the lock.
            const std::vector<TLoad> loads = locked(P, [](TLinkage& L) { return L.Mechanics.Loads; });
            py::list list;
            for (const TLoad& load : loads) {
                py::dict d;
                // The keys written here are the ones loadOf accepts, so the list read from this
                // property can be changed and assigned back.
                if (load.Kind == TLoadKind::Force) {
                    d["joint"] = NameText(load.Target);
                    d["force"] = py::make_tuple(LongDouble(load.Force.X), LongDouble(load.Force.Y));
                } else {
                    d["rod"] = NameText(load.Target);
                    d["torque"] = LongDouble(load.Torque);
                }
                list.append(d);
            }
            return list;
        },
        [](TPyLinkage& P, const py::object& Value) {
            // The whole list is parsed before the linkage is touched, so one bad item leaves the
            // old loads in place. The vector is then moved into the setting, which works because
            // setMechanics calls its Change once.
            std::vector<TLoad> loads;
            for (const py::handle item : Value) loads.push_back(loadOf(item));
            setMechanics(
                P, [&](TMechanics& M) { M.Loads = std::move(loads); }, "Load");
        },
        R"(The loads, as a list of dicts: {"joint": name, "force": (fx, fy)}, a force in
N on a joint in the model's axes, and {"rod": name, "torque": t}, a torque in
N m on a rod, positive the way the model's angles grow. Set the whole list;
ValueError with the program's reason for a joint or rod there is not or a
number that is not finite.)");

    c.def(
        "rod_mechanics",
        [](TPyLinkage& P, const py::str& Name) {
            const std::string name = NameBytes(Name, "rod name");
            TRodMechanics m;
            TFloatPoint centre;
            locked(P, [&](TLinkage& L) {
                const TRod& rod = *L.Rods[rodIndex(L, name)];
                m = rod.Mechanics;
                // Turns the stored centre into model coordinates from where the rod's ends are
                // now. It is computed under the lock so that the ends and the mechanics belong to
                // the same moment.
                centre = m.CentreAt(rod.P1, rod.P2);
                return 0;
            });
            py::dict d;
            d["mass"] = LongDouble(m.Mass);
            // Both arms are wrapped as py::object because the conditional needs one type, and a
            // tuple and None have different ones.
            d["centre"] = m.HasCentre ? py::object(py::make_tuple(LongDouble(centre.X), LongDouble(centre.Y)))
                                      : py::object(py::none());
            d["inertia"] = m.HasInertia ? LongDouble(m.Inertia) : py::object(py::none());
            return d;
        },
        py::arg("name"),
        R"(The rod's (the first of that name) mass and how it is spread: {"mass" (kg),
"centre" (the centre of mass (x, y) where the rod stands now, model
coordinates; None: the middle of its ends), "inertia" (kg m^2 about the
centre; None: a slender bar's, m L^2 / 12)}.)");

    c.def(
        "set_rod_mechanics",
        [](TPyLinkage& P, const py::str& Name, const py::kwargs& Values) {
            const std::string name = NameBytes(Name, "rod name");
            std::optional<extended> mass;
            // Two levels of optional tell three cases apart: outer empty, the argument was not
            // given; inner empty, None was given and the default is wanted; both filled, a value.
            // The conditionals below yield the inner optional type, so None fills the outer one; a
            // bare std::nullopt assigned here would read as "not given".
            std::optional<std::optional<TFloatPoint>> centre;
            std::optional<std::optional<extended>> inertia;
            // Arguments are read to the end before the first edit, so an unknown word or a bad
            // number raises with the rod untouched.
            for (const auto& [key, value] : Values) {
                const std::string word = py::str(key);
                const py::object v = py::reinterpret_borrow<py::object>(value);
                if (word == "mass")
                    mass = ToExtended(v, "mass");
                else if (word == "centre")
                    centre = v.is_none() ? std::nullopt : std::optional(realPoint(v, "centre"));
                else if (word == "inertia")
                    inertia = v.is_none() ? std::nullopt : std::optional(ToExtended(v, "inertia"));
                else
                    throw py::type_error("set_rod_mechanics takes mass, centre and inertia, not " + word);
            }
            locked(P, [&](TLinkage& L) {
                const size_t rod = rodIndex(L, name);
                TLinkageEditor& e = P.Edits();
                // The three edits share this list. If the mass is accepted and the inertia then
                // refused, take() undoes the mass before it raises.
                std::vector<std::unique_ptr<TEditRecord>> done;
                if (mass) take(e, done, e.SetRodMass(rod, *mass));
                if (centre) take(e, done, e.SetRodCentre(rod, *centre));
                if (inertia) take(e, done, e.SetRodInertia(rod, *inertia));
                return 0;
            });
        },
        py::arg("name"),
        R"(Sets the rod's (the first of that name) mass (kg, 0 or more), centre (a model
point (x, y) where the rod stands now, which then moves with the rod; None:
the middle of its ends) and inertia (kg m^2 about the centre, 0 or more; None:
a slender bar's), those given only: set_rod_mechanics("R1", mass=0.2,
centre=(150, 320)). ValueError with the program's reason, the rod as it was.)");

    c.def(
        "position",
        [](TPyLinkage& P, const py::str& Name) {
            const std::string name = NameBytes(Name, "joint name");
            // The joint's pointer is good while the lock is held, so the place is copied out. An
            // empty optional says there is no such joint, and the error is raised after the
            // lambda, where the GIL is back.
            const std::optional<TFloatPoint> at = locked(P, [&](TLinkage& L) -> std::optional<TFloatPoint> {
                const TConnection* j = L.FindConnection(name);
                return j ? std::optional(j->Position) : std::nullopt;
            });
            if (!at) raise(PyExc_ValueError, "No joint is named \"" + std::string(Name) + "\"");
            return py::make_tuple(LongDouble(at->X), LongDouble(at->Y));
        },
        py::arg("name"), "The joint's place (x, y) as numpy.longdouble, model units (the view's pixels, y down).");

    c.def(
        "add_joint",
        [](TPyLinkage& P, const py::str& Name, const py::object& X, const py::object& Y, bool Fixed, bool Traced,
           std::optional<long long> Color) {
            const std::string name = NameBytes(Name, "joint name");
            // A str such as "0.1" is accepted as a coordinate. Whether the place is finite is
            // judged by the editor.
            const TFloatPoint at{ToExtended(X, "x"), ToExtended(Y, "y")};
            // The flag is kept separately because 0 is a colour of its own, black, and could not
            // stand for "not given".
            const bool colored = Color.has_value();
            const TColor color = colored ? colorOf(*Color) : 0;
            locked(P, [&](TLinkage&) {
                TLinkageEditor& e = P.Edits();
                std::vector<std::unique_ptr<TEditRecord>> done;
                TEditResult added = e.AddJoint(Fixed, at);
                // The editor chooses a name for the new joint. It is read before added is moved
                // into take(), after which the result should no longer be used.
                const std::string made = added.Joint;
                take(e, done, std::move(added));
                // The wanted name is tested by this rename. If it is taken or unfit, the refusal
                // undoes the added joint too, so a failed call leaves no joint under a made-up
                // name.
                if (made != name) take(e, done, e.RenameJoint(made, name));
                // Comes after the rename because it finds the joint by its final name. For a fixed
                // joint the refusal here takes the whole addition back.
                if (Traced) take(e, done, e.SetJointTraced(name, true));
                if (colored) take(e, done, e.SetJointColor(name, color));
                return 0;
            });
        },
        py::arg("name"), py::arg("x"), py::arg("y"), py::arg("fixed") = false, py::arg("traced") = false,
        py::arg("color") = py::none(),
        R"(Adds a joint at (x, y): fixed (a base pivot) or moving, and traced (a moving
joint that records its path). color is 0x00BBGGRR; by default maroon for a fixed
joint, blue for a moving one. An edit of a four-bar-stages linkage takes it
over to the general motion, as in the window. ValueError with the program's
reason for a name taken or unfit ('"ABCD" is too long: a rod can name joints of
at most 3 characters'), a place that is not finite, a traced fixed joint.)");

    c.def(
        "add_rod",
        [](TPyLinkage& P, const py::str& Name, const py::object& Joints, bool Crank, bool Guide, int Step,
           std::optional<long long> Color, std::optional<int32_t> Width) {
            const std::string name = NameBytes(Name, "rod name");
            const std::optional<std::vector<std::string>> joints = jointNames(Joints);
            // None comes back from jointNames as an empty optional, so it is refused here and does
            // not mean the traced joints as it does in path.
            if (!joints || joints->size() < 2) throw std::invalid_argument("A rod needs two different joints");
            if (Crank && Guide) throw std::invalid_argument("A rod is a crank or a guide, not both");
            // A step without crank=True is refused instead of being dropped silently. A step of 1
            // cannot be told from the default and passes.
            if (Step != 1 && !Crank) throw std::invalid_argument("Only a crank has a step");
            const bool colored = Color.has_value();
            const TColor color = colored ? colorOf(*Color) : 0;
            const bool widthGiven = Width.has_value();
            const int32_t width = widthGiven ? *Width : 0;
            locked(P, [&](TLinkage& L) {
                TLinkageEditor& e = P.Edits();
                std::vector<std::unique_ptr<TEditRecord>> done;
                // AddRod takes two joints. Longer lists start with their first two, and the full
                // list is set a few lines below.
                take(e, done, e.AddRod((*joints)[0], (*joints)[1]));
                // The new rod stands last, so its place is the size less one: with three rods
                // already there it is index 3. The edits below use that index, so the rename
                // cannot make them miss the rod.
                const size_t rod = L.Rods.size() - 1;
                if (joints->size() > 2) {
                    std::string list;
                    // SetRodJoints takes the joints as one text, so A, B and C become "A, B, C".
                    // It is the whole list, including the two the rod already has.
                    for (const std::string& j : *joints) list += (list.empty() ? "" : ", ") + j;
                    take(e, done, e.SetRodJoints(rod, list));
                }
                if (L.Rods[rod]->Name != name) take(e, done, e.RenameRod(rod, name));
                if (Crank) take(e, done, e.SetRodKind(rod, TRodKind::Crank));
                if (Guide) take(e, done, e.SetRodKind(rod, TRodKind::Guide));
                // After the rod has been made a crank, since only a crank has a step. A step of 1
                // needs no edit.
                if (Crank && Step != 1) take(e, done, e.SetRodStep(rod, Step));
                if (colored) take(e, done, e.SetRodColor(rod, color));
                if (widthGiven) take(e, done, e.SetRodWidth(rod, width));
                return 0;
            });
        },
        py::arg("name"), py::arg("joints"), py::arg("crank") = false, py::arg("guide") = false, py::arg("step") = 1,
        py::arg("color") = py::none(), py::arg("width") = py::none(),
        R"(Appends a rod through the joints named, first to last; its ends, angle and
length come from their places. crank: it turns about its first joint by step
whole degrees per turn of the loop (-360 to 360); guide: a straight guide along
which its further joints slide. color is 0x00BBGGRR (by default the window's
palette), width 1 to 100 pixels (8). ValueError with the program's reason.)");

    c.def(
        "move_joint",
        [](TPyLinkage& P, const py::str& Name, const py::object& X, const py::object& Y) {
            const std::string name = NameBytes(Name, "joint name");
            const TFloatPoint to{ToExtended(X, "x"), ToExtended(Y, "y")};
            locked(P, [&](TLinkage&) {
                TLinkageEditor& e = P.Edits();
                std::vector<std::unique_ptr<TEditRecord>> done;
                // The place goes through the editor like the other edits, so a refusal leaves the
                // joint where it was and raises ValueError.
                take(e, done, e.MoveJoint(name, to));
                return 0;
            });
        },
        py::arg("name"), py::arg("x"), py::arg("y"),
        R"(Moves the joint to (x, y), alone, as the linkage panel does; the rods that
name it take their new lengths and angles.)");

    c.def(
        "step",
        [](TPyLinkage& P, long long N, bool Backwards) {
            turnCount(N);
            TInterruptCheck check;
            std::vector<std::string> messages;
            long long dropped = 0;
            // This run works on the linkage itself, not on a copy, and holds its lock to the end,
            // so calls on the same object from other threads wait for it. Threads that use other
            // linkages go on, because the GIL is free.
            TRunReport report = locked(P, [&](TLinkage& L) {
                // The sink is given messages and dropped, declared outside the lambda so that they
                // can be read after the run. The last argument checks for Ctrl-C and sets the flag
                // whose address is passed before it.
                TMotionRun run(L, Backwards ? -1 : 1, KeepingMessages(messages, dropped), &check.Cancel,
                               [&](long long) { check.Check(); });
                try {
                    run.Run(N);
                } catch (const TRunCancelled&) {
                }
                return run.Report();
            });
            // TRunCancelled was swallowed inside the lambda; here the interrupt behind it is
            // raised, in place of a report of the part that ran.
            check.RaiseIfAny();
            report.MessagesDropped = dropped;
            return runReportDict(report, messages);
        },
        py::arg("n") = 1, py::arg("backwards") = false,
        R"(Runs n turns of the motion loop, as `stmtool run` does: each turn one step of
the crank (forwards, or backwards), a bind handled as on_bind says; a halt or a
lock ends the run. Returns {"turns", "messages" (the first 1000 texts the steps
raised, "???"), "messagesDropped"}, with "reversals" under "reverse" and
"bind" or "lock" {"angle", "joint", "step"} when one ended the run.)");

    c.def(
        "path",
        [](TPyLinkage& P, long long Steps, const py::object& Joints, bool Backwards) {
            // Steps is tested before Steps + 1 is used as an array size.
            turnCount(Steps);
            const std::optional<std::vector<std::string>> names = jointNames(Joints);
            std::unique_ptr<TLinkage> copy;
            std::vector<TJointIndex> joints;
            locked(P, [&](TLinkage& L) {
                // The joint indices are looked up in the same hold of the lock in which the copy
                // is made, so they fit the copy. The lock is then free during the run, and the
                // linkage can be used meanwhile.
                joints = tableJoints(L, names);
                copy = CopyLinkage(L);
                return 0;
            });
            TMotionTable table(*copy, joints, TTableColumns::Positions);
            // The array is made at full size before the GIL is let go, since numpy cannot allocate
            // without it. The loop then writes through the raw pointer and makes no Python object.
            py::array_t<long double> rows(
                {static_cast<py::ssize_t>(Steps + 1), static_cast<py::ssize_t>(table.Width())});
            long double* out = rows.mutable_data();
            TInterruptCheck check;
            TTableRun run;
            {
                py::gil_scoped_release nogil;
                run = runTable(
                    *copy, [&] { table.Read(); }, Steps, Backwards ? -1 : 1, check,
                    [&](long long K) {
                        const auto values = table.Values();
                        // Rows lie one after another, so row K starts at K times the width: with
                        // two joints the width is 4, and row 3 starts at element 12.
                        std::copy(values.begin(), values.end(), out + K * static_cast<long long>(values.size()));
                    });
            }
            finishTable(run, check);
            // When the run ended early the remaining rows were not written, so the array is cut to
            // those that were filled.
            if (run.Rows == Steps + 1) return rows;
            return py::array_t<long double>(rows[py::slice(0, run.Rows, 1)]);
        },
        py::arg("steps"), py::arg("joints") = py::none(), py::arg("backwards") = false,
        R"(The joints' places over steps turns of the motion loop, as `stmtool path`: a
numpy array of numpy.longdouble, shape (steps + 1, 2 * len(joints)), row k the
x, y of each joint after k turns (row 0 the linkage as it stands). joints are
names, by default the traced ones in name order. A halt or a lock ends the rows
where the run ends (RuntimeWarning says where); the steps' texts ("???") are
counted in a RuntimeWarning. The linkage itself does not move.)");

    c.def(
        "analyze",
        [](TPyLinkage& P, std::optional<long long> Steps, const py::object& Joints, bool Backwards) {
            if (Steps) turnCount(*Steps);
            const std::optional<std::vector<std::string>> names = jointNames(Joints);
            std::unique_ptr<TLinkage> copy;
            std::vector<TJointIndex> joints;
            std::vector<std::string> jointNamesOut;
            locked(P, [&](TLinkage& L) {
                joints = tableJoints(L, names);
                // The names are taken under the lock together with the indices, because they
                // become the result's keys after the run.
                for (const TJointIndex j : joints)
                    jointNamesOut.push_back(L.Connections.Objects(static_cast<int>(j))->Name);
                copy = CopyLinkage(L);
                return 0;
            });
            // An optional lets the table be built inside the block without the GIL and still be
            // used after it.
            std::optional<TMotionTable> table;
            long long steps = 0;
            {
                py::gil_scoped_release nogil;
                table.emplace(*copy, joints, TTableColumns::Motions);
                // Without steps the table says how many turns of the loop make one turn of the
                // crank. The row count depends on it, so the arrays are made after this.
                steps = Steps ? *Steps : table->OneTurn();
            }
            const size_t width = table->Width();
            const auto rowsOf = static_cast<py::ssize_t>(steps + 1);
            // Column c of joint j: row k of array j * 6 + c; the angle beside them.
            std::vector<py::array_t<long double>> columns;
            std::vector<long double*> outs;
            for (size_t i = 0; i < width; ++i) {
                columns.emplace_back(rowsOf);
                // The pointer leads to numpy's own buffer, so it stays good when the vector of
                // arrays grows and moves its handles.
                outs.push_back(columns.back().mutable_data());
            }
            py::array_t<long double> angle(rowsOf);
            long double* angleOut = angle.mutable_data();
            const long double nan = std::numeric_limits<long double>::quiet_NaN();
            TInterruptCheck check;
            TTableRun run;
            {
                py::gil_scoped_release nogil;
                run = runTable(
                    *copy, [&] { table->Read(); }, steps, Backwards ? -1 : 1, check,
                    [&](long long K) {
                        const auto values = table->Values();
                        const auto known = table->Known();
                        angleOut[K] = table->Angle() ? *table->Angle() : nan;
                        // A value the table does not know becomes NaN by itself; the other values
                        // of that row are kept.
                        for (size_t i = 0; i < width; ++i) outs[i][K] = known[i] ? values[i] : nan;
                    });
            }
            finishTable(run, check);
            // Returns the array as it is after a full run, or its filled rows when the run ended
            // early.
            const auto cut = [&](const py::array_t<long double>& A) -> py::object {
                if (run.Rows == steps + 1) return A;
                return py::array_t<long double>(A[py::slice(0, run.Rows, 1)]);
            };
            py::dict result;
            const std::vector<std::string>& suffixes = table->Suffixes();
            for (size_t j = 0; j < joints.size(); ++j) {
                py::dict d;
                // Columns go joint by joint, so with six values a joint, value 3 of joint 2 is
                // column 2 * 6 + 3 = 15. substr(1) drops the suffix's first character to leave a
                // key such as "vx".
                for (size_t s = 0; s < suffixes.size(); ++s)
                    d[py::str(suffixes[s].substr(1))] = cut(columns[j * suffixes.size() + s]);
                result[NameText(jointNamesOut[j])] = d;
            }
            result["angle"] = cut(angle);
            return result;
        },
        py::arg("steps") = py::none(), py::arg("joints") = py::none(), py::arg("backwards") = false,
        R"(The joints' places, velocities and accelerations over steps turns of the
motion loop (by default one turn of the crank), as `stmtool analyze`: a dict by
joint name of dicts "x", "y", "vx", "vy", "ax", "ay", each a numpy.longdouble
array with a row per turn (row 0 the linkage as it stands), NaN where a value
is not available (a limit position, a bind, a joint placed from one), and
"angle", the driving crank's angle in degrees (NaN without rods). Velocities
and accelerations are the derivatives with respect to that angle in radians.
joints, warnings and the linkage as for path.)");

    c.def(
        "forces",
        [](TPyLinkage& P, std::optional<long long> Steps, const py::object& Rpm, const py::object& Gravity,
           bool Backwards) {
            if (Steps) turnCount(*Steps);
            TForceSettings settings;
            // Settings not given stay unset, and the linkage's own speed or gravity then holds.
            if (!Rpm.is_none()) settings.Rpm = finiteReal(Rpm, "rpm");
            if (!Gravity.is_none()) settings.Gravity = realPoint(Gravity, "gravity");
            std::unique_ptr<TLinkage> copy = locked(P, [](TLinkage& L) { return CopyLinkage(L); });
            std::optional<TForcesTable> table;
            long long steps = 0;
            {
                py::gil_scoped_release nogil;
                table.emplace(*copy, settings);
                steps = Steps ? *Steps : table->OneTurn();
            }
            const auto rowsOf = static_cast<py::ssize_t>(steps + 1);
            const size_t pins = table->Pins().size();
            py::array_t<long long> step(rowsOf);
            py::array_t<long double> angle(rowsOf), torque(rowsOf);
            // Pin i's fx in column 2 i, its fy in 2 i + 1.
            std::vector<py::array_t<long double>> columns;
            // The order of the columns is a contract with the filling loop and the dicts below:
            // two for each pin, then one for each slider. With 4 pins and 1 slider the pins use
            // columns 0 to 7 and the slider column 8.
            for (size_t i = 0; i < 2 * pins; ++i) columns.emplace_back(rowsOf);
            // Slider i's normal force, after them.
            const size_t sliders = table->Sliders().size();
            for (size_t i = 0; i < sliders; ++i) columns.emplace_back(rowsOf);
            long long* stepOut = step.mutable_data();
            long double* angleOut = angle.mutable_data();
            long double* torqueOut = torque.mutable_data();
            std::vector<long double*> outs;
            // Pointers are collected after the last column has been added, in the same order as
            // the columns.
            for (auto& column : columns) outs.push_back(column.mutable_data());
            const long double nan = std::numeric_limits<long double>::quiet_NaN();
            std::vector<std::string> disagreements;
            TInterruptCheck check;
            TTableRun run;
            {
                py::gil_scoped_release nogil;
                run = runTable(
                    *copy, [&] { table->Read(); }, steps, Backwards ? -1 : 1, check,
                    [&](long long K) {
                        const TPoseForces& f = table->Forces();
                        stepOut[K] = K;
                        angleOut[K] = table->Angle() ? *table->Angle() : nan;
                        // The forces of a pose are read when Available is set; otherwise the
                        // torque and the force columns of that row get NaN. The step and the angle
                        // are filled either way.
                        torqueOut[K] = f.Available ? f.Torque : nan;
                        for (size_t i = 0; i < pins; ++i) {
                            outs[2 * i][K] = f.Available ? f.PinForces[i].X : nan;
                            outs[2 * i + 1][K] = f.Available ? f.PinForces[i].Y : nan;
                        }
                        for (size_t i = 0; i < sliders; ++i)
                            outs[2 * pins + i][K] = f.Available ? f.SliderNormals[i] : nan;
                        // Notes are collected and not given at once, because a Python warning
                        // needs the GIL, which this loop does not hold.
                        if (std::string note = table->Disagreement(K); !note.empty())
                            disagreements.push_back(std::move(note));
                    });
            }
            // The warnings come in the order stmtool's lines on stderr do.
            check.RaiseIfAny();
            // An interrupt has been raised by now, so a cancelled call gives no warnings. The
            // second RaiseIfAny, inside finishTable, then finds nothing to do.
            for (const std::string& note : disagreements) Warn(note);
            finishTable(run, check);
            for (const std::string& line : table->NotAvailable()) Warn(line);
            // Takes a plain py::object because "step" is an array of integers and the others are
            // of long doubles.
            const auto cut = [&](const py::object& A) -> py::object {
                if (run.Rows == steps + 1) return A;
                return A[py::slice(0, run.Rows, 1)];
            };
            py::dict result;
            result["step"] = cut(step);
            result["angle"] = cut(angle);
            result["torque"] = cut(torque);
            for (size_t i = 0; i < pins; ++i) {
                py::dict d;
                d["fx"] = cut(columns[2 * i]);
                d["fy"] = cut(columns[2 * i + 1]);
                result[NameText(copy->Connections.Objects(static_cast<int>(table->Pins()[i]))->Name)] = d;
            }
            // "n" (and "n2", ... for a joint's further guides) beside a slider's "fx" and "fy", as stmtool's NAME_n.
            for (size_t i = 0; i < sliders; ++i) {
                const TJointIndex j = table->Sliders()[i].Joint;
                // Counts back over the sliders just before this one that have the same joint, so a
                // joint's guides must stand next to each other in the list. For a joint with
                // three, the first finds none and is "n", the second is "n2" and the third "n3".
                size_t nth = 1;
                while (nth <= i && table->Sliders()[i - nth].Joint == j) ++nth;
                const py::str name = NameText(copy->Connections.Objects(static_cast<int>(j))->Name);
                // A joint that slides but is not among the pins has no dict yet and gets one here,
                // with no "fx" or "fy".
                if (!result.contains(name)) result[name] = py::dict();
                // d refers to the dict already in result, so what is stored through it appears
                // there.
                py::dict d = result[name];
                d[py::str("n" + (nth > 1 ? std::to_string(nth) : std::string()))] = cut(columns[2 * pins + i]);
            }
            return result;
        },
        py::arg("steps") = py::none(), py::kw_only(), py::arg("rpm") = py::none(), py::arg("gravity") = py::none(),
        py::arg("backwards") = false,
        R"(The driver torque and every pin's force over steps turns of the motion loop
(by default one turn of the crank), as `stmtool forces`: a dict of numpy
arrays with a row per turn (row 0 the linkage as it stands), "step" (ints),
"angle" (the driving crank's angle in degrees; NaN without rods), "torque" (the
first crank's driving torque, N m, positive the way its angle grows) and, by
the name of every joint that joins two or more links, a dict "fx", "fy": the
force on the joint's first rod from the rest of the linkage, N; and, for a
joint that slides on a guide, "n": the guide's force on it normal to the guide,
N (stmtool's NAME_n; "n2", ... for its further guides). NaN where the
forces are not available (a limit position, no crank, redundant supports):
RuntimeWarning says why and at how many rows, and so does a torque that
disagrees with virtual work. Under the linkage's masses, loads, gravity and
speed; rpm and gravity (gx, gy in m/s^2, model axes: (0, 9.81) points down the
screen) in place of its own. Warnings and the linkage as for path.)");

    c.def(
        "report",
        [](TPyLinkage& P) {
            // The lock is held just for the copy. The sweep that follows may take long, and the
            // linkage stays free for other calls.
            std::unique_ptr<TLinkage> copy = locked(P, [](TLinkage& L) { return CopyLinkage(L); });
            std::string text;
            TInterruptCheck check;
            {
                py::gil_scoped_release nogil;
                try {
                    // The sweep gets the same pair as the runs do: the flag's address to watch,
                    // and a progress callback that sets it on Ctrl-C.
                    const TSweepControl control{&check.Cancel, [&](double) { check.Check(); }};
                    const TLinkageReport report = MakeLinkageReport(TReportInput(*copy), control);
                    text = JsonText([&](std::FILE* Out) {
                        TJsonWriter w(Out, true);
                        WriteReportJson(w, report);
                        w.Finish();
                    });
                } catch (const TSweepCancelled&) {
                }
            }
            // Must come before the parsing: a cancelled sweep leaves text empty, which is no JSON
            // document.
            check.RaiseIfAny();
            return ParseJson(text);
        },
        R"(The linkage report, the very document `stmtool report --json` prints, as a dict:
{"dof", "links", "joints", "loops": [{"rods", "grashof"}], "transmission":
[{"joint", "min_deg", "min_at_deg", "max_deg", "max_at_deg", "worst_deg"}],
"limits": [{"joint", "angle_deg"}], "swings": [{"rod", "min_deg", "max_deg"}],
"strokes": [{"joint", "length"}], "timeRatio"}, and with masses or loads
"forces": {"notAvailable", "peakTorque", "peakTorqueAt_deg", "rmsTorque",
"peakPower", "peakPowerAt_deg", "samples", "unavailable", "pins": [{"joint",
"rod", "peak", "peakAt_deg"}]}. Reals are numpy.longdouble (a whole number
reads as an int), None what the sweep could not give.)");

    c.def("__repr__", [](TPyLinkage& P) {
        // The counts and the two settings are read in one hold of the lock, so the text describes
        // one state. It also means that repr waits while step() is running on the same object.
        const std::string text = locked(P, [](TLinkage& L) {
            return "<morvane.Linkage: " + std::to_string(L.Connections.Count()) + " joints, " +
                   std::to_string(L.Rods.size()) + " rods, " + std::string(MotionTypeName(L.MotionType)) + ", " +
                   std::string(BindPolicyName(L.BindPolicy)) + ">";
        });
        return text;
    });
}

}  // namespace morvane_py

// The linkage as Python holds it: the engine's TLinkage with its editor, and a lock, since long calls let
// go of the interpreter's lock and another Python thread may then call on the same linkage.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/Linkage.h"

namespace morvane_py {

namespace py = pybind11;

/// A Python morvane.Linkage. Every use of L takes Lock, and takes it without holding the GIL (so that a
/// thread that holds the lock may take the GIL to look for Ctrl-C).
class TPyLinkage {
public:
    /// The content of the window's "New linkage": no joints, no rods, the general motion, Reverse at a bind.
    TPyLinkage();
    explicit TPyLinkage(std::unique_ptr<TLinkage> Linkage);

    std::mutex Lock;
    std::unique_ptr<TLinkage> L;
    /// Made on the first edit; the linkage outlives it.
    std::unique_ptr<TLinkageEditor> Editor;

    TLinkageEditor& Edits();
};

/// Ctrl-C while a long call runs without the GIL: Check, every so often on the calling thread, takes the
/// GIL and runs Python's signal handlers; a handler that raised (KeyboardInterrupt) sets Cancel, and
/// RaiseIfAny, with the GIL held again, raises what it raised.
class TInterruptCheck {
public:
    TInterruptCheck() = default;
    TInterruptCheck(const TInterruptCheck&) = delete;
    TInterruptCheck& operator=(const TInterruptCheck&) = delete;
    ~TInterruptCheck();

    /// Called without the GIL. True once a handler raised.
    bool Check();
    /// Called with the GIL: raises the handler's exception when one was raised.
    void RaiseIfAny();

    std::atomic<bool> Cancel{false};

private:
    PyObject* Type_ = nullptr;
    PyObject* Value_ = nullptr;
    PyObject* Trace_ = nullptr;
};

/// Defines morvane.Linkage in Module.
void DefineLinkage(py::module_& Module);

}  // namespace morvane_py

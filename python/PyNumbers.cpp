/*
 * Converts values that cross between Python and the engine: reals, names, JSON text and warnings.
 * The functions share no state and can be called in any order. JsonText itself makes no Python
 * call; the others work on Python objects and so need the GIL. Failures leave as C++ exceptions
 * that pybind11 turns into Python ones.
 */
#include "python/PyNumbers.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "linkage/model/ExactNumber.h"

namespace morvane_py {

py::object LongDouble(extended V) {
    // An empty shape makes a 0-d array, which holds exactly one element, so mutable_data() needs
    // no index.
    py::array_t<long double> a(std::vector<py::ssize_t>{});
    *a.mutable_data() = V;
    // Indexing a 0-d array by () gives its numpy scalar, of the array's own type.
    return a[py::tuple()];
}

extended ToExtended(py::handle Value, const char* What) {
    if (py::isinstance<py::str>(Value)) {
        const std::string text = Value.cast<std::string>();
        extended v = 0;
        switch (ReadNumber(text, v)) {
            case TNumberText::Read:
                return v;
            case TNumberText::OutOfRange:
                throw py::value_error(std::string(What) + ": \"" + text + "\" is out of range");
            case TNumberText::NotANumber:
                break;
        }
        throw py::value_error(std::string(What) + ": \"" + text + "\" is not a number");
    }
    // Python's bool is a subclass of int, so True would pass PyLong_Check; it is turned away
    // first. numpy is looked up only for a value that is neither float nor int.
    if (PyBool_Check(Value.ptr()) || !(PyFloat_Check(Value.ptr()) || PyLong_Check(Value.ptr()) ||
                                       py::isinstance(Value, py::module_::import("numpy").attr("number"))))
        throw py::type_error(std::string(What) +
                             " must be a number (a float, an int, a numpy real or a decimal str), not " +
                             std::string(py::str(Value.get_type().attr("__name__"))));
    if (PyFloat_Check(Value.ptr())) return PyFloat_AsDouble(Value.ptr());
    // numpy converts an int and a numpy real to its long double exactly where it can (an int beyond 2^64
    // rounds).
    const auto array = py::array_t<long double, py::array::forcecast>::ensure(Value);
    if (!array || array.size() != 1) {
        PyErr_Clear();
        throw py::type_error(std::string(What) + " must be a real number");
    }
    return *array.data();
}

std::string NameBytes(const py::str& Name, const char* What) {
    PyObject* bytes = PyUnicode_AsLatin1String(Name.ptr());
    if (!bytes) {
        // The pending UnicodeEncodeError has to go before repr calls into Python again and a
        // ValueError takes its place.
        PyErr_Clear();
        throw py::value_error(std::string(What) + " " + std::string(py::repr(Name)) +
                              " holds a character beyond Latin-1, which a linkage file cannot store");
    }
    // Takes over the new reference, so the bytes object is released on return.
    const py::bytes held = py::reinterpret_steal<py::bytes>(bytes);
    return std::string(held);
}

py::str NameText(std::string_view Bytes) {
    PyObject* text = PyUnicode_DecodeLatin1(Bytes.data(), static_cast<py::ssize_t>(Bytes.size()), nullptr);
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

std::string JsonText(const std::function<void(std::FILE*)>& Write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    if (!out) throw std::bad_alloc();
    try {
        Write(out);
    } catch (...) {
        std::fclose(out);
        std::free(data);
        throw;
    }
    // open_memstream settles data and size only on a flush or close, so the stream is closed
    // before they are read.
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

py::object ParseJson(const std::string& Text) {
    // json hands parse_float the literal's own text, so 0.1 is never rounded to a double first.
    return py::module_::import("json").attr("loads")(
        Text, py::arg("parse_float") = py::module_::import("numpy").attr("longdouble"));
}

void Warn(const std::string& Message) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, Message.c_str(), 2) != 0) throw py::error_already_set();
}

}  // namespace morvane_py

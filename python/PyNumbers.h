// Numbers between Python and the engine: every real a long double, exactly, both ways.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "geometry/Geometry.h"

namespace morvane_py {

namespace py = pybind11;

/// V as a numpy.longdouble scalar: the engine's value, every bit of it.
py::object LongDouble(extended V);
/// The real Value gives, exactly: a numpy.longdouble or any numpy real as it is, a float or an int as
/// its value, a str as the decimal it spells (read straight into a long double). What names the argument
/// in the messages: TypeError for anything else, ValueError for a text that is no finite number.
extended ToExtended(py::handle Value, const char* What);

/// A joint's or rod's name as the engine keeps it: the str's characters as Latin-1 bytes. ValueError,
/// naming What, for a character beyond Latin-1.
std::string NameBytes(const py::str& Name, const char* What);
/// The engine's Latin-1 bytes as a str.
py::str NameText(std::string_view Bytes);

/// The text a JSON writer writes to its FILE, made in memory.
std::string JsonText(const std::function<void(std::FILE*)>& Write);
/// A JSON text as Python objects, every real as the numpy.longdouble its decimal names (whole numbers as
/// int).
py::object ParseJson(const std::string& Text);
/// Warns with RuntimeWarning, as the caller's line (a warning filter that makes it an error raises it).
void Warn(const std::string& Message);

}  // namespace morvane_py

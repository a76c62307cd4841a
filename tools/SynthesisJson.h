// The results of a synthesis as JSON objects, as stmtool synth prints them and the Python module hands
// them out: every real exact, members in name order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "synthesis/FunctionSynthesis.h"
#include "synthesis/MotionSynthesis.h"
#include "synthesis/PathSynthesis.h"
#include "tools/JsonWriter.h"

/// A path candidate: {"across", "along", "coupler", "crank", "error", "file", "grashof", "ground",
/// "maxDistance", "minTransmissionDeg", "rocker", "sumOfSquares"}; "file" (UTF-8) only when File is given.
void WritePathCandidate(TJsonWriter& W, const TPathCandidate& Candidate, const std::optional<std::string>& File);

/// A function design for Pairs: {"coupler", "crank", "file", "grashof", "ground", "linkRatio",
/// "maxErrorDeg", "pairs": [{"errorDeg", "input", "output"}], "rocker"}; "file" only when File is given.
void WriteFunctionResult(TJsonWriter& W, const TFunctionSynthesisResult& Result, const std::vector<TAnglePair>& Pairs,
                         const std::optional<std::string>& File);

/// A motion candidate: {"angleErrorDeg", "across", "along", "coupler", "crank", "error", "file", "grashof",
/// "ground", "minTransmissionDeg", "rocker", "turnsDeg"}; "file" only when File is given.
void WriteMotionCandidate(TJsonWriter& W, const TMotionCandidate& Candidate, const std::optional<std::string>& File);

/// Why a function design is refused for a link more than Max times another, Option naming the limit:
/// "the four-bar through these pairs has a link R times another, more than --max-ratio M".
std::string LinkRatioRefusal(extended Ratio, extended Max, const std::string& Option);
/// The warning for a link more than kLinkRatioWarning times another: "one link is R times another (more
/// than 10)".
std::string LinkRatioWarning(extended Ratio);

// What stmtool synth and the Python module say of a path search that found nothing within its tolerance.
#pragma once

#include <string>

#include "synthesis/PathSynthesis.h"

/// Why Result holds no candidate: no four-bar met the bounds at all, or the best found misses a target by
/// more than the tolerance ("no four-bar within the bounds passes within T (1% of the points' extent, E)
/// of every point; the best found misses by B").
std::string NoCandidateMessage(const TPathSynthesisResult& Result, const TPathSynthesisOptions& Options);

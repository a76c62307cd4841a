// The linkage report as the JSON document stmtool report --json prints and the Python module hands out.
#pragma once

#include "analysis/LinkageReport.h"
#include "tools/JsonWriter.h"

/// Writes the report as one JSON object: {"dof", "links", "joints", "loops": [{"rods", "grashof"}],
/// "transmission": [{"joint", "min_deg", "min_at_deg", "max_deg", "max_at_deg", "worst_deg"}], "limits":
/// [{"joint", "angle_deg"}], "swings": [{"rod", "min_deg", "max_deg"}], "strokes": [{"joint", "length"}],
/// "timeRatio"}, and with masses or loads "forces": {"notAvailable", "peakTorque", "peakTorqueAt_deg",
/// "rmsTorque", "peakPower", "peakPowerAt_deg", "samples", "unavailable", "pins": [{"joint", "rod", "peak",
/// "peakAt_deg"}]}, every real exact, null for what the sweep could not give.
void WriteReportJson(TJsonWriter& W, const TLinkageReport& Report);

/*
 * Turns a failed path search into one sentence, using a non-finite BestError as the sign that no
 * design met the bounds.
 */
#include "tools/SynthesisText.h"

#include <cmath>

#include "linkage/model/ExactNumber.h"

std::string NoCandidateMessage(const TPathSynthesisResult& Result, const TPathSynthesisOptions& Options) {
    if (!std::isfinite(Result.BestError))
        return "no four-bar within the bounds found: none met the transmission angle, the link-length ratio and the "
               "pivot box";
    // Options.Tolerance is a fraction, so 0.25 is shown as 25%, while Result.Tolerance is printed
    // as the distance itself.
    const std::string bound = ExactText(Result.Tolerance) + " (" + ExactText(Options.Tolerance * 100) +
                              "% of the points' extent, " + ExactText(Result.Extent) + ")";
    return "no four-bar within the bounds passes within " + bound + " of every point; the best found misses by " +
           ExactText(Result.BestError);
}

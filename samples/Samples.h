// Every sample linkage under the name of its file in the samples folder (NAME.stm), in the folder's
// order: the four-bar stages' (the default linkage first), then the general linkages. What writes the
// folder and what runs every sample read this one list, so that a new sample is added once.
#pragma once

#include <memory>
#include <span>

#include "linkage/model/Linkage.h"

struct TSample {
    const char* Name;  ///< also the file's, with .stm
    std::unique_ptr<TLinkage> (*Make)();
};

/// Every sample.
std::span<const TSample> SampleLinkages();
/// The general linkages among them: every sample from Jansen's leg on.
std::span<const TSample> GeneralSampleLinkages();

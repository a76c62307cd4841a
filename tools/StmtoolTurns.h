// Turns of the run loop for the commands that look at the motion as it goes (path, animate): the
// crank's direction carries from one turn to the next (a reversal at a bind sticks), and the texts the
// steps raise are counted rather than kept one by one.
#pragma once

#include <map>
#include <string>

#include "linkage/Linkage.h"
#include "motion/Motion.h"

class TTurns {
public:
    /// Turns of Linkage starting in the direction of speed control position Speed.
    TTurns(TLinkage& Linkage, int Speed);
    /// Runs Count turns of the loop without pauses.
    void Run(long long Count);
    /// Writes each distinct text the steps raised, with how often, to stderr.
    void ReportMessages() const;

private:
    TLinkage& Linkage_;
    TStepOptions Options_;
    std::map<std::string, long long> Messages_;
};

/*
 * Steps a linkage, feeding the direction each step returns into the next, and tallies message
 * texts.
 */
#include "tools/StmtoolTurns.h"

#include <cstdio>

TTurns::TTurns(TLinkage& Linkage, int Speed) : Linkage_(Linkage) {
    Options_.Direction = DirectionOf(Speed);
    // Captures this, so the callback counts into this very object, which must outlive its use.
    Options_.ShowMessage = [this](const std::string& Text) { ++Messages_[Text]; };
}

void TTurns::Run(long long Count) {
    for (long long i = 0; i < Count; ++i) Options_.Direction = StepLinkage(Linkage_, Options_).Direction;
}

void TTurns::ReportMessages() const {
    for (const auto& [text, count] : Messages_)
        std::fprintf(stderr, "stmtool: the steps said \"%s\" %lld time%s\n", text.c_str(), count,
                     count == 1 ? "" : "s");
}

// The linkage a JSON text in the form "stmtool show" prints describes, built while the text is read, so
// that packing a large text takes little more memory than the linkage it makes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"
#include "tools/JsonReader.h"

/// A file's text, piece by piece: a regular file up to the size it has when opened, a pipe to its end.
class TJsonFileSource final : public TJsonSource {
public:
    /// Opens FileName; EFOpenError, with the message a linkage file gets, when it can't.
    explicit TJsonFileSource(const std::string& FileName);
    /// EReadError when the file can't be read.
    std::string_view Next() override;

private:
    TFileStream Stream_;
    std::vector<char> Buffer_;
};

/// Reads the linkage Source describes, exactly: every real from its decimal text straight into an
/// extended, so that the JSON "show" prints of a linkage gives the same linkage again. A joint's "trace"
/// and "traceClosed", and every top-level member but "joints", "rods", "motion" and "mechanics", are
/// ignored; members the form allows to be left out take their defaults; an unknown member of a joint, rod,
/// drive, motion, the mechanics or a load is refused, and so are a mass or inertia below 0, a model unit
/// of 0 or less, a length unit it does not know and a load on a joint or rod there is not.
///
/// Faults are reported with their place and, for content, the member's path ("rods[1].connections[1]:
/// expected a string, not a number"). Whatever the order of the members, the one reported is the one a
/// reader of the whole document checked in this order would meet first: a syntax fault anywhere (the
/// first in the text; EJsonSyntaxError), then the document's shape, the joints (in order, then names
/// given twice), the rods (in order), the motion setting and the mechanics (EJsonError). Rods listed before the joints
/// are kept as text until the joints are read. Errors of Source itself (EStreamError) pass through.
std::unique_ptr<TLinkage> ReadLinkageJson(TJsonSource& Source);

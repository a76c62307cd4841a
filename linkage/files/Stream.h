// Byte streams for linkage definition files: whole-field little-endian reads from a file, reads and
// writes over a memory buffer, writing a whole file over its target, and the exceptions that carry the
// messages the user reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Geometry.h"

/// Base of every file and stream failure; what() is the message shown to the user, exactly.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
/// "Stream read error": fewer bytes are left than a field needs.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};
/// "Stream write error": a stream took fewer bytes than were written; for a file, its name and the reason.
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
    /// "Cannot write file "<full path>". <reason>": a file that took fewer bytes, and the system's reason.
    EWriteError(const std::string& FullPath, const std::string& Reason);
};
/// "Cannot create file "<full path>". <reason>"
class EFCreateError : public EStreamError {
public:
    EFCreateError(const std::string& FullPath, const std::string& Reason);
};
/// "Cannot open file "<full path>". <reason>"
class EFOpenError : public EStreamError {
public:
    EFOpenError(const std::string& FullPath, const std::string& Reason);
};
/// "Range check error": a count in the file is negative.
class ERangeError : public std::runtime_error {
public:
    ERangeError() : std::runtime_error("Range check error") {}
};

/// A sequential stream of bytes. Every read and write moves a whole field or throws.
/// Reads and writes that fit in the stream's current buffer are inline; the rest go to the stream.
class TStream {
public:
    static constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();

    virtual ~TStream() = default;
    /// Reads exactly Count bytes or throws EReadError.
    void ReadBuffer(void* Buffer, size_t Count) {
        if (static_cast<size_t>(ReadEnd_ - ReadCur_) >= Count) {
            if (Count > 0) std::memcpy(Buffer, ReadCur_, Count);
            ReadCur_ += Count;
        } else {
            ReadMore(Buffer, Count);
        }
    }
    /// Writes exactly Count bytes or throws EWriteError.
    void WriteBuffer(const void* Buffer, size_t Count) {
        if (static_cast<size_t>(WriteEnd_ - WriteCur_) >= Count) {
            if (Count > 0) std::memcpy(WriteCur_, Buffer, Count);
            WriteCur_ += Count;
        } else {
            WriteMore(Buffer, Count);
        }
    }
    /// Bytes left to read, or kUnknown when the stream cannot tell (a pipe).
    virtual uint64_t Remaining() const = 0;

    uint8_t ReadByte() {
        uint8_t v;
        ReadBuffer(&v, 1);
        return v;
    }
    int32_t ReadInt32() {
        unsigned char b[4];
        ReadBuffer(b, 4);
        return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
    }
    extended ReadExtended();
    /// Exactly Count bytes as text. EReadError, before anything is allocated for them, when fewer are left.
    std::string ReadText(size_t Count) {
        if (static_cast<size_t>(ReadEnd_ - ReadCur_) >= Count) {
            std::string text(reinterpret_cast<const char*>(ReadCur_), Count);
            ReadCur_ += Count;
            return text;
        }
        return ReadTextMore(Count);
    }
    /// X and Y as extended, then 4 filler bytes that are skipped.
    TFloatPoint ReadPoint();

    void WriteByte(uint8_t V) { WriteBuffer(&V, 1); }
    void WriteInt32(int32_t V) {
        const auto u = static_cast<uint32_t>(V);
        const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        WriteBuffer(b, 4);
    }
    void WriteExtended(extended V);
    /// X and Y as extended, then 4 zero filler bytes.
    void WritePoint(TFloatPoint P);

    /// Throws EReadError unless at least Count records of at least RecordSize bytes can still follow.
    /// Lets a reader refuse a hostile count before it allocates for it.
    void RequireRecords(uint64_t Count, uint64_t RecordSize) const;

protected:
    std::string ReadTextMore(size_t Count);
    /// Reads what the buffer can't give: takes the buffered bytes, then refills. Throws EReadError.
    virtual void ReadMore(void* Buffer, size_t Count) = 0;
    /// Writes what the buffer can't take. Throws EWriteError.
    virtual void WriteMore(const void* Buffer, size_t Count) = 0;

    const unsigned char* ReadCur_ = nullptr;  ///< buffered bytes still to read: [ReadCur_, ReadEnd_)
    const unsigned char* ReadEnd_ = nullptr;
    unsigned char* WriteCur_ = nullptr;  ///< room left in the write buffer: [WriteCur_, WriteEnd_)
    unsigned char* WriteEnd_ = nullptr;
};

/// A file opened for reading.
class TFileStream final : public TStream {
public:
    /// Opens FileName for reading; EFOpenError when it can't. Opening never waits (a pipe without a writer, a
    /// device); with RegularOnly anything but a regular file is refused, so that reading cannot wait either.
    static TFileStream OpenRead(const std::string& FileName, bool RegularOnly = false);

    TFileStream(TFileStream&& Other) noexcept;
    TFileStream& operator=(TFileStream&&) = delete;
    ~TFileStream() override;

    uint64_t Remaining() const override;

    /// The full path of FileName as messages show it.
    static std::string FullPath(const std::string& FileName);

protected:
    void ReadMore(void* Buffer, size_t Count) override;
    void WriteMore(const void* Buffer, size_t Count) override;

private:
    TFileStream() = default;

    int Fd_ = -1;
    std::string ShownPath_;  ///< the full path messages name
    uint64_t Size_ = kUnknown;
    uint64_t FileRead_ = 0;  ///< bytes taken from the file into the buffer so far
    std::vector<unsigned char> Buffer_;
};

/// Makes FileName hold exactly the bytes written to it, once Commit is called; until then, and when
/// anything fails, FileName stays as it was (but for a pipe or a device, which takes the bytes as they
/// come). Symbolic links are followed, also to a file that does not exist yet, which is made where the
/// link points; the link stays a link.
///
/// Where it is sound the bytes go to a new temporary file in the target's folder, which is renamed over
/// the target on Commit, so a failed save leaves the old file as it was; the new file keeps the old one's
/// permission bits and, where the process may, its owner and group. When the folder takes no new file, or
/// the target has more than one hard link, the target itself is overwritten on Commit: the bytes are kept
/// in memory until then, so only the write itself can fail. A target that is not a regular file (a pipe,
/// a device) is written in place as the bytes come; a pipe must have a reader when the file is opened.
/// A folder, a socket and a target the user may not write are refused.
///
/// EFCreateError when no file can be made or opened, EWriteError when the bytes can't all be stored.
class TReplacingFile {
public:
    /// Works out where the bytes go and opens what they are written to.
    explicit TReplacingFile(const std::string& FileName);
    /// Uncommitted, the temporary goes and the target is left as it was.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    void Write(const void* Data, size_t Size);
    /// The bytes written so far become the file. Nothing may be written after.
    void Commit();

private:
    enum class TMode { Temporary, InPlace, Node };
    TMode Mode_ = TMode::Temporary;
    std::string Shown_;   ///< the full path messages name
    std::string Target_;  ///< the file written, links followed
    int Fd_ = -1;
    std::string Temp_;                 ///< Temporary: the temporary's name until it is renamed
    std::vector<unsigned char> Held_;  ///< InPlace: the bytes until Commit
};

/// Makes FileName hold exactly the Size bytes at Data, by the rules of TReplacingFile.
void WriteFileReplacing(const std::string& FileName, const void* Data, size_t Size);

/// A stream over bytes in memory: reads from what it was given, writes append. Writes go straight into
/// spare room at the end, which Bytes() trims away.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<unsigned char> Bytes);
    TMemoryStream(const void* Data, size_t Size);
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    uint64_t Remaining() const override { return static_cast<uint64_t>(end() - ReadCur_); }

    /// Every byte given and written.
    const std::vector<unsigned char>& Bytes();
    /// Every byte given and written, moved out: the stream is empty afterwards.
    std::vector<unsigned char> TakeBytes();
    /// Makes room for Count more bytes, so that writing them never grows the stream again.
    void Reserve(size_t Count);

protected:
    void ReadMore(void* Buffer, size_t Count) override;
    void WriteMore(const void* Buffer, size_t Count) override;

private:
    /// The end of the bytes given and written; the spare room lies beyond it.
    const unsigned char* end() const { return WriteCur_ ? WriteCur_ : ReadEnd_; }

    std::vector<unsigned char> Bytes_;
};

/// An int32 length, then the bytes, no terminator. EWriteError for a text longer than an int32 holds.
void WriteString(TStream& Stream, std::string_view Text);
/// Reads an int32 length, then exactly that many bytes; a length of 0 or less is an empty string and reads
/// nothing more. A length beyond the bytes left is EReadError before anything is allocated for it.
std::string ReadString(TStream& Stream);

#include "linkage/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "linkage/ExtendedCodec.h"

EFCreateError::EFCreateError(const std::string& FullPath, const std::string& Reason)
    : EStreamError("Cannot create file \"" + FullPath + "\". " + Reason) {}

EFOpenError::EFOpenError(const std::string& FullPath, const std::string& Reason)
    : EStreamError("Cannot open file \"" + FullPath + "\". " + Reason) {}

uint8_t TStream::ReadByte() {
    uint8_t v;
    ReadBuffer(&v, 1);
    return v;
}

int32_t TStream::ReadInt32() {
    unsigned char b[4];
    ReadBuffer(b, 4);
    const uint32_t u = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return static_cast<int32_t>(u);
}

extended TStream::ReadExtended() {
    TExtendedBytes b;
    ReadBuffer(b.data(), b.size());
    return DecodeExtended(b);
}

TFloatPoint TStream::ReadPoint() {
    TFloatPoint p;
    p.X = ReadExtended();
    p.Y = ReadExtended();
    unsigned char filler[4];
    ReadBuffer(filler, 4);
    return p;
}

void TStream::WriteByte(uint8_t V) { WriteBuffer(&V, 1); }

void TStream::WriteInt32(int32_t V) {
    const auto u = static_cast<uint32_t>(V);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    WriteBuffer(b, 4);
}

void TStream::WriteExtended(extended V) {
    const TExtendedBytes b = EncodeExtended(V);
    WriteBuffer(b.data(), b.size());
}

void TStream::WritePoint(TFloatPoint P) {
    WriteExtended(P.X);
    WriteExtended(P.Y);
    const unsigned char filler[4] = {};
    WriteBuffer(filler, 4);
}

void TStream::RequireRecords(uint64_t Count, uint64_t RecordSize) const {
    const uint64_t left = Remaining();
    if (left == kUnknown || Count == 0) return;
    if (RecordSize != 0 && Count > left / RecordSize) throw EReadError();
}

// ---- TFileStream ----

namespace {
constexpr size_t kBufferSize = 1 << 16;

std::string reason(int Error) { return std::strerror(Error); }

// The file a save replaces: a symbolic link is followed so that the link stays a link.
std::string replacedTarget(const std::string& FileName) {
    std::error_code ec;
    if (std::filesystem::is_symlink(FileName, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(FileName, ec);
        if (!ec) return resolved.string();
    }
    return FileName;
}
}  // namespace

std::string TFileStream::FullPath(const std::string& FileName) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(FileName, ec);
    return ec ? FileName : full.lexically_normal().string();
}

TFileStream TFileStream::OpenRead(const std::string& FileName) {
    TFileStream s;
    s.ShownPath_ = FullPath(FileName);
    s.Fd_ = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.Fd_ < 0) throw EFOpenError(s.ShownPath_, reason(errno));
    struct stat st {};
    if (::fstat(s.Fd_, &st) != 0) throw EFOpenError(s.ShownPath_, reason(errno));
    if (S_ISDIR(st.st_mode)) throw EFOpenError(s.ShownPath_, reason(EISDIR));
    if (S_ISREG(st.st_mode)) s.Size_ = static_cast<uint64_t>(st.st_size);
    s.Buffer_.resize(kBufferSize);
    return s;
}

TFileStream TFileStream::CreateReplacing(const std::string& FileName) {
    TFileStream s;
    s.Writing_ = true;
    s.ShownPath_ = FullPath(FileName);
    s.Target_ = replacedTarget(FileName);
    const std::filesystem::path target(s.Target_);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();

    // An existing target keeps its permissions; a new file gets the usual ones (0666 less the umask).
    mode_t mode = 0666;
    struct stat st {};
    const bool exists = ::stat(s.Target_.c_str(), &st) == 0;
    if (exists) mode = st.st_mode & 07777;

    std::random_device device;
    std::mt19937_64 random(device());
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::string temp = folder + "." + target.filename().string() + suffix;
        s.Fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (s.Fd_ >= 0) {
            s.TempPath_ = std::move(temp);
            break;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    if (s.Fd_ < 0) throw EFCreateError(s.ShownPath_, reason(error));
    if (exists) (void)::fchmod(s.Fd_, mode);
    s.Buffer_.resize(kBufferSize);
    return s;
}

TFileStream::TFileStream(TFileStream&& Other) noexcept
    : Fd_(std::exchange(Other.Fd_, -1)),
      Writing_(Other.Writing_),
      Target_(std::move(Other.Target_)),
      TempPath_(std::exchange(Other.TempPath_, {})),
      ShownPath_(std::move(Other.ShownPath_)),
      Size_(Other.Size_),
      Consumed_(Other.Consumed_),
      Buffer_(std::move(Other.Buffer_)),
      BufPos_(Other.BufPos_),
      BufLen_(Other.BufLen_) {}

TFileStream::~TFileStream() { discard(); }

void TFileStream::discard() noexcept {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    if (!TempPath_.empty()) ::unlink(TempPath_.c_str());
    TempPath_.clear();
}

uint64_t TFileStream::Remaining() const { return Size_ == kUnknown ? kUnknown : Size_ - std::min(Size_, Consumed_); }

void TFileStream::ReadBuffer(void* Buffer, size_t Count) {
    if (Writing_ || Fd_ < 0) throw EReadError();
    auto* out = static_cast<unsigned char*>(Buffer);
    while (Count > 0) {
        if (BufPos_ == BufLen_) {
            ssize_t got;
            do got = ::read(Fd_, Buffer_.data(), Buffer_.size());
            while (got < 0 && errno == EINTR);
            if (got <= 0) throw EReadError();
            BufPos_ = 0;
            BufLen_ = static_cast<size_t>(got);
        }
        const size_t n = std::min(Count, BufLen_ - BufPos_);
        std::memcpy(out, Buffer_.data() + BufPos_, n);
        BufPos_ += n;
        out += n;
        Count -= n;
        Consumed_ += n;
    }
}

void TFileStream::WriteBuffer(const void* Buffer, size_t Count) {
    if (!Writing_ || Fd_ < 0) throw EWriteError();
    const auto* in = static_cast<const unsigned char*>(Buffer);
    while (Count > 0) {
        if (BufLen_ == Buffer_.size()) flushBuffer();
        const size_t n = std::min(Count, Buffer_.size() - BufLen_);
        std::memcpy(Buffer_.data() + BufLen_, in, n);
        BufLen_ += n;
        in += n;
        Count -= n;
    }
}

void TFileStream::flushBuffer() {
    size_t done = 0;
    while (done < BufLen_) {
        const ssize_t put = ::write(Fd_, Buffer_.data() + done, BufLen_ - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EWriteError();
        done += static_cast<size_t>(put);
    }
    BufLen_ = 0;
}

void TFileStream::Commit() {
    if (!Writing_ || Fd_ < 0) throw EWriteError();
    try {
        flushBuffer();
    } catch (...) {
        discard();
        throw;
    }
    const bool synced = ::fsync(Fd_) == 0;
    const bool closed = ::close(Fd_) == 0;
    Fd_ = -1;
    if (!synced || !closed) {
        discard();
        throw EWriteError();
    }
    if (::rename(TempPath_.c_str(), Target_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw EFCreateError(ShownPath_, reason(error));
    }
    TempPath_.clear();
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(const void* Data, size_t Size)
    : Bytes_(static_cast<const unsigned char*>(Data), static_cast<const unsigned char*>(Data) + Size) {}

void TMemoryStream::ReadBuffer(void* Buffer, size_t Count) {
    if (Count > Bytes_.size() - Pos_) throw EReadError();
    if (Count == 0) return;
    std::memcpy(Buffer, Bytes_.data() + Pos_, Count);
    Pos_ += Count;
}

void TMemoryStream::WriteBuffer(const void* Buffer, size_t Count) {
    const auto* in = static_cast<const unsigned char*>(Buffer);
    Bytes_.insert(Bytes_.end(), in, in + Count);
}

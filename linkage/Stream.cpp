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

std::string TStream::ReadTextMore(size_t Count) {
    RequireRecords(Count, 1);
    // Grown chunk by chunk so that a stream of unknown size can't be made to allocate ahead of its bytes.
    constexpr size_t kChunk = 1 << 16;
    std::string text;
    while (text.size() < Count) {
        const size_t old = text.size();
        const size_t n = std::min(Count - old, kChunk);
        text.resize(old + n);
        ReadBuffer(text.data() + old, n);
    }
    return text;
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
    // A file the user may not write stays as it is, although the folder would let a rename replace it.
    if (exists && ::access(s.Target_.c_str(), W_OK) != 0) throw EFCreateError(s.ShownPath_, reason(errno));

    std::random_device device;
    std::mt19937_64 random(device());
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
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
    s.WriteCur_ = s.Buffer_.data();
    s.WriteEnd_ = s.WriteCur_ + s.Buffer_.size();
    return s;
}

TFileStream::TFileStream(TFileStream&& Other) noexcept
    : Fd_(std::exchange(Other.Fd_, -1)),
      Writing_(Other.Writing_),
      Target_(std::move(Other.Target_)),
      TempPath_(std::exchange(Other.TempPath_, {})),
      ShownPath_(std::move(Other.ShownPath_)),
      Size_(Other.Size_),
      FileRead_(Other.FileRead_),
      Buffer_(std::move(Other.Buffer_)) {
    // The buffer moved with its storage, so the positions into it stay valid.
    ReadCur_ = std::exchange(Other.ReadCur_, nullptr);
    ReadEnd_ = std::exchange(Other.ReadEnd_, nullptr);
    WriteCur_ = std::exchange(Other.WriteCur_, nullptr);
    WriteEnd_ = std::exchange(Other.WriteEnd_, nullptr);
}

TFileStream::~TFileStream() { discard(); }

namespace {
void syncFolderOf(const std::string& Path) {
    const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}
}  // namespace

void TFileStream::discard() noexcept {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    if (!TempPath_.empty()) ::unlink(TempPath_.c_str());
    TempPath_.clear();
    WriteCur_ = WriteEnd_ = nullptr;
}

uint64_t TFileStream::Remaining() const {
    if (Size_ == kUnknown) return kUnknown;
    const uint64_t consumed = FileRead_ - static_cast<uint64_t>(ReadEnd_ - ReadCur_);
    return Size_ - std::min(Size_, consumed);
}

void TFileStream::ReadMore(void* Buffer, size_t Count) {
    if (Writing_ || Fd_ < 0) throw EReadError();
    auto* out = static_cast<unsigned char*>(Buffer);
    while (Count > 0) {
        if (ReadCur_ == ReadEnd_) {
            ssize_t got;
            do got = ::read(Fd_, Buffer_.data(), Buffer_.size());
            while (got < 0 && errno == EINTR);
            if (got <= 0) throw EReadError();
            FileRead_ += static_cast<uint64_t>(got);
            ReadCur_ = Buffer_.data();
            ReadEnd_ = ReadCur_ + got;
        }
        const size_t n = std::min(Count, static_cast<size_t>(ReadEnd_ - ReadCur_));
        std::memcpy(out, ReadCur_, n);
        ReadCur_ += n;
        out += n;
        Count -= n;
    }
}

void TFileStream::WriteMore(const void* Buffer, size_t Count) {
    if (!Writing_ || Fd_ < 0) throw EWriteError();
    const auto* in = static_cast<const unsigned char*>(Buffer);
    while (Count > 0) {
        if (WriteCur_ == WriteEnd_) flushBuffer();
        const size_t n = std::min(Count, static_cast<size_t>(WriteEnd_ - WriteCur_));
        std::memcpy(WriteCur_, in, n);
        WriteCur_ += n;
        in += n;
        Count -= n;
    }
}

void TFileStream::flushBuffer() {
    const unsigned char* p = Buffer_.data();
    while (p < WriteCur_) {
        const ssize_t put = ::write(Fd_, p, static_cast<size_t>(WriteCur_ - p));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EWriteError();
        p += put;
    }
    WriteCur_ = Buffer_.data();
    WriteEnd_ = WriteCur_ + Buffer_.size();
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
    WriteCur_ = WriteEnd_ = nullptr;
    // The rename itself lasts once the folder is on disk too; a folder that can't be synced changes nothing.
    syncFolderOf(Target_);
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(std::vector<unsigned char> Bytes) : Bytes_(std::move(Bytes)) {
    ReadCur_ = Bytes_.data();
    ReadEnd_ = ReadCur_ + Bytes_.size();
}

TMemoryStream::TMemoryStream(const void* Data, size_t Size)
    : TMemoryStream(std::vector<unsigned char>(static_cast<const unsigned char*>(Data),
                                               static_cast<const unsigned char*>(Data) + Size)) {}

void TMemoryStream::ReadMore(void*, size_t) { throw EReadError(); }

void TMemoryStream::WriteMore(const void* Buffer, size_t Count) {
    const auto read = static_cast<size_t>(ReadCur_ - Bytes_.data());
    const auto* in = static_cast<const unsigned char*>(Buffer);
    Bytes_.insert(Bytes_.end(), in, in + Count);
    ReadCur_ = Bytes_.data() + read;
    ReadEnd_ = Bytes_.data() + Bytes_.size();
}

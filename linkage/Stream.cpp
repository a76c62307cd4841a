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

TFileStream::TFileStream(TFileStream&& Other) noexcept
    : Fd_(std::exchange(Other.Fd_, -1)),
      ShownPath_(std::move(Other.ShownPath_)),
      Size_(Other.Size_),
      FileRead_(Other.FileRead_),
      Buffer_(std::move(Other.Buffer_)) {
    // The buffer moved with its storage, so the positions into it stay valid.
    ReadCur_ = std::exchange(Other.ReadCur_, nullptr);
    ReadEnd_ = std::exchange(Other.ReadEnd_, nullptr);
}

TFileStream::~TFileStream() {
    if (Fd_ >= 0) ::close(Fd_);
}

uint64_t TFileStream::Remaining() const {
    if (Size_ == kUnknown) return kUnknown;
    const uint64_t consumed = FileRead_ - static_cast<uint64_t>(ReadEnd_ - ReadCur_);
    return Size_ - std::min(Size_, consumed);
}

void TFileStream::ReadMore(void* Buffer, size_t Count) {
    if (Fd_ < 0) throw EReadError();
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

void TFileStream::WriteMore(const void*, size_t) { throw EWriteError(); }

// ---- WriteFileReplacing ----

namespace {
// Closes the descriptor it holds when it goes, and removes the temporary it names unless released.
struct OpenFile {
    int Fd = -1;
    std::string Temp;
    ~OpenFile() {
        if (Fd >= 0) ::close(Fd);
        if (!Temp.empty()) ::unlink(Temp.c_str());
    }
};

// Writes every byte. False, with errno set, when it can't.
bool writeAll(int Fd, const unsigned char* Data, size_t Size) {
    while (Size > 0) {
        const ssize_t put = ::write(Fd, Data, Size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        Data += put;
        Size -= static_cast<size_t>(put);
    }
    return true;
}

void syncFolderOf(const std::string& Path) {
    const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

// A new, empty temporary beside Target, or Fd -1 when the folder takes none.
OpenFile createTemporary(const std::string& Target) {
    const std::filesystem::path target(Target);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
    std::random_device device;
    std::mt19937_64 random(device());
    OpenFile f;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::string temp = folder + "." + target.filename().string() + suffix;
        f.Fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f.Fd >= 0) {
            f.Temp = std::move(temp);
            break;
        }
        if (errno != EEXIST) break;
    }
    return f;
}

// Overwrites Target itself: its inode, links, owner, group and permissions stay.
void writeInPlace(const std::string& Target, const std::string& Shown, const unsigned char* Data, size_t Size) {
    OpenFile f;
    f.Fd = ::open(Target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (f.Fd < 0) throw EFCreateError(Shown, reason(errno));
    // Flushed to the disk once cut to size, so that the new length lasts along with the bytes.
    if (!writeAll(f.Fd, Data, Size) || ::ftruncate(f.Fd, static_cast<off_t>(Size)) != 0 || ::fsync(f.Fd) != 0)
        throw EWriteError();
    const int fd = std::exchange(f.Fd, -1);
    if (::close(fd) != 0) throw EWriteError();
}
}  // namespace

void WriteFileReplacing(const std::string& FileName, const void* Data, size_t Size) {
    const std::string shown = TFileStream::FullPath(FileName);
    const std::string target = replacedTarget(FileName);
    const auto* bytes = static_cast<const unsigned char*>(Data);

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A file the user may not write stays as it is, although the folder would let a rename replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0) throw EFCreateError(shown, reason(errno));
    // A rename would part the target from its other names: they would keep the old bytes.
    if (exists && !S_ISDIR(st.st_mode) && st.st_nlink > 1) return writeInPlace(target, shown, bytes, Size);

    OpenFile temp = createTemporary(target);
    // A folder that takes no new file (no write permission, say) may still hold a file that can be written.
    if (temp.Fd < 0) return writeInPlace(target, shown, bytes, Size);
    if (exists) {
        // Owner and group first: changing them may clear the set-user and set-group bits set after.
        if (::fchown(temp.Fd, st.st_uid, st.st_gid) != 0) (void)::fchown(temp.Fd, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(temp.Fd, st.st_mode & 07777);
    }
    if (!writeAll(temp.Fd, bytes, Size) || ::fsync(temp.Fd) != 0) throw EWriteError();
    if (::close(std::exchange(temp.Fd, -1)) != 0) throw EWriteError();
    if (::rename(temp.Temp.c_str(), target.c_str()) != 0) throw EFCreateError(shown, reason(errno));
    temp.Temp.clear();
    // The rename itself lasts once the folder is on disk too; a folder that can't be synced changes nothing.
    syncFolderOf(target);
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(std::vector<unsigned char> Bytes) : Bytes_(std::move(Bytes)) {
    ReadCur_ = Bytes_.data();
    ReadEnd_ = ReadCur_ + Bytes_.size();
}

TMemoryStream::TMemoryStream(const void* Data, size_t Size)
    : TMemoryStream(std::vector<unsigned char>(static_cast<const unsigned char*>(Data),
                                               static_cast<const unsigned char*>(Data) + Size)) {}

void TMemoryStream::ReadMore(void* Buffer, size_t Count) {
    // Bytes written since the last write that grew the stream are there to read too.
    if (ReadEnd_ == end() || static_cast<size_t>(end() - ReadCur_) < Count) throw EReadError();
    ReadEnd_ = end();
    ReadBuffer(Buffer, Count);
}

void TMemoryStream::Reserve(size_t Count) {
    const auto used = static_cast<size_t>(end() - Bytes_.data());
    if (WriteCur_ && static_cast<size_t>(WriteEnd_ - WriteCur_) >= Count) return;
    const auto read = static_cast<size_t>(ReadCur_ - Bytes_.data());
    Bytes_.resize(used + Count);
    ReadCur_ = Bytes_.data() + read;
    WriteCur_ = Bytes_.data() + used;
    WriteEnd_ = Bytes_.data() + Bytes_.size();
    ReadEnd_ = WriteCur_;
}

void TMemoryStream::WriteMore(const void* Buffer, size_t Count) {
    Reserve(std::max({Bytes_.size(), Count, size_t{4096}}));
    std::memcpy(WriteCur_, Buffer, Count);
    WriteCur_ += Count;
}

const std::vector<unsigned char>& TMemoryStream::Bytes() {
    if (WriteCur_) {
        const auto read = static_cast<size_t>(ReadCur_ - Bytes_.data());
        Bytes_.resize(static_cast<size_t>(WriteCur_ - Bytes_.data()));
        ReadCur_ = Bytes_.data() + read;
        ReadEnd_ = Bytes_.data() + Bytes_.size();
        WriteCur_ = WriteEnd_ = nullptr;
    }
    return Bytes_;
}

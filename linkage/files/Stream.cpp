#include "linkage/files/Stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "linkage/files/ExtendedCodec.h"

EFCreateError::EFCreateError(const std::string& FullPath, const std::string& Reason)
    : EStreamError("Cannot create file \"" + FullPath + "\". " + Reason) {}

EWriteError::EWriteError(const std::string& FullPath, const std::string& Reason)
    : EStreamError("Cannot write file \"" + FullPath + "\". " + Reason) {}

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
}  // namespace

std::string TFileStream::FullPath(const std::string& FileName) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(FileName, ec);
    return ec ? FileName : full.lexically_normal().string();
}

TFileStream TFileStream::OpenRead(const std::string& FileName, bool RegularOnly) {
    TFileStream s;
    s.ShownPath_ = FullPath(FileName);
    // Without O_NONBLOCK, opening a pipe waits for a writer, for good if none comes.
    s.Fd_ = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (s.Fd_ < 0) throw EFOpenError(s.ShownPath_, reason(errno));
    struct stat st {};
    if (::fstat(s.Fd_, &st) != 0) throw EFOpenError(s.ShownPath_, reason(errno));
    if (S_ISDIR(st.st_mode)) throw EFOpenError(s.ShownPath_, reason(EISDIR));
    if (RegularOnly && !S_ISREG(st.st_mode))
        throw EFOpenError(s.ShownPath_, S_ISFIFO(st.st_mode)   ? "Is a pipe, not a regular file"
                                        : S_ISSOCK(st.st_mode) ? "Is a socket, not a regular file"
                                                               : "Is a device, not a regular file");
    // Reads of a pipe wait for its writer's bytes, as reads do.
    const int flags = ::fcntl(s.Fd_, F_GETFL);
    if (flags < 0 || ::fcntl(s.Fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) throw EFOpenError(s.ShownPath_, reason(errno));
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

// ---- TReplacingFile ----

namespace {
// The path a save writes to: symbolic links are followed, also when the last one names nothing yet, so
// that a link stays a link and the file is made where it points. A relative link is taken from the
// folder that holds it.
std::string linkedPath(const std::string& FileName, const std::string& Shown) {
    std::string path = FileName;
    for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        const std::filesystem::path link(path);
        path = to.is_absolute() || !link.has_parent_path() ? to.string() : (link.parent_path() / to).string();
    }
    throw EFCreateError(Shown, reason(ELOOP));
}

// Writes every byte. False, with errno set, when it can't.
bool writeAll(int Fd, const unsigned char* Data, size_t Size) {
    while (Size > 0) {
        const ssize_t put = ::write(Fd, Data, Size);
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;  // took nothing, and said no more
        if (put <= 0) return false;
        Data += put;
        Size -= static_cast<size_t>(put);
    }
    return true;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE instead of SIGPIPE ending the
// program; a SIGPIPE such a write raised is taken away before the signal is let through again.
class TPipeSignalHeld {
public:
    TPipeSignalHeld() {
        sigemptyset(&Pipe_);
        sigaddset(&Pipe_, SIGPIPE);
        sigset_t pending;
        WasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &Pipe_, &Old_);
    }
    ~TPipeSignalHeld() {
        sigset_t pending;
        if (!WasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            (void)sigtimedwait(&Pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &Old_, nullptr);
    }
    TPipeSignalHeld(const TPipeSignalHeld&) = delete;
    TPipeSignalHeld& operator=(const TPipeSignalHeld&) = delete;

private:
    sigset_t Pipe_;
    sigset_t Old_;
    bool WasPending_ = false;
};

void syncFolderOf(const std::string& Path) {
    const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

// A new, empty temporary beside Target: its descriptor and name, or -1 with errno set when the folder
// takes none.
int createTemporary(const std::string& Target, std::string& Name) {
    const std::filesystem::path target(Target);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
    std::random_device device;
    std::mt19937_64 random(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::string temp = folder + "." + target.filename().string() + suffix;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            Name = std::move(temp);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

// Opens a target that is not a regular file (a pipe, a device) for writing in place. Opening does not
// wait for a reader: a pipe that no process reads is refused at once, where waiting could last for ever.
int openNode(const std::string& Target, const std::string& Shown, mode_t Mode) {
    if (S_ISSOCK(Mode)) throw EFCreateError(Shown, "Is a socket");
    const int fd = ::open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(Mode)) throw EFCreateError(Shown, "No process is reading the pipe");
        throw EFCreateError(Shown, reason(errno));
    }
    // Writes wait for a slow reader, as to any pipe.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throw EFCreateError(Shown, reason(error));
    }
    return fd;
}
}  // namespace

TReplacingFile::TReplacingFile(const std::string& FileName) : Shown_(TFileStream::FullPath(FileName)) {
    Target_ = linkedPath(FileName, Shown_);
    struct stat st {};
    const bool exists = ::stat(Target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw EFCreateError(Shown_, reason(EISDIR));
    // A file the user may not write stays as it is, although the folder would let a rename replace it.
    if (exists && ::access(Target_.c_str(), W_OK) != 0) throw EFCreateError(Shown_, reason(errno));
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe or a device is written, never replaced by a regular file.
        Mode_ = TMode::Node;
        Fd_ = openNode(Target_, Shown_, st.st_mode);
        return;
    }
    // A rename would part the target from its other names: they would keep the old bytes.
    if (exists && st.st_nlink > 1) {
        Mode_ = TMode::InPlace;
        return;
    }
    Fd_ = createTemporary(Target_, Temp_);
    if (Fd_ < 0) {
        // A folder that takes no new file (no write permission, say) may still hold a file that can be
        // written; where there is none, nothing can be made.
        if (!exists) throw EFCreateError(Shown_, reason(errno));
        Mode_ = TMode::InPlace;
        return;
    }
    Mode_ = TMode::Temporary;
    if (exists) {
        // Owner and group first: changing them may clear the set-user and set-group bits set after.
        if (::fchown(Fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(Fd_, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(Fd_, st.st_mode & 07777);
    }
}

TReplacingFile::~TReplacingFile() {
    if (Fd_ >= 0) ::close(Fd_);
    if (!Temp_.empty()) ::unlink(Temp_.c_str());
}

void TReplacingFile::Write(const void* Data, size_t Size) {
    const auto* bytes = static_cast<const unsigned char*>(Data);
    switch (Mode_) {
        case TMode::InPlace:
            Held_.insert(Held_.end(), bytes, bytes + Size);
            return;
        case TMode::Temporary:
            if (!writeAll(Fd_, bytes, Size)) throw EWriteError(Shown_, reason(errno));
            return;
        case TMode::Node: {
            const TPipeSignalHeld held;
            if (!writeAll(Fd_, bytes, Size)) throw EWriteError(Shown_, reason(errno));
            return;
        }
    }
}

void TReplacingFile::Commit() {
    switch (Mode_) {
        case TMode::InPlace: {
            // The target itself is overwritten: its inode, links, owner, group and permissions stay. Every
            // byte is there before it is opened, so only the write itself can fail.
            Fd_ = ::open(Target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (Fd_ < 0) throw EFCreateError(Shown_, reason(errno));
            // Flushed to the disk once cut to size, so that the new length lasts along with the bytes.
            if (!writeAll(Fd_, Held_.data(), Held_.size()) || ::ftruncate(Fd_, static_cast<off_t>(Held_.size())) != 0 ||
                ::fsync(Fd_) != 0)
                throw EWriteError(Shown_, reason(errno));
            if (::close(std::exchange(Fd_, -1)) != 0) throw EWriteError(Shown_, reason(errno));
            return;
        }
        case TMode::Temporary:
            if (::fsync(Fd_) != 0) throw EWriteError(Shown_, reason(errno));
            if (::close(std::exchange(Fd_, -1)) != 0) throw EWriteError(Shown_, reason(errno));
            if (::rename(Temp_.c_str(), Target_.c_str()) != 0) throw EFCreateError(Shown_, reason(errno));
            Temp_.clear();
            // The rename itself lasts once the folder is on disk too; a folder that can't be synced changes
            // nothing.
            syncFolderOf(Target_);
            return;
        case TMode::Node:
            if (::close(std::exchange(Fd_, -1)) != 0) throw EWriteError(Shown_, reason(errno));
            return;
    }
}

void WriteFileReplacing(const std::string& FileName, const void* Data, size_t Size) {
    TReplacingFile file(FileName);
    file.Write(Data, Size);
    file.Commit();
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

std::vector<unsigned char> TMemoryStream::TakeBytes() {
    Bytes();
    std::vector<unsigned char> taken = std::move(Bytes_);
    Bytes_.clear();
    ReadCur_ = ReadEnd_ = nullptr;
    WriteCur_ = WriteEnd_ = nullptr;
    return taken;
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

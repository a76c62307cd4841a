// Helpers for the file tests: a scratch folder, reading a file back, the kind of a node, what a pipe
// holds, the message an error carries, and a byte snapshot of a linkage.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class FileScratch {
public:
    FileScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Dir_ = pattern;
    }
    ~FileScratch() {
        std::error_code ec;
        std::filesystem::permissions(Dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Dir_, ec);
    }
    std::string Path(const std::string& Name) const { return (Dir_ / Name).string(); }
    const std::filesystem::path& Dir() const { return Dir_; }
    /// The names in the folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path Dir_;
};

/// The message of the runtime_error F throws, or "(nothing thrown)".
inline std::string ThrownBy(const std::function<void()>& F) {
    try {
        F();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

inline std::string FileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The kind of node at Path, a link not followed: "file", "fifo", "char", "socket", "link", "folder",
/// "other" or "none".
inline std::string NodeKind(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return "none";
    return S_ISREG(st.st_mode)    ? "file"
           : S_ISFIFO(st.st_mode) ? "fifo"
           : S_ISCHR(st.st_mode)  ? "char"
           : S_ISSOCK(st.st_mode) ? "socket"
           : S_ISLNK(st.st_mode)  ? "link"
           : S_ISDIR(st.st_mode)  ? "folder"
                                  : "other";
}

/// Everything a pipe opened without waiting (O_NONBLOCK) holds now.
inline std::string DrainPipe(int Fd) {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(Fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    return got;
}

inline void PutFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

/// Everything the file holds of Linkage, plus its traces, as bytes: equal snapshots, equal linkages.
inline std::string FileSnapshot(const TLinkage& Linkage) {
    TMemoryStream s;
    Linkage.Connections.save(s);
    for (int i = 0; i < Linkage.Connections.Count(); ++i) {
        const TConnection* c = Linkage.Connections.Objects(i);
        WriteString(s, Linkage.Connections.Strings(i));
        s.WriteInt32(static_cast<int32_t>(c->Trace.size()));
        for (TPoint p : c->Trace) s.WriteInt32(p.X), s.WriteInt32(p.Y);
        s.WriteByte(c->TraceClosed);
    }
    s.WriteInt32(static_cast<int32_t>(Linkage.Rods.size()));
    for (const auto& rod : Linkage.Rods) rod->WriteToStream(s);
    return {s.Bytes().begin(), s.Bytes().end()};
}

// Feeds arbitrary bytes to TLinkage::LoadFromFile over a linkage that holds the default linkage with the
// general motion and reversing on binds, and checks:
// - nothing crashes, leaks, overflows or allocates without bound;
// - a failure is one of the file's own errors and leaves the linkage exactly as it was, its motion setting too;
// - a header other than "V1", "V2" and "V3" leaves it as it was too;
// - a loaded joint list is the list that adding the file's joints one by one gives;
// - a V1 file sets the four-bar stages with stretching, a V2 or V3 file the setting it holds after the rods;
// - a loaded linkage saves, loads and saves again to the same bytes and setting.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "linkage/files/ExtendedCodec.h"
#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

namespace {
std::string folder() {
    const char* shm = "/dev/shm";
    const char* base = access(shm, W_OK) == 0 ? shm : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string dir = std::string(base) + "/morvane-fuzz-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) std::abort();
    return dir;
}

std::string slurp(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void check(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "LoadFromFileFuzzer: %s\n", What);
        std::abort();
    }
}

std::unique_ptr<TLinkage> startingLinkage() {
    auto linkage = MakeDefaultLinkage();
    linkage->MotionType = TMotionType::General;
    linkage->BindPolicy = TBindPolicy::Reverse;
    return linkage;
}

bool startsWith(const char* Text, const char* Prefix) { return std::strncmp(Text, Prefix, std::strlen(Prefix)) == 0; }

struct Files {
    std::string Dir = folder();
    std::string Input = Dir + "/input.stm";
    std::string First = Dir + "/first.stm";
    std::string Second = Dir + "/second.stm";
    std::string Default;
    Files() {
        startingLinkage()->SaveToFile(First);
        Default = slurp(First);
    }
    ~Files() {
        std::remove(Input.c_str());
        std::remove(First.c_str());
        std::remove(Second.c_str());
        rmdir(Dir.c_str());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static Files files;
    {
        std::ofstream out(files.Input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        check(out.good(), "cannot write the input file");
    }

    auto linkage = startingLinkage();
    linkage->Dragged = linkage->Connections.Objects(0);
    linkage->DragEnds = {{0, 1}};
    bool loaded = false;
    try {
        loaded = linkage->LoadFromFile(files.Input);
    } catch (const std::runtime_error& e) {
        check(std::strcmp(e.what(), "Stream read error") == 0 || std::strcmp(e.what(), "Range check error") == 0 ||
                  startsWith(e.what(), "Unknown motion type ") || startsWith(e.what(), "Unknown bind policy ") ||
                  startsWith(e.what(), "Unknown length unit ") || startsWith(e.what(), "Unknown load kind ") ||
                  startsWith(e.what(), "Bad "),
              e.what());
    }
    if (!loaded) {
        check(linkage->Dragged == linkage->Connections.Objects(0), "a failed load changed Dragged");
        check(linkage->MotionType == TMotionType::General && linkage->BindPolicy == TBindPolicy::Reverse,
              "a failed load changed the motion setting");
        linkage->SaveToFile(files.First);
        check(slurp(files.First) == files.Default, "a failed load changed the linkage");
        return 0;
    }
    check(linkage->Dragged == nullptr && linkage->DragEnds.empty(), "a load kept the drag");
    for (int i = 1; i < linkage->Connections.Count(); ++i)
        check(CompareText(linkage->Connections.Strings(i - 1), linkage->Connections.Strings(i)) < 0,
              "joints not sorted or a duplicate kept");

    // The reference: the file's joints added one by one, as the list does for a single joint.
    TMemoryStream input(Data, Size);
    const std::string header = ReadString(input);
    const int32_t count = input.ReadInt32();
    TLinkage reference;
    for (int32_t i = 0; i < count; ++i) {
        auto joint = std::make_unique<TConnection>();
        joint->ReadFromStream(input);
        const std::string name = joint->Name;
        reference.Connections.AddObject(name, std::move(joint));
    }
    check(reference.Connections.Count() == linkage->Connections.Count(), "joint count differs from one-by-one adding");
    for (int i = 0; i < reference.Connections.Count(); ++i) {
        check(reference.Connections.Strings(i) == linkage->Connections.Strings(i),
              "joint order differs from one-by-one adding");
        const TConnection& a = *reference.Connections.Objects(i);
        const TConnection& b = *linkage->Connections.Objects(i);
        check(EncodeExtended(a.Position.X) == EncodeExtended(b.Position.X) &&
                  EncodeExtended(a.Position.Y) == EncodeExtended(b.Position.Y) && a.Kind == b.Kind &&
                  a.Color == b.Color,
              "a different joint was kept under a name");
    }

    // The setting: a V1 file's is the default; a V2 or V3 file's follows the rods.
    const int32_t rods = input.ReadInt32();
    for (int32_t i = 0; i < rods; ++i) TRod().ReadFromStream(input);
    int32_t motion = 0, onBind = 0;
    if (header == "V2" || header == "V3") {
        motion = input.ReadInt32();
        onBind = input.ReadInt32();
    }
    check(static_cast<int32_t>(linkage->MotionType) == motion && static_cast<int32_t>(linkage->BindPolicy) == onBind,
          "the loaded motion setting is not the file's");

    linkage->SaveToFile(files.First);
    TLinkage again;
    check(again.LoadFromFile(files.First), "a saved linkage did not load");
    check(again.MotionType == linkage->MotionType && again.BindPolicy == linkage->BindPolicy,
          "save and load changed the motion setting");
    check(again.HasMechanics() == linkage->HasMechanics(), "save and load changed whether there are mechanics");
    again.SaveToFile(files.Second);
    check(slurp(files.First) == slurp(files.Second), "save, load, save changed the bytes");
    return 0;
}

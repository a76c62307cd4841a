// Replays the fuzzer's seed corpus (and any input kept there because it once found a fault): every file
// either loads, is refused as not a linkage file, or fails with one of the file's own errors (a V2 setting
// the program does not know among them), and a refused or failed file leaves the linkage as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "motion/Motion.h"
#include "tests/linkage/FileTestSupport.h"

TEST(FileCorpus, EverySeedLoadsOrFailsCleanly) {
    const std::filesystem::path corpus = std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz" / "corpus";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    FileScratch scratch;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        auto linkage = MakeDefaultLinkage();
        linkage->BindPolicy = TBindPolicy::Halt;
        const std::string before = FileSnapshot(*linkage);
        bool loaded = false;
        try {
            loaded = linkage->LoadFromFile(entry.path().string());
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message == "Stream read error" || message == "Range check error" ||
                        message.starts_with("Unknown motion type ") || message.starts_with("Unknown bind policy ") ||
                        message.starts_with("Unknown length unit ") || message.starts_with("Unknown load kind ") ||
                        message.starts_with("Bad "))
                << message;
        }
        if (!loaded) {
            EXPECT_EQ(FileSnapshot(*linkage), before);
            EXPECT_EQ(linkage->BindPolicy, TBindPolicy::Halt);
            continue;
        }
        // What loads saves and loads back to the same linkage.
        linkage->SaveToFile(scratch.Path("again.stm"));
        TLinkage again;
        ASSERT_TRUE(again.LoadFromFile(scratch.Path("again.stm")));
        EXPECT_EQ(FileSnapshot(again), FileSnapshot(*linkage));
        EXPECT_EQ(again.MotionType, linkage->MotionType);
        EXPECT_EQ(again.BindPolicy, linkage->BindPolicy);
    }
    EXPECT_GT(files, 0);
}

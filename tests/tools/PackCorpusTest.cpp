// Replays pack's seed corpus (and any input kept there because it once found a fault) through the
// fuzzer's own checks, which stop the program at the first one that fails; the seeds whose names start
// with "ok-" describe linkages and must pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/LinkageFromJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

TEST(PackCorpus, EverySeedPassesTheFuzzersChecks) {
    const std::filesystem::path corpus = std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz" / "pack-corpus";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int files = 0, linkages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ++files;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!name.starts_with("ok-")) continue;
        TJsonTextSource source(text);
        try {
            EXPECT_NE(ReadLinkageJson(source), nullptr);
            ++linkages;
        } catch (const EJsonError& e) {
            ADD_FAILURE() << e.Line << ":" << e.Column << ": " << e.what();
        }
    }
    EXPECT_GT(files, linkages);
    EXPECT_GT(linkages, 0);
}

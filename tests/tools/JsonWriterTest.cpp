// The streamed JSON of a linkage: the members a caller adds (Extra) and a failed write.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "motion/Motion.h"
#include "tools/JsonWriter.h"

namespace {
std::string written(const TLinkage& Linkage, const std::vector<std::string>& Messages, const QJsonObject& Extra,
                    bool Compact) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    WriteLinkageJson(f, Linkage, Messages, Extra, Compact);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}
}  // namespace

// Extra's members stand among the linkage's at the top level, all in name order as Qt keeps an object's
// members, with their values as Qt holds them.
TEST(JsonWriter, ExtraMembersStandAmongTheLinkages) {
    const auto linkage = MakeDefaultLinkage();
    const QJsonObject extra{
        {"bind", QJsonObject{{"joint", "Sw5"}, {"angle", 1.25}, {"step", 7}}},
        {"messagesDropped", 3},
        {"n\u00e9e \"\u20ac\"\n", "\u00e9\u20ac\t"},
        {"flags", QJsonArray{true, false, QJsonValue::Null, 0.1, -2, 1e300}},
        {"empty", QJsonObject{}},
    };
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        const std::string text = written(*linkage, {"???", "\xE9"}, extra, compact);
        QJsonParseError error{};
        const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
        EXPECT_EQ(json["messages"].toArray(), (QJsonArray{"???", "\u00e9"}));
        for (auto it = extra.begin(); it != extra.end(); ++it)
            EXPECT_EQ(json[it.key()], it.value()) << it.key().toStdString();
        EXPECT_EQ(json.size(), 4 + extra.size());
        size_t at = 0;
        for (const char* key : {"\"bind\"", "\"empty\"", "\"flags\"", "\"joints\"", "\"messages\"",
                                "\"messagesDropped\"", "\"motion\"", "\"rods\""}) {
            const size_t next = text.find(key, at);
            EXPECT_NE(next, std::string::npos) << key;
            at = next;
        }
        EXPECT_NE(text.find(compact ? "\"step\":7" : "\"step\": 7"), std::string::npos);
    }
}

TEST(JsonWriter, AFailedWriteThrows) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    const auto linkage = MakeDefaultLinkage();
    try {
        WriteLinkageJson(full, *linkage, {}, {}, false);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot write the output");
    }
    std::fclose(full);
}

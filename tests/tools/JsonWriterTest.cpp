// The streamed JSON of a linkage: the members a caller adds (Extra) and a failed write.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "motion/Motion.h"
#include "tools/JsonWriter.h"

namespace {
std::string written(const TLinkage& Linkage, const std::vector<std::string>& Messages,
                    const std::vector<TJsonMember>& Extra, bool Compact) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    WriteLinkageJson(f, Linkage, Messages, Extra, Compact);
    // The stream was last written to, and C requires a repositioning before it is read. This one
    // also goes back to the start.
    std::rewind(f);
    std::string text;
    char buffer[4096];
    // fread returns 0 at the end, which stops the loop. Appending by count keeps any zero bytes.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}
}  // namespace

// Extra's members stand among the linkage's at the top level, all in name order whatever order they are
// given in, with the values their writers write; one named as the linkage's own is left out.
TEST(JsonWriter, ExtraMembersStandAmongTheLinkages) {
    const auto linkage = MakeDefaultLinkage();
    // "rods" is not listed here because the linkage has a member of that name, and that one should
    // win.
    const QJsonObject expected{
        {"bind", QJsonObject{{"joint", "Sw5"}, {"angle", 1.25}, {"step", 7}}},
        {"messagesDropped", 3},
        {"n\u00e9e \"\u20ac\"\n", "\u00e9\u20ac\t"},
        {"flags", QJsonArray{true, false, QJsonValue::Null, 0.1, -2, 1e300}},
        {"empty", QJsonObject{}},
    };
    // The names are deliberately out of order. Each function writes exactly one value, whether a
    // scalar or a whole array or object.
    const std::vector<TJsonMember> extra{
        {"messagesDropped", [](TJsonWriter& W) { W.Integer(3); }},
        {"n\xC3\xA9"
         "e \"\xE2\x82\xAC\"\n",
         [](TJsonWriter& W) { W.Utf8String("\xC3\xA9\xE2\x82\xAC\t"); }},
        {"rods", [](TJsonWriter& W) { W.Integer(0); }},
        {"flags",
         [](TJsonWriter& W) {
             W.BeginArray();
             W.Bool(true);
             W.Bool(false);
             W.Null();
             W.Real(0.1);
             W.Integer(-2);
             W.Real(1e300);
             W.EndArray();
         }},
        {"empty",
         [](TJsonWriter& W) {
             W.BeginObject();
             W.EndObject();
         }},
        {"bind",
         [](TJsonWriter& W) {
             W.BeginObject();
             W.Key("angle");
             W.Real(1.25);
             W.Key("joint");
             W.String("Sw5");
             W.Key("step");
             W.Integer(7);
             W.EndObject();
         }},
    };
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        // The single byte E9 is not UTF-8, yet it has to come out as U+00E9. The strings in extra,
        // by contrast, are given as UTF-8.
        const std::string text = written(*linkage, {"???", "\xE9"}, extra, compact);
        QJsonParseError error{};
        const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
        EXPECT_EQ(json["messages"].toArray(), (QJsonArray{"???", "\u00e9"}));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(json[it.key()], it.value()) << it.key().toStdString();
        // An array here means that the linkage's own rods were written, not the 0 from extra.
        EXPECT_TRUE(json["rods"].isArray());
        // The linkage has four members of its own, joints, messages, motion and rods. With the
        // five expected ones that makes nine.
        EXPECT_EQ(json.size(), 4 + expected.size());
        size_t at = 0;
        for (const char* key :
             {"\"bind\"", "\"empty\"", "\"flags\"", "\"joints\"", "\"messages\"", "\"messagesDropped\"", "\"motion\"",
              "\"n\xC3\xA9"
              "e",
              "\"rods\""}) {
            // Each search starts where the previous key was found, so a key out of name order is
            // not found. The closing quote keeps "messages" from matching "messagesDropped".
            const size_t next = text.find(key, at);
            EXPECT_NE(next, std::string::npos) << key;
            at = next;
        }
        EXPECT_NE(text.find(compact ? "\"step\":7" : "\"step\": 7"), std::string::npos);
    }
}

TEST(JsonWriter, AFailedWriteThrows) {
    // Linux provides this device: it opens normally, but writing to it fails for lack of space.
    // Where it cannot be opened the test is skipped.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    const auto linkage = MakeDefaultLinkage();
    try {
        // The stream is buffered, so a short output may fail only when it is flushed. The error
        // still has to come out of this call, before the file is closed.
        WriteLinkageJson(full, *linkage, {}, {}, false);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot write the output. No space left on device");
    }
    std::fclose(full);
}

// The flat JSON form of records: what an import reads from JSON text, and an
// export that comes back as the same record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/json_writer.hpp"
#include "fedata/exchange.hpp"
#include "fedata/fedata.hpp"

namespace {

// Hands over a pointer into the text, not a copy, so the string must outlive the call that reads
// it. The length goes along, so a NUL inside the text would not end it.
common::ByteSpan bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FedataExchange, ImportTakesNumbersAsWrittenAndBooleansAsYesOrNo) {
  struct Case {
    std::string json;
    std::map<std::string, std::string> fields;
  };
  const std::vector<Case> cases = {
      {R"({"serial": 12, "bonus": true, "police": false, "car_name": "X"})",
       {{"bonus", "yes"}, {"car_name", "X"}, {"police", "no"}, {"serial", "12"}}},
      // Numbers beyond any binary type keep every digit and their spelling.
      {R"({"model": -0.50e+2, "status": 123456789012345678901234567890, "hp": 1E400})",
       {{"hp", "1E400"}, {"model", "-0.50e+2"}, {"status", "123456789012345678901234567890"}}},
      // A repeated member counts with its last value; text after the value is not read.
      {R"({"serial": 1, "serial": 2} and then anything)", {{"serial", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto decoded = fedata::decodeExportedFedata(bytesOf(c.json));
    ASSERT_TRUE(decoded) << decoded.error().message;
    // A lone object counts as one record, and this flag tells it apart from an array holding one
    // object.
    EXPECT_FALSE(decoded->isArray);
    ASSERT_EQ(decoded->records.size(), 1u);
    // The whole map is compared, so an extra field fails just as a missing one does.
    EXPECT_EQ(decoded->records.front().Fields, c.fields);
  }
}

TEST(FedataExchange, ImportRefusesWhatIsNotFlatRecords) {
  // Errors inside an array name the entry by its index from 0: in the fourth case the object at 0
  // is good and the number at index 1 is refused. A lone object gets no such prefix.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"entry": 5})", "\"entry\" must be a string"},
      {R"({"serial": [1]})", "field \"serial\" must be a string, number or boolean"},
      {R"({"serial": null})", "field \"serial\" must be a string, number or boolean"},
      {R"([{"serial": 1}, 3])", "JSON entry 1 must be an object"},
      {R"([{"entry": {}}])", "JSON entry 0: \"entry\" must be a string"},
      {"[]", "JSON array is empty"},
      {R"("text")", "JSON must be an object or an array of objects"},
  };
  for (const auto& [json, error] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = fedata::decodeExportedFedata(bytesOf(json));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, error);
  }
  // The reader's reason, without the library's tag.
  const auto broken = fedata::decodeExportedFedata(bytesOf(R"({"serial": })"));
  ASSERT_FALSE(broken);
  // Only the start is compared, because what follows depends on the JSON library's wording.
  EXPECT_THAT(broken.error().message, testing::StartsWith("invalid JSON: parse error at line 1"));
}

// Sends a record through export, JSON text and decoding into a fresh record, then compares the
// serialised bytes of both.
TEST(FedataExchange, AnExportAppliedToANewRecordGivesTheSameBytes) {
  fedata::File original = fedata::New();
  // Some values change form on the way: the quotes need escaping in JSON, and no_ferrari is stored
  // as flag bits that Get shows as "no (ferrari)", a spelling Set also takes.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"serial", "12"},
                                                        {"car_name", "F50 \"GT\""},
                                                        {"police", "no_ferrari"},
                                                        {"price", "-5"},
                                                        {"history_8", "ende"}}) {
    ASSERT_TRUE(original.Set(name, value)) << name;
  }
  const auto exported = fedata::newExportedFedata(original, "fedata.eng");
  ASSERT_TRUE(exported) << exported.error().message;
  common::JsonWriter writer;
  exported->MarshalJSON(writer);
  const std::string json = writer.finish();
  EXPECT_THAT(json, testing::StartsWith("{\n  \"entry\": \"fedata.eng\",\n  \"car_id\": "));

  const auto decoded = fedata::decodeExportedFedata(bytesOf(json));
  ASSERT_TRUE(decoded) << decoded.error().message;
  ASSERT_EQ(decoded->records.size(), 1u);
  EXPECT_EQ(decoded->records.front().Entry, "fedata.eng");
  fedata::File copy = fedata::New();
  const auto applied = fedata::applyFields(copy, decoded->records.front().Fields);
  ASSERT_TRUE(applied) << applied.error().message;
  // The count covers fields left at their defaults too, so the export must have written them. The
  // entry name is not counted; it arrives apart, in Entry.
  EXPECT_EQ(*applied, fedata::AllFields().size());
  EXPECT_EQ(copy.Bytes(), original.Bytes());
}

}  // namespace

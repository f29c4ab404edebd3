/*
 * Writes cars as JSON straight into the caller's writer, member by member in a fixed order. The
 * list form calls the single-car form for each car, and that one puts the object around the shared
 * member list.
 */
#include "carviv/carviv.hpp"

namespace carviv {

void WriteJSON(common::JsonWriter& writer, const Info& info) {
  writer.beginObject();
  WriteJSONMembers(writer, info);
  writer.endObject();
}

// The caller must have an object open and has to close it afterwards.
void WriteJSONMembers(common::JsonWriter& writer, const Info& info) {
  writer.key("folder");
  writer.string(info.Folder);
  writer.key("viv");
  writer.string(info.Viv);
  writer.key("entry");
  writer.string(info.Entry);
  writer.key("car_id");
  writer.string(info.CarID);
  writer.key("serial");
  writer.unsignedNumber(info.Serial);
  writer.key("name");
  writer.string(info.Name);
  writer.key("manufacturer");
  writer.string(info.Manufacturer);
  writer.key("class");
  writer.string(info.Class);
  writer.key("class_raw");
  writer.unsignedNumber(info.ClassRaw);
  writer.key("police");
  writer.string(info.Police);
  // The nibble is not shifted down, so a nibble of 1 is written as 16.
  writer.key("police_flag");
  writer.unsignedNumber(info.PoliceFlag);
  writer.key("bonus");
  writer.boolean(info.Bonus);
  writer.key("upgradable");
  writer.boolean(info.Upgradable);
  writer.key("dlc");
  writer.boolean(info.DLC);
  writer.key("roof");
  writer.string(info.Roof);
  writer.key("price");
  writer.number(info.Price);
  writer.key("price_text");
  writer.string(info.PriceText);
  if (info.PreviousGame) {
    writer.key("previous_game");
    writer.boolean(true);
  }
  // The key is left out rather than given an empty array, so it is also missing when
  // MarkDuplicates has not run.
  if (!info.Duplicates.empty()) {
    writer.key("duplicates");
    writer.beginArray();
    for (const std::string& kind : info.Duplicates) writer.string(kind);
    writer.endArray();
  }
}

void WriteJSON(common::JsonWriter& writer, const std::vector<Info>& cars) {
  writer.beginArray();
  for (const Info& car : cars) WriteJSON(writer, car);
  writer.endArray();
}

}  // namespace carviv

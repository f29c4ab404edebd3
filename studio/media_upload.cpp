/*
 * Registers four POST routes that take a file for one image or sample of a car's archive: two
 * answer with a preview, two store the result. Each route joins a shared handler, which finds the
 * car and turns errors into replies, with a small lambda that passes the captures, body and query
 * to one converter. Previews get a const archive, while stores run the converter inside
 * changeArchive. The handlers keep a reference to the installation, so it must outlive the router.
 */
#include "studio/media_upload.hpp"

#include <functional>

#include "common/json_writer.hpp"
#include "studio/archive_change.hpp"
#include "studio/media/uploads.hpp"
#include "studio/request_guard.hpp"

namespace studio {

namespace {

constexpr std::string_view kJSON = "application/json";

// The span points into the request's own body, so it must not be kept beyond the request.
common::ByteSpan bodyOf(const Request& request) {
  return common::asBytes(request.body);
}

// Anything but exactly 1 keeps the alpha, so opaque=true counts as not opaque.
bool opaqueWanted(const Request& request) {
  return request.param("opaque") == "1";
}

using Preview = std::function<common::Result<MediaFile>(const viv::File&, const Request&)>;
using Upload = std::function<common::Result<EntryChange>(const viv::File&, const Request&)>;

void addPreview(Router& router, Installation& installation, const std::string& path,
                Preview preview) {
  router.upload(path, [&installation, preview](const Request& request, Response& response) {
    const auto car = installation.find(request.captures[0]);
    if (!car) return sendError(response, {404, "no car of that key in this installation"});
    const auto archive = installation.archive(car);
    if (!archive) return sendError(response, archive.error());
    auto made = preview(**archive, request);
    // A failed archive read keeps its own status, while a file that the converter turns down
    // becomes 422 with the converter's reason.
    if (!made) return sendError(response, {422, made.error().message});
    response.status = 200;
    response.setContent(std::move(made->bytes), made->contentType);
  });
}

void addUpload(Router& router, Installation& installation, const std::string& path, Upload upload) {
  router.upload(path, [&installation, upload](const Request& request, Response& response) {
    const auto car = installation.find(request.captures[0]);
    if (!car) return sendError(response, {404, "no car of that key in this installation"});
    std::string entry;
    std::string conversion;
    // The callback fills the two strings above, since the entry and the conversion are known only
    // in there; they are read after changeArchive has succeeded.
    const auto changed = changeArchive(*car, [&](viv::File& archive) -> Reply<void> {
      // Converts against the archive that changeArchive hands in, not one fetched earlier, so the
      // entry index and the new data belong to the archive being stored.
      auto change = upload(archive, request);
      if (!change) return httpError(422, change.error().message);
      entry = archive.Entries[change->entry].Name;
      conversion = std::move(change->conversion);
      archive.Entries[change->entry].Data = common::SharedBytes::own(std::move(change->data));
      return {};
    });
    // Stands before the error check so that a failed change passes through it too.
    installation.forget(*car);
    if (!changed) return sendError(response, changed.error());
    common::JsonWriter json;
    json.beginObject();
    json.key("id");
    json.string(request.captures[1]);
    json.key("entry");
    json.string(entry);
    json.key("conversion");
    json.string(conversion);
    json.endObject();
    response.status = 200;
    response.setContent(json.finish(), kJSON);
  });
}

}  // namespace

void addMediaUploadRoutes(Router& router, Installation& installation) {
  const std::string texture = "/api/car/{name}/texture/{name}";
  const std::string sound = "/api/car/{name}/sound/{name}";
  addPreview(router, installation, texture + "/preview",
             [](const viv::File& archive, const Request& request) {
               return texturePreview(archive, request.captures[1], bodyOf(request),
                                     opaqueWanted(request));
             });
  addUpload(router, installation, texture + "/upload",
            [](const viv::File& archive, const Request& request) {
              return textureUpload(archive, request.captures[1], bodyOf(request),
                                   opaqueWanted(request));
            });
  addPreview(router, installation, sound + "/preview",
             [](const viv::File& archive, const Request& request) {
               return soundPreview(archive, request.captures[1], bodyOf(request));
             });
  addUpload(router, installation, sound + "/upload",
            [](const viv::File& archive, const Request& request) {
              return soundUpload(archive, request.captures[1], bodyOf(request));
            });
}

}  // namespace studio

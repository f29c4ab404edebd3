/*
 * Connects the studio's addresses to the functions that answer them: the page and its assets, the
 * car list, and each car's data, media, saves and history. Most handlers follow one path: carOf
 * finds the car or sends the 404, the work is done, and send or sendError writes the outcome.
 * Handlers that change a car call forget on it before they look at the result. Handlers hold the
 * installation by reference, so it must outlive the router, while the token is copied into those
 * that need it.
 */
#include "studio/routes.hpp"

#include <optional>

#include "common/json_writer.hpp"
#include "studio/archive_change.hpp"
#include "studio/car_adding.hpp"

#include "studio/assets.hpp"
#include "studio/car_page.hpp"
#include "studio/fedata_save.hpp"
#include "studio/installation.hpp"
#include "studio/media/car_media.hpp"
#include "studio/media_upload.hpp"
#include "studio/performance.hpp"
#include "studio/router.hpp"

namespace studio {

namespace {

// The largest response; a larger one is refused rather than built in memory twice.
constexpr std::size_t kMaxResponse = 256u << 20;
constexpr std::string_view kJSON = "application/json";
// An HTML comment, so the page still displays normally if it is left in place.
constexpr std::string_view kTokenPlace = "<!--trakker-token-->";

// Sets no status on success, since Router::answer turns an unset one into 200. The size test comes
// before setContent, and a reply of exactly 256 MiB still passes.
void send(Response& response, Reply<std::string> reply, std::string_view contentType = kJSON) {
  if (!reply) return sendError(response, reply.error());
  if (reply->size() > kMaxResponse) {
    return sendError(response, {500, "the response would be larger than 256 MiB"});
  }
  response.setContent(std::move(*reply), contentType);
}

// The guard accepts a change only with the token in a header, and the cookie is HttpOnly, so the
// page's script cannot read it there. The token is therefore written into index.html as a meta
// element. Other assets are sent unchanged, even if they contain the placeholder.
void sendAsset(Response& response, const Asset& asset, std::string_view token) {
  std::string body(reinterpret_cast<const char*>(asset.bytes.data()), asset.bytes.size());
  if (asset.path == "index.html") {
    const std::size_t place = body.find(kTokenPlace);
    if (place != std::string::npos) {
      body.replace(place, kTokenPlace.size(),
                   "<meta name=\"trakker-token\" content=\"" + std::string(token) + "\">");
    }
  }
  response.setContent(std::move(body), asset.contentType);
}

// The car named by the request's first match, or the 404 already sent.
std::shared_ptr<Car> carOf(Installation& installation, const Request& request, Response& response) {
  // The first placeholder of each car route is the car's key, so capture 0 must exist; a pattern
  // without one must not use this function. On null the response is already written, and the
  // caller just returns.
  auto car = installation.find(request.captures[0]);
  if (!car) sendError(response, {404, "no car of that key in this installation"});
  return car;
}

using ListFunction = common::Result<std::string> (*)(const viv::File&);
using FileFunction = common::Result<MediaFile> (*)(const viv::File&, std::string_view);

// GET path (the car's key first) answered from the car's archive.
template <typename Answer>
void addCarRoute(Router& router, Installation& installation, const std::string& path,
                 Answer answer) {
  // The answer is copied into the handler, as it has to outlast this call.
  router.get(path, [&installation, answer](const Request& request, Response& response) {
    const auto car = carOf(installation, request, response);
    if (!car) return;
    // Held in a local while the answer runs, because the answer gets a reference to the archive
    // behind it.
    const auto archive = installation.archive(car);
    if (!archive) return sendError(response, archive.error());
    answer(request, response, **archive);
  });
}

void addListRoute(Router& router, Installation& installation, const std::string& path,
                  ListFunction list) {
  addCarRoute(router, installation, path,
              [list](const Request&, Response& response, const viv::File& archive) {
                auto listed = list(archive);
                // The archive was read but this list cannot be made from it, so the status is 422
                // and not that of a failed read.
                if (!listed) return sendError(response, {422, listed.error().message});
                send(response, Reply<std::string>(std::move(*listed)));
              });
}

void addFileRoute(Router& router, Installation& installation, const std::string& path,
                  FileFunction make) {
  addCarRoute(router, installation, path,
              [make](const Request& request, Response& response, const viv::File& archive) {
                // Capture 1 is the id from the path. The pattern's ending, such as .png, is
                // literal text and not part of it: "/api/car/abc/texture/t1.png" gives "abc" and
                // "t1".
                auto made = make(archive, request.captures[1]);
                if (!made) return sendError(response, {422, made.error().message});
                send(response, Reply<std::string>(std::move(made->bytes)), made->contentType);
              });
}

// The fixed ending after {name} works because {name} cannot take a dot; {file} would swallow the
// ending and the route would never match. The performance table is registered here too, since its
// function has the same form as the lists.
void addMediaRoutes(Router& router, Installation& installation) {
  const std::string car = "/api/car/{name}";
  addListRoute(router, installation, car + "/textures", textureListJSON);
  addFileRoute(router, installation, car + "/texture/{name}.png", texturePNG);
  addListRoute(router, installation, car + "/models", modelListJSON);
  addFileRoute(router, installation, car + "/model/{name}.json", modelMeshJSON);
  addListRoute(router, installation, car + "/sounds", soundListJSON);
  addListRoute(router, installation, car + "/performance", performanceJSON);
  addFileRoute(router, installation, car + "/sound/{name}.wav", soundWAV);
}

// The optional query parameter.
std::optional<std::string> paramOf(const Request& request, std::string_view name) {
  // Keeps a missing parameter apart from an empty one: "?serial=" gives an empty string, no serial
  // at all gives nullopt.
  if (!request.hasParam(name)) return std::nullopt;
  return request.param(name);
}

// The saves of the car page's form, its history and the car added to the installation.
void addWorkshopRoutes(Router& router, Installation& installation) {
  router.post("/api/car/{name}/fedata",
              [&installation](const Request& request, Response& response) {
                const auto car = carOf(installation, request, response);
                if (!car) return;
                // The body is checked before the save begins, so a malformed one leaves the car
                // untouched.
                const auto save = fedataSaveOf(request.body);
                if (!save) return sendError(response, save.error());
                // Handed to saveFedata to fill, and passed on with the error so that the reply can
                // carry it.
                std::string refused;
                const auto saved = saveFedata(*car, *save, &refused);
                // Called on success and failure alike, and before the reply, so neither way out of
                // the handler skips it.
                installation.forget(*car);
                if (!saved) return sendError(response, saved.error(), refused);
                send(response, saved);
              });
  router.get("/api/car/{name}/history",
             [&installation](const Request& request, Response& response) {
               const auto car = carOf(installation, request, response);
               if (!car) return;
               send(response, historyJSON(*car));
             });
  router.post("/api/car/{name}/history/{name}/restore",
              [&installation](const Request& request, Response& response) {
                const auto car = carOf(installation, request, response);
                if (!car) return;
                const auto restored = restoreArchive(*car, request.captures[1]);
                installation.forget(*car);
                if (!restored) return sendError(response, restored.error());
                // Answers with the history as it stands after the restore, so the page needs no
                // second request for it.
                send(response, historyJSON(*car));
              });
  // The body is the file itself, which leaves the query as the place for the optional serial and
  // car id. The pattern has no placeholder, so there are no captures to read here.
  router.upload("/api/cars/add", [&installation](const Request& request, Response& response) {
    const CarIdentity identity{paramOf(request, "serial"), paramOf(request, "car_id")};
    send(response, addCar(installation, common::asBytes(request.body), identity));
  });
}

}  // namespace

// The first route that fits wins, but these patterns do not compete: a pattern must cover the
// whole path, so "/api/cars" never falls to "/api/car/{name}", nor does "/api/car/abc/history".
void addRoutes(Router& router, Installation& installation, const std::string& token) {
  router.get("/", [token](const Request&, Response& response) {
    const Asset* page = findAsset("index.html");
    if (page == nullptr) return sendError(response, {404, "the page is not built in"});
    sendAsset(response, *page, token);
  });
  // {file} takes dots but no slash, so a request can name a single path segment only. The name is
  // looked up with findAsset, and an unknown one gets 404.
  router.get("/assets/{file}", [token](const Request& request, Response& response) {
    const Asset* asset = findAsset(request.captures[0]);
    if (asset == nullptr) return sendError(response, {404, "no such file"});
    sendAsset(response, *asset, token);
  });
  router.get("/api/cars", [&installation](const Request&, Response& response) {
    send(response, installation.carsJSON());
  });
  router.get("/api/car/{name}", [&installation](const Request& request, Response& response) {
    const auto car = carOf(installation, request, response);
    if (!car) return;
    const auto archive = installation.archive(car);
    if (!archive) return sendError(response, archive.error());
    send(response, carPageJSON(*car, **archive));
  });
  // Shares its path with the GET route that addMediaRoutes adds; the router tells them apart by
  // method.
  router.post("/api/car/{name}/performance",
              [&installation](const Request& request, Response& response) {
                const auto car = carOf(installation, request, response);
                if (!car) return;
                const auto change = performanceChangeOf(request.body);
                if (!change) return sendError(response, change.error());
                const auto saved = savePerformance(*car, *change);
                installation.forget(*car);
                // The field's name goes along with the error, whatever the reason the save failed.
                if (!saved) return sendError(response, saved.error(), change->field);
                send(response, saved);
              });
  addMediaRoutes(router, installation);
  addMediaUploadRoutes(router, installation);
  addWorkshopRoutes(router, installation);
}

}  // namespace studio

#include "studio/routes.hpp"

#include <httplib.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "studio/assets.hpp"
#include "studio/car_page.hpp"
#include "studio/fedata_save.hpp"
#include "studio/installation.hpp"

namespace studio {

namespace {

// The largest response; a larger one is refused rather than built in memory twice.
constexpr std::size_t kMaxResponse = 256u << 20;
constexpr std::string_view kJSON = "application/json";
constexpr std::string_view kTokenPlace = "<!--trakker-token-->";
// A car's key or a media id: the only text of a path that names something.
#define STUDIO_NAME "([A-Za-z0-9_-]+)"

void sendError(httplib::Response& response, const HttpError& error, std::string_view field = {}) {
  nlohmann::ordered_json body = {{"error", error.message}};
  if (!field.empty()) body["field"] = field;
  response.status = error.status;
  response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                       std::string(kJSON));
}

void send(httplib::Response& response, const Reply<std::string>& reply,
          std::string_view contentType = kJSON) {
  if (!reply) return sendError(response, reply.error());
  if (reply->size() > kMaxResponse) {
    return sendError(response, {500, "the response would be larger than 256 MiB"});
  }
  response.set_content(*reply, std::string(contentType));
}

void sendAsset(httplib::Response& response, const Asset& asset, std::string_view token) {
  std::string body(reinterpret_cast<const char*>(asset.bytes.data()), asset.bytes.size());
  if (asset.path == "index.html") {
    const std::size_t place = body.find(kTokenPlace);
    if (place != std::string::npos) {
      body.replace(place, kTokenPlace.size(),
                   "<meta name=\"trakker-token\" content=\"" + std::string(token) + "\">");
    }
  }
  response.set_content(body, std::string(asset.contentType));
}

// The car named by the request's first match, or the 404 already sent.
std::shared_ptr<Car> carOf(Installation& installation, const httplib::Request& request,
                           httplib::Response& response) {
  auto car = installation.find(request.matches[1].str());
  if (!car) sendError(response, {404, "no car of that key in this installation"});
  return car;
}

Reply<FedataChange> changeOf(const std::string& body) {
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return httpError(400, "the change is not a JSON object");
  }
  FedataChange change;
  for (auto [member, target] : {std::pair{"lang", &change.lang}, std::pair{"field", &change.field},
                                std::pair{"value", &change.value}}) {
    const auto found = document.find(member);
    if (found == document.end() || !found->is_string()) {
      return httpError(400, fmt::format("the change needs \"{}\" as a string", member));
    }
    *target = found->get<std::string>();
  }
  return change;
}

}  // namespace

void addRoutes(httplib::Server& http, Installation& installation, const std::string& token) {
  http.Get("/", [token](const httplib::Request&, httplib::Response& response) {
    const Asset* page = findAsset("index.html");
    if (page == nullptr) return sendError(response, {404, "the page is not built in"});
    sendAsset(response, *page, token);
  });
  http.Get("/assets/([A-Za-z0-9_.-]+)",
           [token](const httplib::Request& request, httplib::Response& response) {
             const Asset* asset = findAsset(request.matches[1].str());
             if (asset == nullptr) return sendError(response, {404, "no such file"});
             sendAsset(response, *asset, token);
           });
  http.Get("/api/cars", [&installation](const httplib::Request&, httplib::Response& response) {
    send(response, installation.carsJSON());
  });
  http.Get("/api/car/" STUDIO_NAME,
           [&installation](const httplib::Request& request, httplib::Response& response) {
             const auto car = carOf(installation, request, response);
             if (!car) return;
             const auto archive = installation.archive(car);
             if (!archive) return sendError(response, archive.error());
             send(response, carPageJSON(*car, **archive));
           });
  http.Post("/api/car/" STUDIO_NAME "/fedata", [&installation](const httplib::Request& request,
                                                               httplib::Response& response) {
    const auto car = carOf(installation, request, response);
    if (!car) return;
    const auto change = changeOf(request.body);
    if (!change) return sendError(response, change.error());
    const auto saved = saveFedata(*car, *change);
    installation.forget(*car);
    if (!saved) {
      return sendError(response, saved.error(), saved.error().status == 400 ? change->field : "");
    }
    send(response, saved);
  });
}

}  // namespace studio

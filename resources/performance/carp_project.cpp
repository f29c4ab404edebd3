/*
 * Moves carp text into a project and back, and validates it. Extraction stores a manifest beside
 * the text, and packing looks the text up by its file name and returns its bytes. Parse serves as
 * a gate and as input to Check; its File is never written out, so the bytes pass through unchanged
 * in both directions. Packing and validation treat Check's findings differently: the first turns
 * them into warnings, the second fails.
 */
#include "resources/performance/carp_project.hpp"

#include <fmt/format.h>

#include "resources/performance/carp.hpp"

namespace resources {

namespace {

common::Error inCarp(const common::Error& inner) {
  return common::wrap("carp", inner);
}

}  // namespace

common::Result<extractedFiles> extractCarp(const common::SharedBytes& data) {
  if (auto read = carp::Parse(data.span()); !read) return std::unexpected(inCarp(read.error()));
  project manifest;
  manifest.Version = 2;
  manifest.Format = "carp";
  // Taken over the same bytes that are stored as the project's text below.
  manifest.DecodedSHA = digest(data.span());
  const std::string json = manifestJSON(manifest);
  extractedFiles projectFiles;
  projectFiles.emplace(kManifestName,
                       extractedFile{.pieces = {common::SharedBytes::own(
                                         common::ByteVector(json.begin(), json.end()))}});
  projectFiles.emplace(kCarpProjectText, extractedFile{.pieces = {data}});
  return projectFiles;
}

common::Result<packedResource> packCarp(const manifestRead&, const fileViews& projectFiles) {
  const auto text = projectFiles.find(std::string(kCarpProjectText));
  if (text == projectFiles.end()) {
    return std::unexpected(
        inCarp(common::Error{fmt::format("{} is missing from the project", kCarpProjectText)}));
  }
  const auto read = carp::Parse(text->second);
  if (!read) return std::unexpected(inCarp(common::wrap(kCarpProjectText, read.error())));
  packedResource packed{.bytes = common::ByteVector(text->second.begin(), text->second.end())};
  // Only text that Parse refuses stops packing; a gear_ratios line of 7 values still packs, with a
  // warning.
  for (const carp::Problem& problem : carp::Check(*read)) {
    packed.warnings.push_back(fmt::format("{}: {}", kCarpProjectText, carp::problemText(problem)));
  }
  return packed;
}

common::Status validateCarp(common::ByteSpan data, std::int64_t) {
  const auto read = carp::Parse(data);
  if (!read) return std::unexpected(read.error());
  const auto problems = carp::Check(*read);
  // Check lists missing fields last, so they are named here only when no present field has a
  // problem.
  if (!problems.empty()) return common::fail(carp::problemText(problems.front()));
  return {};
}

}  // namespace resources

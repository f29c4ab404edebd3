/*
 * Looks up the fields of a request and fills in a response. Fields are a plain list of pairs, so a
 * name can occur more than once and a lookup takes the first. Header names match in any case,
 * query names exactly.
 */
#include "studio/http_message.hpp"

#include <algorithm>

#include "common/utf8.hpp"

namespace studio {

namespace {

const std::string* headerValue(const Fields& headers, std::string_view name) {
  const std::string wanted = common::asciiLower(name);
  for (const auto& [key, value] : headers) {
    if (common::asciiLower(key) == wanted) return &value;
  }
  // Null lets hasHeader tell a missing header from an empty one, which header itself does not.
  return nullptr;
}

const std::string* fieldValue(const Fields& fields, std::string_view name) {
  const auto found = std::ranges::find(fields, name, &Fields::value_type::first);
  return found == fields.end() ? nullptr : &found->second;
}

}  // namespace

std::string Request::header(std::string_view name) const {
  const std::string* value = headerValue(headers, name);
  return value == nullptr ? std::string() : *value;
}

bool Request::hasHeader(std::string_view name) const {
  return headerValue(headers, name) != nullptr;
}

std::string Request::param(std::string_view name) const {
  const std::string* value = fieldValue(query, name);
  return value == nullptr ? std::string() : *value;
}

bool Request::hasParam(std::string_view name) const {
  return fieldValue(query, name) != nullptr;
}

void Response::setHeader(std::string_view name, std::string_view value) {
  // Appends without replacing, so calling setContent twice leaves two Content-Type fields.
  headers.emplace_back(name, value);
}

void Response::setContent(std::string content, std::string_view contentType) {
  // The status stays as it was; callers set it themselves, as sendError does.
  body = std::move(content);
  setHeader("Content-Type", contentType);
}

void Response::setRedirect(std::string_view location, int redirectStatus) {
  status = redirectStatus;
  setHeader("Location", location);
}

}  // namespace studio

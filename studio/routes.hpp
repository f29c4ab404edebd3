#pragma once

#include <string>

namespace studio {

class Installation;
class Router;

// The page, its files and the API of the installation's cars.
void addRoutes(Router& router, Installation& installation, const std::string& token);

}  // namespace studio

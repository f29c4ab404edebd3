#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace studio {

class Installation;

// The page, its files and the API of the installation's cars.
void addRoutes(httplib::Server& http, Installation& installation, const std::string& token);

}  // namespace studio

#include "sim/control_interface.h"

#include <nlohmann/json.hpp>

namespace sorvikan::sim {

void handleControl(SiteServer& server, Method method, const httplib::Request& request,
                   httplib::Response& response) {
    const std::string command = request.path.substr(kControlPrefix.size());
    if (method == Method::Post && command == "reset") {
        server.reset();
        response.set_content("{\"ok\":true}\n", "application/json");
        return;
    }
    response.status = 404;
    response.set_content("{\"ok\":false,\"error\":\"unknown command\"}\n", "application/json");
}

}  // namespace sorvikan::sim

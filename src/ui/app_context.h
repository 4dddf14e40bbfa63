#pragma once

// What the commands of the desktop program work with. The program builds one at start-up;
// tests build their own over memory settings and a loopback site.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "core/site_config.h"

namespace sorvikan::core {
class CVeltoDoc;
class SecretProtector;
class Settings;
}  // namespace sorvikan::core
namespace sorvikan::net {
class Dispatcher;
class HttpClientFactory;
class TrafficDump;
}  // namespace sorvikan::net
namespace sorvikan::site {
class ImageCodec;
}
namespace sorvikan::bidding {
class DocumentJobs;
}

namespace sorvikan::ui {

struct AppContext {
    core::CVeltoDoc& doc;
    core::Settings& settings;
    std::shared_ptr<const core::Clock> clock;
    // None when the program runs without network (the list is only shown).
    bidding::DocumentJobs* jobs = nullptr;
    core::SiteConfig site{};
    std::shared_ptr<net::HttpClientFactory> clients{};
    std::shared_ptr<const site::ImageCodec> codec{};
    net::Dispatcher* dispatcher = nullptr;
    // Protects the password in the list file.
    core::SecretProtector* protector = nullptr;
    // The private temporary folder of this copy; empty when it could not be made.
    std::filesystem::path tempFolder{};
    // This copy's number among the running copies (0 when all ten were taken); its colour marks
    // the copy's windows.
    int instanceNumber = 0;
    std::uint32_t instanceColour = 0x8080FF;  // 0x00RRGGBB
    // The HTTP session's traffic dump, switched on and off while the program runs; none without
    // network.
    net::TrafficDump* trafficDump = nullptr;
    // Pictures for others: sample texts instead of personal data, no remembered categories.
    bool screenshotMode = false;
    // Told when the clock synchronisation has set the machine's clock, with how far it moved it
    // (the site's time, measured against the machine's clock, must not move with it).
    std::function<void(std::chrono::milliseconds moved)> machineClockSet{};
};

}  // namespace sorvikan::ui

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "core/core_dumps.h"

int main(int argc, char** argv) {
    // The password is in this process's memory in clear while it signs in and bids.
    if (std::string error; !sorvikan::core::disableCoreDumps(error))
        std::cerr << "sorvikan-cli: " << error << '\n';
    std::vector<std::string> args(argv + 1, argv + argc);
    return sorvikan::cli::runCli(std::move(args), std::cin, std::cout, std::cerr);
}

#include "sim/page_families.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

void registerItemPages(SiteServer&) {}

}  // namespace sorvikan::sim

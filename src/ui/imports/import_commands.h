#pragma once

// The commands that bring auctions in from the site's lists and look through the list: the
// search inside the list (Ctrl+F), the import wizard for listing and search-result pages, the
// seller listing import, and the watch list's import and registration.

#include <string>
#include <vector>

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

// Takes on 32823 (search), 32776 (watch list import), 32773 (watch list registration) and
// 32842 (the sellers' listings of the selected auctions). window and context must outlive the
// table's handlers.
void installImportCommands(CommandTable& table, MainWindow& window, AppContext& context);

// The import wizard over listing or search-result page addresses (CP932), then the import of
// what the user chose, with the take-in filter when asked for. Nothing happens for an empty
// list. For the seller view's "出品商品を取り込む" and addresses dropped on the list.
void openImportWizard(MainWindow& window, AppContext& context,
                      std::vector<std::string> listingAddresses);

}  // namespace sorvikan::ui

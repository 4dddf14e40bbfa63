#pragma once

// The bid and account commands of the main window: reservations (入札予約, まとめて入札予約する,
// 予約取り消し), the immediate bid and the bid test, and the account buttons (ログイン, ID設定
// and the login status button).

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

// Takes on the commands; table, window and context must outlive the handlers (the window's life).
void installBidCommands(CommandTable& table, MainWindow& window, AppContext& context);

// After a login was asked for: the login-failure window when the account is neither signing in
// nor signed in, with the document's reason; nothing otherwise.
void applyLoginFailureRule(MainWindow& window, AppContext& context);

}  // namespace sorvikan::ui

#pragma once

// The OK and "キャンセル" row the dialogs share.

class QDialog;
class QDialogButtonBox;

namespace sorvikan::ui {

QDialogButtonBox* okCancelButtons(QDialog& dialog);

}  // namespace sorvikan::ui

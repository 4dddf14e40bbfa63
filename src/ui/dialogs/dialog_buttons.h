#pragma once

// The button rows the dialogs share.

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;

namespace sorvikan::ui {

// OK and "キャンセル", ending the dialog as accepted or rejected.
QDialogButtonBox* okCancelButtons(QDialog& dialog);
// One default OK button in the middle of the row, accepting the dialog.
QHBoxLayout* centredOkButton(QDialog& dialog);

}  // namespace sorvikan::ui

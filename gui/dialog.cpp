/*
 * Supplies the part of modal dialogs that needs no native window: Open leads to RunThen, DoModal
 * and Show lead to Run, and a derived class puts a real window behind those two.
 */
#include "gui/dialog.h"

namespace gui {

// ---- Dialog -----------------------------------------------------------------

CDialog::~CDialog() = default;

// Records the code for GetResult; closing a window is left to an override.
bool CDialog::EndDialog(int code) {
  result_ = code;
  return true;
}

bool CDialog::DoModal(CWidget*) { return false; }

// ---- Message box ------------------------------------------------------------

CMessageBox::~CMessageBox() = default;

bool CMessageBox::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  return RunThen(owner, closed, modal);
}

bool CMessageBox::DoModal(CWidget* owner) { return Run(owner); }

bool CMessageBox::Open(CWidget* owner, DialogClosedCallback closed,
                       const common::CWideString& text, const common::CWideString& caption) {
  SetText(text);
  SetTitle(caption);
  // Goes through the virtual three-argument Open, so an override of that one also takes effect
  // here.
  return Open(owner, closed, true);
}

bool CMessageBox::Show(CWidget* owner, const common::CWideString& text,
                       const common::CWideString& caption) {
  SetText(text);
  SetTitle(caption);
  return Run(owner);
}

bool CMessageBox::Run(CWidget*) { return false; }

}  // namespace gui

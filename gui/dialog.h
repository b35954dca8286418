#pragma once
// Modal dialogs: the interface of every dialog (run modally over an owner,
// ended with a result code), the interface of a message box (a text, an
// icon style and Yes and No buttons), and their generic halves. The native
// partners (gui/windows) run them. A dialog object is made by its caller for
// one use at a time and may be run again once it has ended. GUI thread only.
#include "common/string.h"
#include "gui/window.h"

namespace gui {

// Result codes of a dialog.
constexpr int kDialogNone = 0;
constexpr int kDialogOk = 1;  // OK or Yes
constexpr int kDialogCancel = 2;
constexpr int kDialogNo = 3;

// Placement codes.
constexpr int kPlaceCentredOverOwner = 1;

// Message box styles: the icon beside the text.
constexpr int kMessageNoIcon = 0;
constexpr int kMessageQuestion = 1;
constexpr int kMessageInformation = 2;

// Told once a dialog that Open ran has ended; the argument is the dialog.
using DialogClosedCallback = void (*)(CWidget* dialog);

class CDialogBase : public virtual CWindowBase {
 public:
  // Runs the dialog modally over the owner and then calls closed with it.
  // False, with nothing shown, without an owner or a callback, or when modal
  // is false.
  virtual bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) = 0;
  // Stores the code as the result and ends the running dialog.
  virtual bool EndDialog(int code) = 0;
  virtual int GetResult() const = 0;
  virtual int GetPlacement() const = 0;
  // Runs the dialog modally over the owner; true when it ran (then
  // GetResult tells how it ended).
  virtual bool DoModal(CWidget* owner) = 0;
};

class CMessageBoxBase : public virtual CDialogBase {
 public:
  using CDialogBase::Open;
  // Sets the text and the caption (the window title), then runs the box as
  // Open with modal set.
  virtual bool Open(CWidget* owner, DialogClosedCallback closed, const common::CWideString& text,
                    const common::CWideString& caption) = 0;
  virtual const common::CWideString& GetText() const = 0;
  virtual void SetText(const common::CWideString& text) = 0;
  virtual int GetStyle() const = 0;
  virtual void SetStyle(int style) = 0;
  // Sets the text and the caption and runs the box; true when it ran.
  virtual bool Show(CWidget* owner, const common::CWideString& text,
                    const common::CWideString& caption) = 0;
};

class CDialog : public virtual CDialogBase {
 public:
  CDialog() = default;
  ~CDialog() override;

  bool EndDialog(int code) override;
  int GetResult() const override { return result_; }
  int GetPlacement() const override { return placement_; }
  bool DoModal(CWidget* owner) override;

 protected:
  void SetResult(int code) { result_ = code; }

 private:
  int32_t placement_ = kPlaceCentredOverOwner;
  int32_t result_ = kDialogNone;
};

class CMessageBox : public virtual CMessageBoxBase {
 public:
  CMessageBox() = default;
  ~CMessageBox() override;

  using CMessageBoxBase::Open;
  // Open and DoModal run the box through RunThen and Run.
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  bool DoModal(CWidget* owner) override;
  bool Open(CWidget* owner, DialogClosedCallback closed, const common::CWideString& text,
            const common::CWideString& caption) override;
  const common::CWideString& GetText() const override { return text_; }
  void SetText(const common::CWideString& text) override { text_.AssignWideString(text); }
  int GetStyle() const override { return style_; }
  void SetStyle(int style) override { style_ = style; }
  bool Show(CWidget* owner, const common::CWideString& text,
            const common::CWideString& caption) override;

  // Runs the box and then calls closed with it, as Open describes.
  virtual bool RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) = 0;
  // Runs the box; nothing to run here (false).
  virtual bool Run(CWidget* owner);

 private:
  common::CWideString text_;
  int32_t style_ = kMessageNoIcon;
};

}  // namespace gui

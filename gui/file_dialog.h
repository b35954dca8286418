#pragma once
// The file and folder dialogs: the system's dialog for opening a file, with
// the file types the caller adds one by one, and the system's folder
// browser. Both are modal to an owner and record in the dialog's result code
// whether the user confirmed (1) or cancelled (2). The generic halves keep
// the file types, the path, the folder and the prompt, and build the list of
// filters the system shows; the native partners (gui/windows) run the
// system's dialogs. A dialog object is made for one use. GUI thread only.
#include "common/list.h"
#include "common/path.h"
#include "common/string.h"
#include "gui/dialog.h"

namespace gui {

// Text ids of the filters' own entries.
constexpr int kTextAllFiles = 10000;
constexpr int kTextAllSupportedFiles = 10001;

class CFileDialogBase : public virtual CDialogBase {
 public:
  using CDialogBase::Open;
  // Sets the path, then runs the dialog and calls closed with it.
  virtual bool Open(CWidget* owner, DialogClosedCallback closed, const common::CPath& path) = 0;
  // One file type: an extension without its dot ("fdd"; "*" for all files)
  // and its description (the extension itself when empty). An empty
  // extension adds nothing.
  virtual void AddFileType(const common::CString& extension,
                           const common::CString& description) = 0;
  // Before the run the initial folder, optionally with a file name; after
  // a confirmed run the chosen file's full path.
  virtual common::CPath& GetPath() = 0;
  virtual void SetPath(const common::CPath& path) = 0;
  // Opens the dialog in the folder, with the file name in its name field
  // when the folder holds that file; the folder is expected to end with a
  // separator (the two are joined as they are). True when it ran.
  virtual bool Show(CWidget* owner, const common::CPath& folder,
                    const common::CPath& fileName) = 0;
};

class CFileDialog : public virtual CFileDialogBase {
 public:
  CFileDialog() = default;
  ~CFileDialog() override;

  using CFileDialogBase::Open;
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  bool DoModal(CWidget* owner) override;
  bool Open(CWidget* owner, DialogClosedCallback closed, const common::CPath& path) override;
  void AddFileType(const common::CString& extension, const common::CString& description) override;
  common::CPath& GetPath() override { return path_; }
  void SetPath(const common::CPath& path) override { path_ = path; }
  bool Show(CWidget* owner, const common::CPath& folder, const common::CPath& fileName) override;

  // Runs the dialog and then calls closed with it when the run answered true.
  virtual bool RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) = 0;
  // Runs the dialog; nothing to run here (false).
  virtual bool Run(CWidget* owner);

  // The filter list: display text, line feed, pattern, line feed for each
  // entry. "All Supported Files" with every supported pattern first, then
  // one entry per group of neighbouring types that share a description;
  // without a supported type only "All Files (*.*)".
  common::CWideString BuildFilterText() const;

  const common::CStringList& GetExtensions() const { return extensions_; }
  const common::CStringList& GetDescriptions() const { return descriptions_; }

 private:
  common::CStringList extensions_;
  common::CStringList descriptions_;
  common::CPath path_;
};

class CFolderDialogBase : public virtual CDialogBase {
 public:
  using CDialogBase::Open;
  // Sets the folder, then runs the browser and calls closed with it.
  virtual bool Open(CWidget* owner, DialogClosedCallback closed,
                    const common::CPath& folder) = 0;
  // Before the run the start folder, after a confirmed run the chosen
  // folder (ending with a separator).
  virtual common::CPath& GetFolder() = 0;
  virtual void SetFolder(const common::CPath& folder) = 0;
  // The line the browser shows above its folder tree.
  virtual void SetPrompt(const common::CWideString& text) = 0;
  // Sets the folder and runs the browser; true when it ran.
  virtual bool Show(CWidget* owner, const common::CPath& folder) = 0;
};

class CFolderDialog : public virtual CFolderDialogBase {
 public:
  CFolderDialog() = default;
  ~CFolderDialog() override;

  using CFolderDialogBase::Open;
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  bool DoModal(CWidget* owner) override;
  bool Open(CWidget* owner, DialogClosedCallback closed, const common::CPath& folder) override;
  common::CPath& GetFolder() override { return folder_; }
  void SetFolder(const common::CPath& folder) override { folder_ = folder; }
  void SetPrompt(const common::CWideString& text) override { prompt_.AssignWideString(text); }
  const common::CWideString& GetPrompt() const { return prompt_; }
  bool Show(CWidget* owner, const common::CPath& folder) override;

  virtual bool RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) = 0;
  virtual bool Run(CWidget* owner);

  // A chosen folder ends with a separator: the program's own is appended
  // when the text is not empty and ends with neither "\" nor "/".
  static void EndWithSeparator(common::CPath& folder);

 private:
  common::CPath folder_;
  common::CWideString prompt_;
};

}  // namespace gui

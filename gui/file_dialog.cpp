/*
 * Prepares what the system's file and folder dialogs need and hands the run to derived classes.
 * Callers add file types and set a path or folder; Open then goes to RunThen, while DoModal and
 * Show go to Run, which answers false here. BuildFilterText turns the collected types into the
 * filter list, so types have to be added before it is called.
 */
#include "gui/file_dialog.h"

#include <vector>

#include "common/text.h"

namespace gui {

namespace {

// One entry of the filter list: what the list shows and the patterns.
struct CFilterEntry {
  common::CWideString display;
  common::CWideString patterns;
};

// Two null pointers count as equal, a null and a text as different.
bool SameText(const common::CString* a, const common::CString* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->Compare(*b) == 0;
}

}  // namespace

// ---- File dialog --------------------------------------------------------------

CFileDialog::~CFileDialog() = default;

bool CFileDialog::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  return RunThen(owner, closed, modal);
}

bool CFileDialog::DoModal(CWidget* owner) { return Run(owner); }

bool CFileDialog::Open(CWidget* owner, DialogClosedCallback closed, const common::CPath& path) {
  SetPath(path);
  return RunThen(owner, closed, true);
}

// Both lists grow together, so one index names the same type in each; BuildFilterText relies on
// that pairing.
void CFileDialog::AddFileType(const common::CString& extension,
                              const common::CString& description) {
  if (extension.IsEmpty()) return;
  extensions_.Add(extension);
  descriptions_.Add(description.IsEmpty() ? extension : description);
}

bool CFileDialog::Show(CWidget* owner, const common::CPath& folder,
                       const common::CPath& fileName) {
  common::CPath joined(folder);
  joined.Append(fileName);
  // The join adds no separator: "C:\data\" with "a.fdd" tests "C:\data\a.fdd". When that file does
  // not exist, only the folder is kept and the name is dropped.
  if (!fileName.IsEmpty() && common::FileExists(joined)) {
    SetPath(joined);
  } else {
    SetPath(folder);
  }
  return Run(owner);
}

bool CFileDialog::Run(CWidget*) { return false; }

common::CWideString CFileDialog::BuildFilterText() const {
  std::vector<CFilterEntry> groups;
  common::CWideString supported;
  const common::CString* previous = nullptr;
  const int count = extensions_.GetCount();
  for (int i = 0; i < count; ++i) {
    const common::CString* extension = extensions_.GetAt(i);
    const common::CString* description = descriptions_.GetAt(i);
    if (extension == nullptr || description == nullptr) continue;
    // Only the preceding type is compared, so equal descriptions with another type between them
    // give two groups. Neighbours "fdd" and "fdx", both described as "Drawing", give the display
    // "Drawing (*.fdd,*.fdx)" and the patterns "*.fdd;*.fdx".
    if (groups.empty() || !SameText(description, previous)) {
      groups.push_back(CFilterEntry());
      groups.back().display.Assign(*description);
      groups.back().display.AppendAnsi(" (*.");
      groups.back().patterns.AssignAnsi("*.");
    } else {
      groups.back().display.AppendAnsi(",*.");
      groups.back().patterns.AppendAnsi(";*.");
    }
    groups.back().display.Append(*extension);
    groups.back().patterns.Append(*extension);
    previous = description;
    // "*" stays out of the combined patterns, as it would make the supported entry match every
    // file; it still has its own group.
    if (extension->CompareAnsi("*") != 0) {
      if (!supported.IsEmpty()) supported.AppendAnsi(";");
      supported.AppendAnsi("*.");
      supported.Append(*extension);
    }
  }
  // The bracket is closed only after the loop, because a group can gain extensions until the next
  // one starts.
  for (CFilterEntry& group : groups) group.display.AppendAnsi(")");

  std::vector<CFilterEntry> entries;
  // Reached with no types or with "*" alone; the groups are then dropped, so "*" is not listed
  // twice.
  if (supported.IsEmpty()) {
    entries.push_back(CFilterEntry());
    entries.back().display.Assign(common::GetText(kTextAllFiles));
    entries.back().display.AppendAnsi(" (*.*)");
    entries.back().patterns.AssignAnsi("*.*");
  } else {
    entries.push_back(CFilterEntry());
    entries.back().display.Assign(common::GetText(kTextAllSupportedFiles));
    entries.back().patterns.Assign(supported);
    entries.insert(entries.end(), groups.begin(), groups.end());
  }
  common::CWideString text;
  for (const CFilterEntry& entry : entries) {
    text.Append(entry.display);
    text.AppendAnsi("\n");
    text.Append(entry.patterns);
    text.AppendAnsi("\n");
  }
  return text;
}

// ---- Folder dialog --------------------------------------------------------------

CFolderDialog::~CFolderDialog() = default;

bool CFolderDialog::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  return RunThen(owner, closed, modal);
}

bool CFolderDialog::DoModal(CWidget* owner) { return Run(owner); }

bool CFolderDialog::Open(CWidget* owner, DialogClosedCallback closed,
                         const common::CPath& folder) {
  SetFolder(folder);
  return RunThen(owner, closed, true);
}

bool CFolderDialog::Show(CWidget* owner, const common::CPath& folder) {
  SetFolder(folder);
  return Run(owner);
}

bool CFolderDialog::Run(CWidget*) { return false; }

void CFolderDialog::EndWithSeparator(common::CPath& folder) {
  const int length = folder.GetLength();
  // An empty folder stays empty instead of turning into a lone separator.
  if (length == 0) return;
  const common::WideChar last = folder.GetWideCharAt(length - 1);
  if (last == u'\\' || last == u'/') return;
  common::InitProgramFolders();
  // The zero ends the one-character text that the string is built from.
  const common::WideChar separator[2] = {common::GetPathSeparator(), 0};
  folder.Append(common::CWideString(separator));
}

}  // namespace gui

/*
 * Joins and splits path text and wraps a few file operations. Splitting works on the text alone,
 * without asking the file system, and takes both slash and backslash as separators. The file
 * operations answer for an empty path themselves and do not pass it on to the sys layer.
 */
#include "common/path.h"

#include <string>

#include "common/system.h"

namespace common {

namespace {

bool IsSeparator(WideChar c) { return c == u'\\' || c == u'/'; }

CPath Range(const WideChar* text, int start, int count) {
  // A count of zero or less gives an empty path, so callers need no test for a name that is
  // missing after a trailing separator.
  if (count <= 0) return CPath();
  // The constructor takes no length, so the slice is copied to give it a terminator.
  const std::u16string part(text + start, static_cast<size_t>(count));
  return CPath(part.c_str());
}

// Index of the later of the last backslash and the last slash, or -1.
int LastSeparator(const WideChar* text, int length) {
  for (int i = length - 1; i >= 0; --i) {
    if (IsSeparator(text[i])) return i;
  }
  return -1;
}

sys::PathKind KindOf(const CString& path) {
  if (path.IsEmpty()) return sys::PathKind::Missing;
  sys::PathInfo info;
  // A failed query also counts as Missing, and info is read only after success.
  if (!sys::PathStat(path.GetWide(), &info)) return sys::PathKind::Missing;
  return info.kind;
}

}  // namespace

CPath::CPath() = default;
CPath::CPath(const char* text) : CWideString(text) {}
CPath::CPath(const WideChar* text) : CWideString(text) {}
CPath::CPath(const CWideString& text) : CWideString(text) {}
CPath::CPath(const CPath& other) : CWideString(other) {}
// The cast is needed because a named rvalue reference is an lvalue and would be copied.
CPath::CPath(CPath&& other) noexcept : CWideString(static_cast<CWideString&&>(other)) {}
CPath& CPath::operator=(const CPath& other) {
  CWideString::operator=(other);
  return *this;
}
CPath& CPath::operator=(CPath&& other) noexcept {
  CWideString::operator=(static_cast<CWideString&&>(other));
  return *this;
}
CPath::~CPath() = default;

// No separator is put between root and folder, so root must end with its own. Root "data/", folder
// "maps", name "a" and extension "txt" give "data/maps", the separator, then "a.txt". The
// extension comes without its dot.
CPath::CPath(const CString& root, const CString& folder, const CString& name,
             const CString& extension) {
  InitProgramFolders();
  Assign(root);
  if (!folder.IsEmpty()) {
    Append(folder);
    const WideChar separator[2] = {GetPathSeparator(), 0};
    AppendWide(separator);
  }
  Append(name);
  if (!extension.IsEmpty()) {
    AppendAnsi(".");
    Append(extension);
  }
}

// The caller owns the new object.
CPath* CPath::Clone() const { return new CPath(*this); }
CPath* CPath::CreateEmpty() const { return new CPath(); }

CPath CPath::GetFileName() const {
  const WideChar* text = GetWide();
  const int length = GetLength();
  const int separator = LastSeparator(text, length);
  if (separator < 0) return *this;
  // For "a/b.txt" the separator is at 1 and the length is 7, so 5 characters from index 2 remain.
  return Range(text, separator + 1, length - separator - 1);
}

CPath CPath::GetExtension() const {
  const WideChar* text = GetWide();
  const int length = GetLength();
  int dot = length - 1;
  while (dot >= 0 && text[dot] != u'.') --dot;
  // No dot, or a dot at the very end, means no extension. "a.tar.gz" gives "gz", as the search
  // runs from the end.
  if (length == 0 || dot < 0 || dot == length - 1) return CPath();
  return Range(text, dot + 1, length - dot - 1);
}

CPath CPath::GetFolder(int index) const {
  const WideChar* text = GetWide();
  const int length = GetLength();
  // A negative index asks for everything up to and including the last separator; a path without
  // one comes back whole.
  if (index < 0) {
    const int separator = LastSeparator(text, length);
    if (separator < 0) return *this;
    return Range(text, 0, separator + 1);
  }
  int element = 0;
  int start = 0;
  // Runs one step past the text so that the last element is closed too. In "a/b/c.txt", index 1
  // gives "b" and index 2 the file name; an index past the end gives an empty path.
  for (int i = 0; i <= length; ++i) {
    if (i == length || IsSeparator(text[i])) {
      if (element == index) return Range(text, start, i - start);
      ++element;
      start = i + 1;
    }
  }
  return CPath();
}

bool FileExists(const CString& path) { return KindOf(path) == sys::PathKind::File; }

bool IsDirectory(const CPath& path) { return KindOf(path) == sys::PathKind::Directory; }

bool CreateFolder(const CPath& path) {
  if (path.IsEmpty()) return false;
  if (sys::MakeDirectory(path.GetWide())) return true;
  // A folder that already exists counts as success; a file of that name does not.
  return IsDirectory(path);
}

bool ReplaceFile(const CPath& from, const CPath& to) {
  if (from.IsEmpty() || to.IsEmpty()) return false;
  return sys::FileReplace(from.GetWide(), to.GetWide());
}

bool RemoveFile(const CPath& path) {
  if (path.IsEmpty()) return false;
  if (sys::RemoveFile(path.GetWide())) return true;
  // Nothing of that name is there: it counts as removed. A folder (or
  // anything else) that stays is a failure.
  return KindOf(path) == sys::PathKind::Missing;
}

}  // namespace common

#pragma once
// The texts of a menu's items for comparing menu layouts: "-" for a
// separator, "<Select All>" and "<Clear All>" for the two items by text id.
#include <string>
#include <vector>

#include "common/menu.h"
#include "common/string.h"

namespace menutest {

using Texts = std::vector<std::string>;

inline std::string Text(const common::CMenu* item) {
  if (item->IsSeparator()) return "-";
  if (item->GetTextId() == 86) return "<Select All>";
  if (item->GetTextId() == 87) return "<Clear All>";
  return common::CAnsiString(item->GetText()).GetAnsi();
}

inline Texts Children(const common::CMenu* menu) {
  Texts texts;
  if (!menu) return texts;
  for (int i = 0; i < menu->GetChildCount(); ++i) texts.push_back(Text(menu->GetChild(i)));
  return texts;
}

inline common::CMenu* Child(common::CMenu* menu, const std::string& text) {
  if (!menu) return nullptr;
  for (int i = 0; i < menu->GetChildCount(); ++i) {
    if (Text(menu->GetChild(i)) == text) return menu->GetChild(i);
  }
  return nullptr;
}

}  // namespace menutest

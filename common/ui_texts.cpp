/*
 * Turns a text id into its table entry and hands the English or Russian wording to the caller's
 * string. Both lookups share one search, which works by position and then confirms the id. An
 * unknown id returns false and leaves the output untouched.
 */
#include "common/ui_texts.h"

namespace emu {

namespace {

// Ids 0 to 136 stand at their own index, 10000 and 10001 after them.
constexpr uint32_t kLastDenseId = 136;
constexpr uint32_t kFirstFileFilterId = 10000;

const detail::UiText* FindText(uint32_t id) {
  uint32_t index = 0;
  if (id <= kLastDenseId) {
    index = id;
  } else if (id >= kFirstFileFilterId && id <= kFirstFileFilterId + 1) {
    // For example, 10001 gives 136 + 1 + 1 = 138, the last of the 139 entries.
    index = kLastDenseId + 1 + (id - kFirstFileFilterId);
  } else {
    return nullptr;
  }
  const detail::UiText& text = detail::kUiTexts[index];
  return text.id == id ? &text : nullptr;
}

}  // namespace

bool CEnglishTexts::LookUpText(uint32_t id, common::CWideString& out) const {
  const detail::UiText* text = FindText(id);
  if (text == nullptr) return false;
  out.AssignAnsi(text->english, -1);
  return true;
}

bool CRussianTexts::LookUpText(uint32_t id, common::CWideString& out) const {
  const detail::UiText* text = FindText(id);
  if (text == nullptr) return false;
  if (text->russian == nullptr) {
    out.AssignAnsi(text->english, -1);
  } else {
    out.AssignWide(text->russian);
  }
  return true;
}

}  // namespace emu

#pragma once
// The user agreement that the debugger console shows until the user has
// accepted it.
#include "common/list.h"
#include "common/string.h"

namespace common {
class CTextConsole;
}

namespace emu {

constexpr uint32_t kAgreementHeaderColour = 0xFF46C346u;  // green
constexpr uint32_t kAgreementPromptColour = 0xFFFF6464u;  // light red

// The header and the prompt replace the texts of the two strings; the ten
// body lines are appended to the list.
void GetUserAgreement(common::CStringList& body, common::CString& header,
                      common::CString& prompt);

// Prints the agreement as fourteen complete lines: header, empty line, the
// body, empty line, prompt. No line equals the one before it, so all of them
// stand also when the console ignores duplicates.
void PrintUserAgreement(common::CTextConsole& console);

}  // namespace emu

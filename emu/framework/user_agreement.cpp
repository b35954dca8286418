/*
 * Supplies fixed agreement text and prints it to a text console in two colours. PrintUserAgreement
 * gathers its strings through GetUserAgreement, so both share one source of wording. No state is
 * kept between calls, and nothing here reads the user's answer.
 */
#include "emu/framework/user_agreement.h"

#include "common/text_console.h"

namespace emu {

namespace {

const char kHeader[] = "--- END USER LICENSE AGREEMENT ---";
const char kPrompt[] =
    "If you accept the terms of the agreement, press  \"Y\"  button on the keyboard.";
// The loop in GetUserAgreement takes its length from this array, so a line added here is picked up
// by itself. Adding one raises the totals of ten and fourteen stated in the header, and equal
// neighbours would break the rule that adjacent lines differ.
const char* const kBody[] = {
    "THIS SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND.",
    "YOU USE IT ENTIRELY AT YOUR OWN RISK. THE AUTHOR IS NOT LIABLE FOR",
    "ANY DAMAGE TO YOU, TO YOUR COMPUTER, OR TO ANYONE OR ANYTHING ELSE",
    "THAT RESULTS FROM THE USE OR MISUSE OF THIS SOFTWARE.",
    "",
    "This emulator is freeware and may be used for non-commercial purposes only.",
    "The emulator must not be used for any illegal activity of any kind.",
    "ROMs, disk images and other material that belongs to others cannot be",
    "distributed with the emulator without the explicit permission of its owner.",
    "All trademarks named in emulator-related material belong to their owners.",
};

}  // namespace

void GetUserAgreement(common::CStringList& body, common::CString& header,
                      common::CString& prompt) {
  header.AssignAnsi(kHeader);
  prompt.AssignAnsi(kPrompt);
  for (const char* line : kBody) body.Add(common::CAnsiString(line));
}

void PrintUserAgreement(common::CTextConsole& console) {
  common::CStringList body;
  common::CAnsiString header;
  common::CAnsiString prompt;
  GetUserAgreement(body, header, prompt);
  const common::CAnsiString empty;
  console.PrintColoured(header, kAgreementHeaderColour, true);
  console.Print(empty, true);
  console.PrintList(body);
  console.Print(empty, true);
  console.PrintColoured(prompt, kAgreementPromptColour, true);
}

}  // namespace emu

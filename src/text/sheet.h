// Rows for a spreadsheet with Polish settings, made from CSV rows.
#pragma once

namespace xor_text {

// Makes CSV text sheet text in place: the commas between fields become
// semicolons, decimal points become decimal commas. Right for rows whose
// fields hold no comma and no point but a decimal one, as every tool's do.
void to_sheet(char* begin, const char* end);

}  // namespace xor_text

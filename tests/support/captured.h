// What a piece of code wrote through an Output, read back from a temporary file.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "console/output.h"

template <typename Write>
std::string captured(Write write) {
  std::FILE* file = std::tmpfile();
  {
    xor_console::Output out(file);
    write(out);
  }
  std::rewind(file);
  std::string text;
  std::array<char, 1 << 16> block{};
  for (std::size_t got = 0; (got = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    text.append(block.data(), got);
  }
  std::fclose(file);
  return text;
}

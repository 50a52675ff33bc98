#include "console/terminal.h"

#include <string_view>

#include "os/terminal.h"

namespace xor_console {

void closing_pause(Output& out, std::istream& in, bool prompt_on_err) {
  constexpr std::string_view kPrompt = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";
  const auto say = [&out](std::string_view text) {
    if (!text.empty()) {
      out.text(text);
    }
    out.flush();
  };
  xor_os::pause_for_key(say, in, kPrompt, prompt_on_err);
}

}  // namespace xor_console

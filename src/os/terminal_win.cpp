#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "os/terminal.h"

namespace xor_os {

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// The C runtime's text mode turns LF into CR LF a couple of KiB at a time,
// one write each; turning them here keeps one write per block.
bool write_block(std::FILE* stream, const char* data, std::size_t size) {
  const int fd = _fileno(stream);
  const int mode = _setmode(fd, _O_BINARY);
  if (mode != _O_TEXT) {
    if (mode != -1) {
      _setmode(fd, mode);
    }
    return std::fwrite(data, 1, size, stream) == size;
  }
  std::string text;
  text.reserve(size + size / 8);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n') {
      text += '\r';
    }
    text += data[k];
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  _setmode(fd, _O_TEXT);
  return written;
}

void pause_for_key(const std::function<void(std::string_view)>& say, std::istream& /*in*/,
                   std::string_view prompt, bool prompt_on_err) {
  say("");
  if (prompt_on_err) {
    // PAUSE shows its own prompt only where standard output goes.
    (void)std::fwrite(prompt.data(), 1, prompt.size(), stderr);
  }
  std::system("PAUSE");  // NOLINT(cert-env33-c): the fixed text of the home console's own pause
  if (prompt_on_err) {
    (void)std::fputs("\n", stderr);
  }
}

int terminal_width(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!GetConsoleScreenBufferInfo(handle, &info)) {
    return 0;
  }
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace xor_os

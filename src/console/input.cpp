#include "console/input.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/reasons.h"
#include "text/number.h"

namespace xor_console {

namespace {

using Traits = std::istream::traits_type;

// White space as the C locale's isspace() sees it.
bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where a stream keeps whether its start has been read yet.
int started_index() {
  static const int index = std::ios_base::xalloc();
  return index;
}

// A byte-order mark where input begins is skipped: editors on Windows save
// one before the text. Bytes that only begin like one are given back, to be
// read as the start of the word they are.
std::string skip_byte_order_mark(std::istream& in, std::streambuf& buf) {
  std::string read;
  long& started = in.iword(started_index());
  if (started != 0) {
    return read;
  }
  started = 1;
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  for (int c = buf.sgetc();
       read.size() < kMark.size() && c == Traits::to_int_type(kMark[read.size()]);
       c = buf.snextc()) {
    read += kMark[read.size()];
  }
  if (read == kMark) {
    read.clear();
  }
  return read;
}

void drop_rest_of_line(std::streambuf& buf) {
  for (int c = buf.sbumpc(); c != Traits::eof() && c != '\n'; c = buf.sbumpc()) {
  }
}

// The word as it can safely be shown on a terminal.
std::string printable(const Word& word) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (const char c : word.text.substr(0, kShown)) {
    const bool plain = c >= ' ' && c <= '~';
    shown += plain ? c : '?';
  }
  if (word.too_long || word.text.size() > kShown) {
    shown += "...";
  }
  return shown;
}

// Why a word is not taken, in the words of the message that names it.
std::string why_refused(const Word& word) {
  if (word.too_long) {
    return "ma ponad " + std::to_string(kMaxWord) + " znakow";
  }
  return xor_text::why_not_a_number(xor_text::read_number(word.text).reading);
}

// Why no number came: the end of the input, or a read the system refused
// (a folder given as the input, say), `error` the errno value it left.
std::string why_ended(std::FILE* source, int error) {
  if (source != nullptr && std::ferror(source) != 0 && error != 0) {
    return "nie mozna czytac standardowego wejscia: " + read_reason(error);
  }
  return "dane wejsciowe skonczyly sie przed podaniem liczby";
}

}  // namespace

std::optional<Word> read_word(std::istream& in) {
  std::streambuf* const buf = in.rdbuf();
  if (buf == nullptr) {
    return std::nullopt;
  }
  Word word;
  word.text = skip_byte_order_mark(in, *buf);
  int c = buf->sgetc();
  if (word.text.empty()) {
    while (c != Traits::eof() && is_space(c)) {
      c = buf->snextc();
    }
    if (c == Traits::eof()) {
      in.setstate(std::ios::eofbit);
      return std::nullopt;
    }
  }
  while (c != Traits::eof() && !is_space(c)) {
    if (word.text.size() < kMaxWord) {
      word.text += Traits::to_char_type(c);
    } else {
      word.too_long = true;
    }
    c = buf->snextc();
  }
  return word;
}

std::optional<double> ask_parameter(std::istream& in, Output& out, std::ostream& err,
                                    std::string_view prompt, bool prompt_on_err,
                                    std::FILE* source) {
  for (;;) {
    out.text(prompt);
    out.flush();
    if (prompt_on_err) {
      err << prompt;
      err.flush();
    }
    errno = 0;
    const std::optional<Word> word = read_word(in);
    if (!word) {
      const int error = errno;
      err << "\nBlad: " << why_ended(source, error) << ".\n";
      err.flush();
      return std::nullopt;
    }
    if (!word->too_long) {
      if (const std::optional<double> value = xor_text::parse_number(word->text)) {
        return value;
      }
    }
    err << "Blad: \"" << printable(*word) << "\" " << why_refused(*word)
        << ". Podaj liczbe rzeczywista; separatorem dziesietnym jest "
           "kropka, np. 0.5\n";
    err.flush();
    drop_rest_of_line(*in.rdbuf());
  }
}

}  // namespace xor_console

// Words that more than one tool prints, so that a state reads the same on
// the console, in a table and in a picture.
#pragma once

#include <cstdint>
#include <string>

namespace xor_text {

// Who reads the words: the console, in Polish without its letters, or a
// picture, with them.
enum class Letters { plain, polish };

// A run that did not learn within `limit` epochs, `limit` written as
// `limit_text` (grouped or not): "nie nauczona w ciagu 1000 epok", in a
// picture "nie nauczona w ciągu 1 000 epok"; "... 1 epoki" for one.
std::string not_trained_within(std::int64_t limit, const std::string& limit_text, Letters letters);

// "wsp_ucz 5, beta 1": the one way a pair of a learning rate and a beta,
// as written, is named in words.
std::string pair_text(const std::string& rate, const std::string& beta);

}  // namespace xor_text

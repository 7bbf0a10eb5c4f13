/*
 * Prepares text for messages and keeps secret inputs out of them. The withhold functions collect
 * values and words in two lists that last for the whole run, and library_message searches an
 * exception's text for them, replacing all of it on a match. Registration must therefore come
 * before the message is built. printable is separate: it escapes bytes that a terminal should not
 * receive.
 */
#include "messages.hpp"

#include <cstdio>
#include <vector>

#include <vorn/crypto/config.hpp>
#include <vorn/exception.hpp>

#include "secrets.hpp"

namespace vorn_cli {

namespace {

// Of one run, which has one command: its committed value, and the secret-shaped words of its
// command line.
std::vector<std::string> withheld_values, withheld_words;

// The length of the UTF-8 sequence at the start of `t` that a terminal shows as a character,
// or 0 when its first byte must be escaped.
size_t shown_length(std::string_view t) {
  const auto c = static_cast<unsigned char>(t[0]);
  if (c < 0x80) return c < 0x20 || c == 0x7f ? 0 : 1;
  const size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || n > t.size()) return 0;
  // The mask keeps the payload bits of the first byte. For c3 a9, n is 2: c3 & 1f is 3, and (3 <<
  // 6) | 29 gives e9.
  uint32_t cp = c & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(t[k]);
    if ((b & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3f);
  }
  // The smallest code point for each length, which rejects overlong forms: c0 af decodes to 2f,
  // below 80.
  static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = cp >= least[n] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
  const bool c1_control = cp >= 0x80 && cp <= 0x9f;
  return valid && !c1_control ? n : 0;
}

// True when `number` stands alone: 12 is found in "sum 12." but not in "112" or "120".
bool holds_number(std::string_view text, std::string_view number) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t at = text.find(number); at != std::string_view::npos;
       at = text.find(number, at + 1)) {
    const size_t end = at + number.size();
    if ((at == 0 || !digit(text[at - 1])) && (end == text.size() || !digit(text[end]))) return true;
  }
  return false;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t n = shown_length(text);
    if (n == 0) {
      // Four characters, such as \x1b, and the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x",
                    unsigned(static_cast<unsigned char>(text[0])));
      out += escaped;
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

bool looks_private(std::string_view text) noexcept {
  const std::string_view prefix = vorn::crypto::config::private_key_base_prefix;
  if (text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix &&
      text[prefix.size()] == '_')
    return true;
  secret32 scratch;
  return decode_secret_hex(text, scratch);
}

void withhold_value(std::string text) {
  if (!text.empty()) withheld_values.push_back(std::move(text));
}

void withhold_word(std::string text) {
  if (!text.empty()) withheld_words.push_back(std::move(text));
}

bool mentions_withheld_word(std::string_view text) noexcept {
  for (const std::string& w : withheld_words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

std::string library_message(const std::exception& e) {
  std::string m = e.what();
  // The first log entry says more than what() does; name() serves when the log is empty.
  if (auto* v = dynamic_cast<const vorn::exception*>(&e))
    m = v->get_log().empty() ? v->name() : v->get_log().front().get_message();
  // Words match anywhere in the message, values only as whole numbers, so a short value does not
  // match inside a longer one.
  bool withheld = mentions_withheld_word(m);
  for (const std::string& value : withheld_values) withheld |= holds_number(m, value);
  return withheld ? "(the library's message is withheld: it names a secret input)" : m;
}

}  // namespace vorn_cli

/*
 * Keeps the secret source of a run and writes the run's results and errors. secrets() creates the
 * source on first use, and fail() later consults the same object to blank an error that repeats a
 * secret. emit() writes through ordinary strings, while emit_result() gathers its main output in
 * one presized secret buffer and hands it to write_output. The writers follow `json_output`, and
 * fail() also names `command`, so both must be set before they are used.
 */
#include "context.hpp"

#include <cstdio>
#include <cstring>

#include "io.hpp"
#include "messages.hpp"

namespace vorn_cli {

std::string json_line(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

secret_source& context::secrets(const std::string& path) {
  // The first path decides: later calls return the same source whatever path they pass, so the
  // input is not opened twice.
  if (!_secrets) _secrets = std::make_unique<secret_source>(path == "-" ? "" : path);
  return *_secrets;
}

void context::emit(const json& j, std::string_view text) const {
  write_stdout(json_output ? std::string_view(json_line(j)) : text);
}

namespace {

// Appends `value` as the body of a JSON string. Values are hex, base58 or PEM text; anything
// below a space is escaped.
void append_json_string(vorn::secret_buffer& b, std::string_view value) {
  for (const char ch : value) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      const char escaped[2] = {'\\', ch};
      b.append(escaped, 2);
    } else if (ch == '\n') {
      b.append("\\n", 2);
    } else if (u < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
      b.append(escaped, 6);
    } else {
      b.push_back(u);
    }
  }
}

void append(vorn::secret_buffer& b, std::string_view s) { b.append(s.data(), s.size()); }

}  // namespace

void context::emit_result(std::initializer_list<field> fields,
                          std::initializer_list<std::string_view> text, const std::string& out,
                          bool force, bool holds_secret) const {
  const bool to_file = !is_stdout(out);
  if (!to_file && json_output) {
    // The worst case is reserved up front so that the buffer need not grow: an escaped byte takes
    // 6 characters, and each field adds a comma, a colon and four quotes. A field "blind" of 64
    // characters reserves 5 + 384 + 6 = 395.
    size_t capacity = 4;
    for (const field& f : fields) capacity += std::strlen(f.name) + 6 * f.value.size() + 6;
    vorn::secret_buffer buffer(capacity);
    append(buffer, "{");
    for (const field& f : fields) {
      append(buffer, buffer.size() == 1 ? "\"" : ",\"");
      append(buffer, f.name);
      append(buffer, "\":\"");
      append_json_string(buffer, f.value);
      append(buffer, "\"");
    }
    append(buffer, "}\n");
    write_output("--out", out, text_of(buffer), holds_secret, force);
    return;
  }
  size_t capacity = 0;
  for (std::string_view piece : text) capacity += piece.size();
  vorn::secret_buffer buffer(capacity);
  for (std::string_view piece : text) append(buffer, piece);
  write_output("--out", out, text_of(buffer), holds_secret, force);
  // The file has received the plain text, secrets included; standard output gets the other fields
  // and the path.
  if (to_file && json_output) {
    json j = json::object();
    for (const field& f : fields)
      if (!f.secret) j[f.name] = std::string(f.value);
    j["out"] = out;
    write_stdout(json_line(j));
  }
}

int context::fail(int exit, const std::string& input, const std::string& why) const {
  // A match in either text withholds both, since the input name can carry the secret as well as
  // the reason.
  const bool withheld =
      (_secrets && (_secrets->mentions_secret(input) || _secrets->mentions_secret(why))) ||
      mentions_withheld_word(input) || mentions_withheld_word(why);
  const std::string input_text = withheld ? "" : printable(input);
  const std::string why_text =
      withheld ? "the message is withheld: it names a secret input" : printable(why);
  std::string line;
  if (json_output) {
    json j{{"error", why_text}, {"exit", exit}};
    if (!command.empty()) j["command"] = command;
    if (!input_text.empty()) j["input"] = input_text;
    line = json_line(j);
  } else {
    line = "vorn: ";
    if (!command.empty()) line += command + ": ";
    if (!input_text.empty()) line += input_text + ": ";
    line += why_text + "\n";
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return exit;
}

}  // namespace vorn_cli

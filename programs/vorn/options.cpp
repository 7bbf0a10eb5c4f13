/*
 * Adds the options that several commands share to a CLI11 app, and records how the values of an
 * option complete. CLI11 writes each parsed value into the args passed in, so that object must
 * outlive the parse. takes_file and takes_one_of return the option they were given, so they can
 * wrap add_option with the type name chained on after them.
 */
#include "options.hpp"

#include <map>

#include "curves.hpp"

namespace vorn_cli {

namespace {

std::map<const CLI::Option*, completion>& completions() {
  static std::map<const CLI::Option*, completion> table;
  return table;
}

}  // namespace

completion completion_of(const CLI::Option* option) {
  const auto it = completions().find(option);
  // Looks up with find, so asking about an undeclared option adds no entry.
  return it == completions().end() ? completion{} : it->second;
}

CLI::Option* takes_file(CLI::Option* option) {
  completions()[option] = completion{completion::files, {}};
  return option;
}

CLI::Option* takes_one_of(CLI::Option* option, std::span<const char* const> values) {
  // Records the completion only and refuses no value. The texts are copied into strings, so the
  // table does not depend on the caller's array.
  completions()[option] = completion{completion::choices, {values.begin(), values.end()}};
  return option;
}

bool is_one_of(const std::string& value, std::span<const char* const> values) {
  for (const char* v : values)
    if (value == v) return true;
  return false;
}

std::string listed(std::span<const char* const> values) {
  std::string text;
  // The first value is tested before the last, so a lone value gets no separator; k1 and r1 give
  // "k1 or r1".
  for (size_t i = 0; i < values.size(); ++i)
    text += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + std::string(values[i]);
  return text;
}

void add_curve_option(CLI::App& app, args& a) {
  takes_one_of(app.add_option("--curve", a.curve, "k1 (secp256k1, the default) or r1 (NIST P-256)"),
               curve_names)
      ->type_name("CURVE");
}

void add_secret_file_option(CLI::App& app, args& a) {
  takes_file(app.add_option("--secret-file", a.secret_file,
                            "Read the secrets from PATH, not standard input (mode 600)"))
      ->type_name("PATH");
}

void add_out_option(CLI::App& app, args& a, const char* what) {
  takes_file(app.add_option("--out", a.out, what))->type_name("FILE");
  app.add_flag("--force", a.force,
               "Replace the --out file if it exists (a link is replaced, not followed)");
}

void add_passphrase_options(CLI::App& app, args& a) {
  auto* file = takes_file(app.add_option("--passphrase-file", a.passphrase.file,
                                         "Read the passphrase from the first line of PATH"))
                   ->type_name("PATH");
  auto* env = app.add_option("--passphrase-env", a.passphrase.variable,
                             "Read the passphrase from the environment variable NAME")
                  ->type_name("NAME");
  // Giving both is a parse error; otherwise passphrase_to_read would take the file and ignore the
  // variable.
  file->excludes(env);
}

}  // namespace vorn_cli

#pragma once
// The options of every `vorn` command, what each holds, and how each completes: the values
// an option takes are listed once here, for the command that checks them and for the
// completion, which is generated from the command table.
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "secrets.hpp"

namespace vorn_cli {

/// Every option and argument of every command, named for what it holds; a command reads
/// the ones it added.
struct args {
  // Shared by several commands.
  std::string curve = "k1";       ///< --curve
  std::string secret_file;        ///< --secret-file: the secrets' file ("" or "-": stdin)
  std::string out;                ///< --out: the result's file ("" or "-": stdout)
  bool force = false;             ///< --force: replace the --out file
  passphrase_options passphrase;  ///< --passphrase-file, --passphrase-env

  // Keys.
  std::string key_format;      ///< --format of key public, export and import
  std::string private_format;  ///< --type: pkcs8 or sec1
  std::string public_key;      ///< --public: a key text or a key file
  std::string offset;          ///< --offset: 64 hex digits
  std::string key_file = "-";  ///< key import FILE
  bool encrypt = false;        ///< key export --encrypt

  // Signatures.
  std::string digest;          ///< --digest: 64 hex digits
  std::string digest_file;     ///< --file: hash this file for the digest
  std::string signature;       ///< --signature: hex
  std::string signature_file;  ///< --signature-file: binary or hex
  bool der = false;            ///< sign --der
  bool low_s = false;          ///< sign --low-s

  // Commitments and range proofs.
  std::string value;                ///< --value: the committed value
  std::string range_min = "0";      ///< proof sign --min
  std::string exponent = "0";       ///< proof sign --exp
  std::string mantissa_bits = "0";  ///< proof sign --bits
  std::string commitment;           ///< --commitment
  std::string proof;                ///< PROOF: hex, a file, or '-'
  std::string positive_count;       ///< blind-sum --positive K
  std::vector<std::string> positive_commitments, negative_commitments;  ///< balance
  std::string excess = "0";                                             ///< balance --excess

  // Amounts, names, hashes, base58.
  std::string left_operand, operator_text, right_operand;  ///< amount A OP B
  std::string name_or_value;                               ///< name TEXT
  std::string algorithm;                                   ///< hash ALGORITHM
  std::string input_file = "-";                            ///< hash FILE, base58 encode FILE
  std::string hex_bytes;                                   ///< base58 encode --hex
  CLI::Option* hex_option = nullptr;
  std::string base58_text;  ///< base58 decode TEXT
  bool raw = false;         ///< base58 decode --raw
};

/// How an option's value (or an argument) completes on the command line.
struct completion {
  enum kind { nothing, files, choices } what = nothing;
  std::vector<std::string> values;  ///< for choices
};
/// The completion of `option`, as the command that added it declared.
completion completion_of(const CLI::Option* option);
/// Declares that `option` takes a file name.
CLI::Option* takes_file(CLI::Option* option);
/// Declares that `option` takes one of `values`.
CLI::Option* takes_one_of(CLI::Option* option, std::span<const char* const> values);

/// True when `value` is one of `values`.
bool is_one_of(const std::string& value, std::span<const char* const> values);
/// "a, b or c".
std::string listed(std::span<const char* const> values);

// Options that several commands share.
void add_curve_option(CLI::App& app, args& a);
void add_secret_file_option(CLI::App& app, args& a);
void add_out_option(CLI::App& app, args& a, const char* what);
void add_passphrase_options(CLI::App& app, args& a);

}  // namespace vorn_cli

#pragma once
// The commands of the `vorn` tool. Each has a function that adds its options and one that
// runs it and returns the exit status; app.cpp lists them all in one table.
#include "context.hpp"
#include "options.hpp"

namespace vorn_cli {

/// One command: its words ("key new"), its one-line summary, its options, its handler and
/// the text under its help.
struct command {
  const char* name;
  const char* summary;
  void (*add_options)(CLI::App&, args&);
  int (*run)(context&, const args&);
  const char* footer;
};

/// A group of commands ("key"): its word and its summary.
struct command_group {
  const char* name;
  const char* summary;
};

#define VORN_CLI_COMMAND(id)                 \
  void id##_options(CLI::App& app, args& a); \
  int id(context& ctx, const args& a);

// keys.cpp
VORN_CLI_COMMAND(key_new)
VORN_CLI_COMMAND(key_public)
VORN_CLI_COMMAND(key_seed)
VORN_CLI_COMMAND(key_child)
VORN_CLI_COMMAND(key_export)
VORN_CLI_COMMAND(key_import)
VORN_CLI_COMMAND(sign)
VORN_CLI_COMMAND(recover)
VORN_CLI_COMMAND(verify)
VORN_CLI_COMMAND(shared)
// commitments.cpp
VORN_CLI_COMMAND(commit)
VORN_CLI_COMMAND(blind_sum)
VORN_CLI_COMMAND(balance)
VORN_CLI_COMMAND(proof_sign)
VORN_CLI_COMMAND(proof_verify)
VORN_CLI_COMMAND(proof_info)
VORN_CLI_COMMAND(proof_rewind)
// formats.cpp
VORN_CLI_COMMAND(amount)
VORN_CLI_COMMAND(name)
VORN_CLI_COMMAND(hash)
VORN_CLI_COMMAND(base58_encode)
VORN_CLI_COMMAND(base58_decode)

#undef VORN_CLI_COMMAND

}  // namespace vorn_cli

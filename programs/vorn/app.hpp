#pragma once
// The command line of the `vorn` tool: its table of commands, built into a CLI11 parser,
// and one run of it.
#include <CLI/CLI.hpp>

#include "commands.hpp"

namespace vorn_cli {

/// What the parse reached: the command chosen, its words, and whether they name a group.
struct parse_state {
  const command* chosen = nullptr;
  std::string path;
  bool group = true;
};

/// Builds every group, command and option of the table into `app`; the options write into
/// `a` and the --json flags into `ctx`, and the parse records its progress in `state`.
void build_app(CLI::App& app, context& ctx, args& a, parse_state& state);

/// Parses the command line and runs its command; returns the exit status. Throws
/// input_error for bad input and other exceptions for internal errors.
int run(int argc, char** argv, context& ctx);

}  // namespace vorn_cli

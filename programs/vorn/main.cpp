// vorn: keys, signatures, commitments, range proofs and amounts from the shell, on the
// library's public headers.
#include <cctype>
#include <cstdio>
#include <iostream>
#include <set>

#include "cli.hpp"

using namespace vorn_cli;

namespace {

// Options under which users tend to pass a secret. They are refused before parsing, so that
// not even a parse error can repeat the value.
const std::set<std::string> secret_options = {
    "--secret", "--secrets",    "--key",   "--private",  "--private-key",     "--privkey",
    "--priv",   "--seed",       "--blind", "--blinding", "--blinding-factor", "--blind-factor",
    "--nonce",  "--secret-key", "--sk",    "--password", "--passphrase"};

const char* const top_footer = R"(Text forms:
  private key   64 hex digits (the secret, big-endian), K1 or R1
  public key    base58 of the 33-byte compressed point and 4 checksum bytes, no prefix
  digest, offset, blinding factor, nonce   64 hex digits
  signature     hex: compact (65 bytes) or, for R1, DER
  commitment    66 hex digits starting 08 or 09
Secrets (private keys, seeds, blinding factors, nonces) are read from standard input, one
per line, or from --secret-file PATH; never from the command line. Each command's --help
says which lines it reads, in which order. On a terminal they are read without echo.
Exit status: 0 success or a check that holds, 1 a check that fails, 2 bad usage or input.
--json prints one JSON object instead of text.)";

// A word of the command line that may be shown in an error: a command-like word, never a
// number or hex digits, which may be a secret or the committed value.
std::string shown(const std::string& arg) {
  if (arg.size() >= 2 && arg[0] == '-' && arg[1] == '-') return arg.substr(0, arg.find('='));
  if (arg.size() >= 2 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1])))
    return arg.substr(0, 2);
  if (!arg.empty() && arg.size() <= 20 && std::isalpha(static_cast<unsigned char>(arg[0])) &&
      arg.find_first_of("0123456789") == std::string::npos)
    return arg;
  return "";
}

// The chain of subcommands that the arguments name, before parsing.
std::vector<CLI::App*> named_path(CLI::App& app, int argc, char** argv) {
  std::vector<CLI::App*> path{&app};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.empty() || a[0] == '-') continue;
    CLI::App* sub = nullptr;
    try {
      sub = path.back()->get_subcommand(a);
    } catch (const CLI::OptionNotFound&) {
    }
    if (!sub) break;
    path.push_back(sub);
  }
  return path;
}

std::vector<CLI::App*> parsed_path(CLI::App& app) {
  std::vector<CLI::App*> path{&app};
  for (bool descended = true; descended;) {
    descended = false;
    for (CLI::App* sub : path.back()->get_subcommands()) {
      path.push_back(sub);
      descended = true;
      break;
    }
  }
  return path;
}

std::string command_name(const std::vector<CLI::App*>& path) {
  std::string name;
  for (size_t i = 1; i < path.size(); ++i) name += (i > 1 ? " " : "") + path[i]->get_name();
  return name;
}

int fail(const std::string& command, const std::string& input, const std::string& why) {
  std::string line = "vorn: ";
  if (!command.empty()) line += command + ": ";
  if (!input.empty()) line += input + ": ";
  line += why;
  // One line, whatever the message held.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(stderr, "%s\n", line.c_str());
  return status_bad;
}

}  // namespace

int main(int argc, char** argv) {
  context ctx;
  CLI::App app{"vorn: keys, signatures, commitments, range proofs and amounts", "vorn"};
  app.allow_extras();
  app.footer(top_footer);
  app.set_version_flag("--version", std::string("vorn ") + VORN_VERSION);
  app.add_flag("--json", ctx.json_output, "Print one JSON object instead of text");
  add_key_commands(app, ctx);
  add_commitment_commands(app, ctx);
  add_format_commands(app, ctx);

  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (secret_options.count(a.substr(0, a.find('=')))) {
      return fail(command_name(named_path(app, argc, argv)), a.substr(0, a.find('=')),
                  "secrets are not taken on the command line, where other users can read "
                  "them; pass it on standard input or with --secret-file PATH");
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return fail(command_name(parsed_path(app)), "", e.what());
  }

  const std::vector<CLI::App*> path = parsed_path(app);
  ctx.command = command_name(path);
  for (CLI::App* a : path) {
    std::vector<std::string> extra = a->remaining();
    if (extra.empty()) continue;
    const std::string word = shown(extra.front());
    const bool option = !extra.front().empty() && extra.front()[0] == '-';
    std::string why = option ? "unknown option" : "unexpected argument";
    if (!command_action(path.back()) && !option) why = "unknown command";
    if (word.empty()) why += " (not repeated: it may be a secret)";
    return fail(ctx.command, word,
                why + "; see vorn " + (ctx.command.empty() ? "" : ctx.command + " ") + "--help");
  }
  const std::function<int()>* action = command_action(path.back());
  if (!action) {
    return fail(ctx.command, "",
                "a command is required; see vorn " +
                    (ctx.command.empty() ? "" : ctx.command + " ") + "--help");
  }

  try {
    return (*action)();
  } catch (const input_error& e) {
    return fail(ctx.command, e.input(), ctx.scrub(e.what()));
  } catch (const std::exception& e) {
    return fail(ctx.command, "", ctx.scrub(library_message(e)));
  }
}

// Writes the bash completion of `vorn` on standard output, from the tool's own command
// table: each command's own options, the values an option takes where it lists them, and
// file names only where a file is taken. The build runs it; nothing is copied by hand.
#include <cstdio>
#include <string>
#include <vector>

#include "app.hpp"

using namespace vorn_cli;

namespace {

// A command or group: its words, and its app.
struct node {
  // The command words joined by spaces, such as "proof sign"; empty for the tool itself. It is the
  // key of the case branches below and has to match the `path` that the shell function builds.
  std::string path;
  const CLI::App* app;
};

// Lists an app before its subcommands, recursively. The nodes hold plain pointers, so the root app
// must outlive the list.
void collect(const CLI::App* app, const std::string& path, std::vector<node>& out) {
  out.push_back({path, app});
  // The filter that accepts everything is needed: without an argument CLI11 returns the
  // subcommands that were parsed, and nothing is parsed here.
  for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; }))
    collect(sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), out);
}

// What completes a value: "files", "text" (nothing to offer) or "words A B ...".
std::string kind_of(const CLI::Option* o) {
  // For the values k1 and r1 the answer is "words k1 r1". The shell code strips the first word and
  // splits the rest at spaces, so a listed value must not contain one.
  const completion c = completion_of(o);
  if (c.what == completion::files) return "files";
  if (c.what == completion::nothing) return "text";
  std::string words = "words";
  for (const std::string& v : c.values) words += " " + v;
  return words;
}

// CLI11 hides an option from its help when its group name is empty; the completion leaves out the
// same ones.
bool shown(const CLI::Option* o) { return !o->get_group().empty(); }

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
  // added and the text reopened: it's becomes 'it'\''s'.
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

int main() {
  context ctx;
  args a;
  parse_state state;
  CLI::App app{"vorn", "vorn"};
  // Builds the same command tree as the tool, but no arguments are parsed; the tree is only
  // walked.
  build_app(app, ctx, a, state);
  std::vector<node> nodes;
  collect(&app, "", nodes);

  std::string out =
      "# bash completion for vorn, written by the build from the tool's command table: each\n"
      "# command's own options, the values an option takes, and file names only where a\n"
      "# file is taken.\n";

  out += "_vorn_commands() {\n  case $1 in\n";
  for (const node& n : nodes) {
    std::string words;
    for (const CLI::App* sub : n.app->get_subcommands([](const CLI::App*) { return true; }))
      words += (words.empty() ? "" : " ") + sub->get_name();
    // Commands without subcommands get no branch. The shell code relies on the empty answer to
    // tell that no command word is expected.
    if (!words.empty())
      out += "    " + shell_quoted(n.path) + ") echo " + shell_quoted(words) + " ;;\n";
  }
  out += "  esac\n}\n";

  out += "_vorn_options() {\n  case $1 in\n";
  for (const node& n : nodes) {
    std::string words;
    for (const CLI::Option* o : n.app->get_options()) {
      if (!shown(o)) continue;
      for (const std::string& s : o->get_snames()) words += (words.empty() ? "-" : " -") + s;
      for (const std::string& l : o->get_lnames()) words += (words.empty() ? "--" : " --") + l;
    }
    out += "    " + shell_quoted(n.path) + ") echo " + shell_quoted(words) + " ;;\n";
  }
  out += "  esac\n}\n";

  // The value of an option ("command|--option"), empty for a flag.
  out += "_vorn_value() {\n  case $1 in\n";
  for (const node& n : nodes)
    for (const CLI::Option* o : n.app->get_options()) {
      // Positionals and flags are skipped. For a flag the empty answer tells the shell loop that
      // the next word is not its value. Hidden options are kept, so that their values are not
      // miscounted as arguments.
      if (!o->nonpositional() || o->get_expected_max() == 0) continue;
      for (const std::string& l : o->get_lnames())
        out += "    " + shell_quoted(n.path + "|--" + l) + ") echo " + shell_quoted(kind_of(o)) +
               " ;;\n";
      for (const std::string& s : o->get_snames())
        out += "    " + shell_quoted(n.path + "|-" + s) + ") echo " + shell_quoted(kind_of(o)) +
               " ;;\n";
    }
  out += "  esac\n}\n";

  // The arguments of a command, by position ("command|0").
  out += "_vorn_argument() {\n  case $1 in\n";
  for (const node& n : nodes) {
    // Counts the shown positionals from 0 for each command, in step with `arguments` in the shell
    // code: PROOF of "proof verify" has the key "proof verify|0".
    int index = 0;
    for (const CLI::Option* o : n.app->get_options())
      if (!o->nonpositional() && shown(o))
        out += "    " + shell_quoted(n.path + "|" + std::to_string(index++)) + ") echo " +
               shell_quoted(kind_of(o)) + " ;;\n";
  }
  out += "  esac\n}\n";

  // Replays the words before the cursor to find the command path, an option still waiting for its
  // value, and the number of arguments. For "vorn proof verify --commitment C" the path grows to
  // "proof verify", C is consumed as the option's value, and the next word is looked up as
  // argument 0. A lone "=" is skipped because bash splits --option=value into three words.
  out += R"bash(_vorn() {
  local cur=${COMP_WORDS[COMP_CWORD]} path="" expect="" ended=0 arguments=0 i w kind
  [[ $cur == = ]] && cur=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    [[ $w == = ]] && continue
    if [[ -n $expect ]]; then
      expect=""
      continue
    fi
    if ((!ended)) && [[ $w == -- ]]; then
      ended=1
    elif ((!ended)) && [[ $w == -* ]]; then
      [[ $w == *=* ]] || [[ -z $(_vorn_value "$path|$w") ]] || expect=$w
    elif ((arguments == 0)) && [[ " $(_vorn_commands "$path") " == *" $w "* ]]; then
      path=${path:+$path }$w
    else
      arguments=$((arguments + 1))
    fi
  done
  if [[ -n $expect ]]; then
    kind=$(_vorn_value "$path|$expect")
  elif ((!ended)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_vorn_options "$path")" -- "$cur")
    return
  elif ((arguments == 0)) && [[ -n $(_vorn_commands "$path") ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_vorn_commands "$path")" -- "$cur")
    return
  else
    kind=$(_vorn_argument "$path|$arguments")
  fi
  case $kind in
    files)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
    words\ *) mapfile -t COMPREPLY < <(compgen -W "${kind#words }" -- "$cur") ;;
    *) COMPREPLY=() ;;
  esac
}
complete -F _vorn vorn
)bash";
  // fwrite may only fill the buffer, so a full disk can first show at the flush; checking both
  // makes the exit status report a truncated script.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return 1;
  return 0;
}

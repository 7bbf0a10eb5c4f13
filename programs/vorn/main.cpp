// vorn: keys, signatures, commitments, range proofs and amounts from the shell, on the
// library's public headers.
#include "app.hpp"
#include "io.hpp"
#include "messages.hpp"

using namespace vorn_cli;

int main(int argc, char** argv) {
  context ctx;
  int exit = status_internal;
  try {
    exit = run(argc, argv, ctx);
  } catch (const input_error& e) {
    exit = ctx.fail(e.exit_status(), e.input(), e.what());
  } catch (const std::exception& e) {
    exit = ctx.fail(status_internal, "", "internal error: " + library_message(e));
  } catch (...) {
    exit = ctx.fail(status_internal, "", "internal error of an unknown kind");
  }
  // A result is not delivered until standard output is closed without an error.
  try {
    close_stdout();
  } catch (const input_error& e) {
    exit = ctx.fail(e.exit_status(), e.input(), e.what());
  }
  return exit;
}

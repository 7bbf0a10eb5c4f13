/*
 * Builds log messages from a level, a source position and a format whose ${name} placeholders are
 * filled in only when the text is asked for.
 */
#include <vorn/core/log.hpp>

namespace vorn {

const char* log_level::name() const {
  switch (_value) {
    case all:
      return "all";
    case debug:
      return "debug";
    case info:
      return "info";
    case warn:
      return "warn";
    case error:
      return "error";
    default:
      return "off";
  }
}

log_context::log_context(log_level level, const char* file, uint64_t line, const char* method)
    : _level(level), _file(file ? file : ""), _line(line), _method(method ? method : "") {}

log_message::log_message(log_context context, std::string format, variant_object args)
    : _context(std::move(context)), _format(std::move(format)), _args(std::move(args)) {}

std::string log_message::get_message() const {
  std::string out;
  out.reserve(_format.size());
  size_t i = 0;
  while (i < _format.size()) {
    size_t open = _format.find("${", i);
    if (open == std::string::npos) break;
    size_t close = _format.find('}', open + 2);
    // An opening without a closing brace ends the scan, and the append after the loop copies the
    // rest verbatim.
    if (close == std::string::npos) break;
    out.append(_format, i, open - i);
    const variant* v = _args.find(_format.substr(open + 2, close - open - 2));
    if (v) {
      out += v->as_string();
    } else {
      // A name without an argument keeps its placeholder, so "${x}" stays visible in the text.
      out.append(_format, open, close - open + 1);
    }
    // Scanning resumes in the format, so a placeholder inside a substituted value is not expanded.
    i = close + 1;
  }
  out.append(_format, i, std::string::npos);
  return out;
}

}  // namespace vorn

/*
 * Carries errors as a code, a name, a description and a growing log, all held in one heap record
 * per exception. Constructors fill the record, append_log extends it as the error travels, and the
 * two string methods render it through the accessors. Moving hands the record on, so every reader
 * copes with its absence. The assertion recorder at the end is separate: one process-wide function
 * pointer that callers may swap.
 */
#include <vorn/core/exception_base.hpp>

#include <cstdio>
#include <sstream>

namespace vorn {

// Constructors fill this by position in braces, so the field order matters. Copying an exception
// copies every field, log included.
struct exception::impl {
  int64_t code;
  std::string name;
  std::string description;
  std::vector<log_message> log;
};

exception::exception(log_message&& message, int64_t code, const std::string& name,
                     const std::string& description)
    : my(new impl{code, name, description, {}}) {
  // Moved in afterwards because a braced list would copy the message.
  my->log.push_back(std::move(message));
}

exception::exception(int64_t code, const std::string& name, const std::string& description)
    : my(new impl{code, name, description, {}}) {}

// A moved-from exception has no record, and a copy of it has none either.
exception::exception(const exception& o)
    : std::exception(o), my(o.my ? new impl(*o.my) : nullptr) {}
exception::exception(exception&& o) noexcept : std::exception(o), my(std::move(o.my)) {}

exception& exception::operator=(const exception& o) {
  // The new record is built before the old one is released, so a failed copy leaves this exception
  // unchanged.
  if (this != &o) my.reset(o.my ? new impl(*o.my) : nullptr);
  return *this;
}
exception& exception::operator=(exception&& o) noexcept {
  my = std::move(o.my);
  return *this;
}
exception::~exception() = default;

// A moved-from exception has no record; it answers as an empty one.
static const std::string empty_text;
// The accessors return references, so the fallbacks must outlive the call.
static const std::vector<log_message> empty_log;

const char* exception::what() const noexcept { return my ? my->description.c_str() : ""; }
int64_t exception::code() const { return my ? my->code : 0; }
const std::string& exception::name() const { return my ? my->name : empty_text; }
const std::vector<log_message>& exception::get_log() const { return my ? my->log : empty_log; }

void exception::append_log(log_message message) {
  // After a move, logging starts a fresh record; to_string() then begins "exception (0)", with
  // "unspecified" on the next line.
  if (!my) my.reset(new impl{0, "exception", "unspecified", {}});
  my->log.push_back(std::move(message));
}

// Throws by static type, so a derived class must override this to keep its own type and fields.
void exception::dynamic_rethrow_exception() const { throw exception(*this); }

std::shared_ptr<exception> exception::dynamic_copy_exception() const {
  return std::make_shared<exception>(*this);
}

std::string exception::to_string() const {
  std::ostringstream os;
  os << name() << " (" << code() << ")\n" << what() << '\n';
  for (const auto& m : get_log()) os << m.get_message() << '\n';
  return os.str();
}

std::string exception::to_detail_string() const {
  std::ostringstream os;
  os << name() << " (" << code() << "): " << what() << '\n';
  for (const auto& m : get_log()) {
    const auto& c = m.get_context();
    os << "  [" << c.level().name() << "] " << c.file() << ':' << c.line() << ' ' << c.method()
       << "\n    " << m.get_message() << '\n';
    if (m.get_data().size() != 0) os << "    " << variant(m.get_data()).as_string() << '\n';
  }
  return os.str();
}

unhandled_exception::unhandled_exception(log_message&& message, std::exception_ptr inner)
    : exception(std::move(message), code_value, "unhandled_exception",
                "Unhandled exception of a foreign kind"),
      _inner(std::move(inner)) {}

unhandled_exception::~unhandled_exception() { _inner = nullptr; }

void unhandled_exception::dynamic_rethrow_exception() const {
  // With any other code, the base version throws a plain exception, without _inner.
  if (code() == code_value) throw unhandled_exception(*this);
  exception::dynamic_rethrow_exception();
}

std::shared_ptr<exception> unhandled_exception::dynamic_copy_exception() const {
  return std::make_shared<unhandled_exception>(*this);
}

bool enable_record_assert_trip = false;

static void default_recorder(const char* file, uint32_t line, const char* expression) {
  std::fprintf(stderr, "assertion tripped: %s at %s:%u\n", expression, file, line);
}

static assert_trip_recorder current_recorder = default_recorder;

void record_assert_trip(const char* file, uint32_t line, const char* expression) {
  current_recorder(file, line, expression);
}

assert_trip_recorder set_assert_trip_recorder(assert_trip_recorder recorder) {
  assert_trip_recorder previous = current_recorder;
  // Null restores the default, so current_recorder is always callable.
  current_recorder = recorder ? recorder : default_recorder;
  return previous;
}

}  // namespace vorn

#pragma once

namespace vorn {

/// Makes OpenSSL ready for use, once per process (later calls do nothing). Returns 1 on
/// success; never throws.
int init_openssl();

}  // namespace vorn

// Threads that start together read and write key files of both curves, plain and refused:
// the module keeps nothing shared but OpenSSL's own tables, and each thread's error queue is
// its own, so no thread's refusal may turn up as another's failure.
#include <vector>

#include "key_files_test.hpp"
#include "race.hpp"

namespace key_files_test {
namespace {

TEST(key_files_concurrency, reads_and_writes_from_many_threads_at_once) {
  struct job {
    kf::curve c;
    vorn::secret<32> secret;
    kf::point_bytes point;
  };
  std::vector<job> jobs;
  for (int i = 0; i < 8; ++i) {
    const kf::curve c = both_curves[i % 2];
    const vorn::secret<32> s = random_secret();
    jobs.push_back({c, s, point_of(c, s)});
  }
  std::vector<int> ok(jobs.size(), 0);
  vorn::testing::race(int(jobs.size()), [&](int i) {
    const job& j = jobs[size_t(i)];
    bool good = true;
    for (int round = 0; round < 20; ++round) {
      const auto as = round % 2 ? kf::encoding::pem : kf::encoding::der;
      const auto format = round % 4 < 2 ? kf::private_format::pkcs8 : kf::private_format::sec1;
      const vorn::secret_buffer file = kf::write_private(j.c, j.secret, j.point, as, format);
      const kf::key back = kf::read({file.data(), file.size()});
      good = good && back.which == j.c && back.secret == j.secret && back.point == j.point;
      try {
        (void)kf::read({file.data(), file.size() / 2});
        good = false;
      } catch (const kf::key_file_exception&) {
      }
    }
    ok[size_t(i)] = good;
  });
  for (size_t i = 0; i < ok.size(); ++i) EXPECT_TRUE(ok[i]) << "thread " << i;
}

}  // namespace
}  // namespace key_files_test
